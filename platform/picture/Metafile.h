// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace picture {

/// A metafile picture's own data, for putting it on the clipboard as a metafile.
struct MetafileData {
    QByteArray emf; ///< the enhanced metafile as it was read ("image/x-emf")
    QByteArray svg; ///< the same drawing as an SVG document ("image/svg+xml")
};

/// The metafile data of a picture loaded from an EMF file; nothing for any other picture.
std::optional<MetafileData> metafileData(const Picture& picture);

/// The file format the loader recognised a picture by ("JPEG", "PNG", "GIF", "BMP", "ICO", "PCX",
/// "EMF"); nothing for a picture that was not loaded from a file.
std::optional<QString> fileFormatName(const Picture& picture);

} // namespace picture
