// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes to the HEIF (HEIC, AVIF) reader under limits small enough for the fuzzer's
// memory cap, asking for the size, a small picture (its own thumbnail) and the whole picture.
#include "platform/picture/HeifDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    picture::DecodeLimits limits;
    limits.maxWidth = 4096;
    limits.maxHeight = 4096;
    limits.maxPixels = 4096 * 1024;
    limits.maxBytes = 64 * 1024 * 1024;
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    const picture::HeifSize measured = picture::heifSize(bytes, limits);
    for (const QSize atLeast : {QSize(16, 16), QSize()}) {
        const auto decoded = picture::decodeHeif(bytes, limits, atLeast);
        if (decoded.ok() && (decoded.image.width() > limits.maxWidth || decoded.image.height() > limits.maxHeight))
            __builtin_trap();
        if (decoded.ok() && !atLeast.isValid() && decoded.image.size() != measured.size)
            __builtin_trap(); // the whole picture has the size the file declares
    }
    return 0;
}
