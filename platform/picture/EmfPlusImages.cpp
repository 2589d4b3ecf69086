// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusImages.h"

#include "platform/picture/BmpDecoder.h"
#include "platform/picture/EmfPlayback.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <vector>

namespace picture::plus {
namespace {

// Pixel formats of bitmaps written as pixels.
QImage readPixels(EmfByteReader& r, std::int32_t width, std::int32_t height, std::int32_t stride, std::uint32_t format,
                  const DecodeLimits& decodeLimits) {
    // The size is checked against the decode limits before any palette or pixel is read.
    if (width <= 0 || height <= 0 || !fitsLimits(width, height, 4, decodeLimits))
        return {};
    // Bits per pixel sit in bits 8 to 15 of the format; only the depths handled below pass.
    const int bits = static_cast<int>((format >> 8) & 0xFF);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 48 && bits != 64)
        return {};
    std::vector<QRgb> palette;
    // A leading field is skipped, then at most 256 entries are read. Padding with black to 256
    // keeps every index a 1-, 4- or 8-bit pixel can hold inside the palette.
    if (format & 0x00010000) { // indexed: a palette comes first
        r.u32();
        const std::size_t count = r.u32();
        if (count > 256 || count > r.left() / 4)
            return {};
        for (std::size_t i = 0; i < count; ++i)
            palette.push_back(r.u32());
        palette.resize(256, qRgb(0, 0, 0));
    } else if (bits <= 8) {
        return {}; // pixels of eight bits or fewer are palette indices, and there is no palette
    }
    // Example: width 10 at 4 bits gives 5 bytes a row. Without a positive stride, rows pad to a
    // multiple of four, giving 8 bytes.
    const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * bits + 7) / 8;
    const std::int64_t step = stride > 0 ? stride : ((rowBytes + 3) / 4) * 4;
    // The last row needs only its own bytes, not a full stride, so the data must hold (height - 1)
    // strides plus one row. A stride shorter than a row is refused.
    if (step < rowBytes || step > static_cast<std::int64_t>(r.left()) ||
        static_cast<std::int64_t>(height - 1) * step + rowBytes > static_cast<std::int64_t>(r.left()))
        return {};
    const auto data = r.bytes(static_cast<std::size_t>(static_cast<std::int64_t>(height - 1) * step + rowBytes));
    // For these two formats the image takes a premultiplied format, and the values are stored as
    // they are read.
    const bool premultiplied = format == 0x000E200B || format == 0x001A400E;
    // Without this bit, a 32-bit pixel's fourth byte is ignored and the pixel is opaque.
    const bool alpha = format & 0x00040000;
    QImage image(width, height, premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const auto byteAt = [&](std::int64_t i) { return std::to_integer<int>(data[static_cast<std::size_t>(i)]); };
    for (int y = 0; y < height; ++y) {
        const std::int64_t row = y * step;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb px = 0;
            switch (bits) {
            case 1:
                // The leftmost pixel sits in the top bit of each byte; 4-bit pixels take the high
                // nibble first.
                px = palette[static_cast<std::size_t>((byteAt(row + x / 8) >> (7 - x % 8)) & 1)];
                break;
            case 4:
                px = palette[static_cast<std::size_t>((byteAt(row + x / 2) >> (x % 2 ? 0 : 4)) & 0xF)];
                break;
            case 8:
                px = palette[static_cast<std::size_t>(byteAt(row + x))];
                break;
            case 16: {
                // Sixteen-bit pixels are little-endian: the low byte comes first.
                const int v = byteAt(row + 2 * x) | (byteAt(row + 2 * x + 1) << 8);
                if (format == 0x00101004) { // grey
                    px = qRgb(v >> 8, v >> 8, v >> 8);
                } else if (format == 0x00021006) { // 5-6-5
                    // Channels scale to 0..255 by their maximum: a 5-bit 31 gives 255, a 6-bit 32
                    // gives 32 * 255 / 63 = 129.
                    px = qRgb(((v >> 11) & 0x1F) * 255 / 31, ((v >> 5) & 0x3F) * 255 / 63, (v & 0x1F) * 255 / 31);
                } else {
                    // Otherwise 5-5-5. For 0x00061007 the top bit is an alpha bit, clear meaning
                    // transparent; every other format is opaque.
                    const int a = (format == 0x00061007 && !(v & 0x8000)) ? 0 : 255;
                    px = qRgba(((v >> 10) & 0x1F) * 255 / 31, ((v >> 5) & 0x1F) * 255 / 31, (v & 0x1F) * 255 / 31, a);
                }
                break;
            }
            case 24:
                // Bytes are stored blue, green, red.
                px = qRgb(byteAt(row + 3 * x + 2), byteAt(row + 3 * x + 1), byteAt(row + 3 * x));
                break;
            case 32: {
                const std::int64_t p = row + 4 * x;
                px = qRgba(byteAt(p + 2), byteAt(p + 1), byteAt(p), alpha ? byteAt(p + 3) : 255);
                break;
            }
            case 48: {
                const std::int64_t p = row + 6 * x;
                // 16 bits a channel, little-endian, and only each channel's high byte is kept:
                // blue at bytes 0-1, green 2-3, red 4-5.
                px = qRgb(byteAt(p + 5), byteAt(p + 3), byteAt(p + 1));
                break;
            }
            default: {
                const std::int64_t p = row + 8 * x;
                // Any depth reaching here is 64 bits, with alpha as the fourth channel.
                px = qRgba(byteAt(p + 5), byteAt(p + 3), byteAt(p + 1), byteAt(p + 7));
                break;
            }
            }
            out[x] = px;
        }
    }
    return image;
}

