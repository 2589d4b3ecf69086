// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"

#include <QByteArray>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <span>

namespace picture {

/// True when the bytes start with an enhanced-metafile header record.
bool looksLikeEmf(std::span<const std::byte> data);

/// The size the header's frame gives, in HIMETRIC (1/100 mm), or nothing for a bad header or an
/// empty frame.
std::optional<QSize> emfFrameHimetric(std::span<const std::byte> data);

/// A metafile converted to an SVG document, or why it could not be.
struct SvgDocument {
    QByteArray svg;
    /// The metafile's frame in the document's coordinates: the part a drawing of the picture shows.
    QRectF frame;
    QString error;

    bool ok() const { return !svg.isEmpty(); }
};

/// Checks the record structure of an enhanced metafile (every record inside the data, sizes
/// aligned, an end record) and converts it to SVG. No file I/O; never throws.
SvgDocument convertEmfToSvg(std::span<const std::byte> data, const DecodeLimits& limits);

} // namespace picture
