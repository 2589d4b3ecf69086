// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"

#include <QByteArray>
#include <QRectF>

#include <chrono>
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
/// aligned, inner offsets and counts within their record, an end record) and converts it to SVG in
/// this process. No file I/O; never throws.
SvgDocument convertEmfToSvg(std::span<const std::byte> data, const DecodeLimits& limits);

/// The same checks and conversion, with the converter run in a short-lived child process (where the
/// platform has fork): a converter fault on a hostile file, or a conversion that takes longer than
/// `timeout`, gives an error instead of ending the program. What the loader uses.
SvgDocument convertEmfToSvgIsolated(std::span<const std::byte> data, const DecodeLimits& limits,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace picture