QImage readCompressed(std::span<const std::byte> bytes, const DecodeLimits& decodeLimits) {
    // Data starting with "BM" goes to the BMP decoder with the same limits; everything else goes
    // to Qt's image readers.
    if (bytes.size() >= 2 && bytes[0] == std::byte{'B'} && bytes[1] == std::byte{'M'})
        return decodeBmp(bytes, decodeLimits).image;
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Orientation metadata is not applied, so the pixel size stays the one checked below.
    reader.setAutoTransform(false);
    // Qt's allocation limit is in megabytes: maxBytes shifted down by 20, capped at 1 << 20.
    reader.setAllocationLimit(static_cast<int>(std::min<std::int64_t>(decodeLimits.maxBytes >> 20, 1 << 20)));
    // size() reads only the header, so an oversized image is refused before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || !fitsLimits(size.width(), size.height(), 4, decodeLimits))
        return {};
    QImage image = reader.read();
    return image;
}

} // namespace

Image readImage(EmfByteReader& r, const ImageReading& reading) {
    Image out;
    r.u32(); // version
    const std::uint32_t type = r.u32();
    // Type 1 is a bitmap and type 2 a metafile; any other type gives an empty image.
    if (type == 1) {
        const std::int32_t w = r.i32();
        const std::int32_t h = r.i32();
        const std::int32_t stride = r.i32();
        const std::uint32_t format = r.u32();
        const std::uint32_t kind = r.u32();
        if (!r.ok())
            return out;
        // Kind 0 is raw pixels; any other kind is a compressed file taking the rest of the data.
        out.bitmap = kind == 0 ? readPixels(r, w, h, stride, format, reading.decodeLimits)
                               : readCompressed(r.rest(), reading.decodeLimits);
        if (!out.bitmap.isNull()) {
            out.size = QSizeF(out.bitmap.width(), out.bitmap.height());
            // The decoded size in bytes, not the file's, is what the object table charges against
            // its limit.
            out.bytes = static_cast<std::size_t>(out.bitmap.sizeInBytes());
        }
    } else if (type == 2) {
        const std::uint32_t kind = r.u32();
        const std::size_t size = r.u32();
        // A claimed size larger than the data left is cut to what remains. Metafile kinds 3 to 5
        // are kept only when one more level stays below kMaxMetafileDepth and checkEmf reports no
        // problems. With a limit of 4, depth 2 passes and depth 3 does not.
        const auto bytes = r.bytes(std::min(size, r.left()));
        // Enhanced metafiles are drawn; the older Windows metafiles are not read here.
        if ((kind == 3 || kind == 4 || kind == 5) && reading.depth + 1 < kMaxMetafileDepth &&
            checkEmf(bytes, reading.limits).isEmpty()) {
            const auto geometry = emfGeometry(bytes);
            if (geometry) {
                // The frame is in hundredths of a millimetre, so a frame 2540 wide at 3.78 per
                // millimetre gives 2540 * 3.78 / 100 = 96.
                out.size = QSizeF(geometry->frame.width() * geometry->pxPerMmX / 100.0,
                                  geometry->frame.height() * geometry->pxPerMmY / 100.0);
                out.metafile =
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
                // The raw metafile bytes are what count against the table's limit; the metafile
                // itself is played only when drawn.
                out.bytes = bytes.size();
            }
        }
    }
    return out;
}

} // namespace picture::plus
