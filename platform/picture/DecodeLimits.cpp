// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/DecodeLimits.h"

namespace picture {

bool fitsLimits(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel, const DecodeLimits& limits) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return false;
    if (width > limits.maxWidth || height > limits.maxHeight)
        return false;
    // Both factors are at most the int limits above, so the products fit in 64 bits.
    const std::int64_t pixels = width * height;
    if (pixels > limits.maxPixels)
        return false;
    if (bytesPerPixel > limits.maxBytes / pixels)
        return false;
    return true;
}

} // namespace picture
