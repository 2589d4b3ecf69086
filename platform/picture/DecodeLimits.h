// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace picture {

/// What a decoder may allocate. A header that claims more is refused before anything is allocated.
struct DecodeLimits {
    int maxWidth = 30000;
    int maxHeight = 30000;
    /// Width x height of the decoded picture.
    std::int64_t maxPixels = std::int64_t{200} * 1000 * 1000;
    /// Bytes of any one buffer the decoder builds (pixels, decompressed data, a converted document).
    std::int64_t maxBytes = std::int64_t{1} << 30;
};

/// The outcome of a decoder: the pixels, or why there are none. Decoders never throw.
struct DecodedImage {
    QImage image;
    QString error;

    bool ok() const { return !image.isNull(); }
};

/// True when width x height fits the limits, with every product computed without overflow.
bool fitsLimits(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel, const DecodeLimits& limits);

} // namespace picture
