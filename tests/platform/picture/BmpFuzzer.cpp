// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes to the BMP decoder under limits small enough for the fuzzer's memory cap.
#include "platform/picture/BmpDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    picture::DecodeLimits limits;
    limits.maxWidth = 4096;
    limits.maxHeight = 4096;
    limits.maxPixels = 4096 * 1024;
    limits.maxBytes = 64 * 1024 * 1024;
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    const auto decoded = picture::decodeBmp(bytes, limits);
    if (decoded.ok() && (decoded.image.width() > limits.maxWidth || decoded.image.height() > limits.maxHeight))
        __builtin_trap();
    return 0;
}
