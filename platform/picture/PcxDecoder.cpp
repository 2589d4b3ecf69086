// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/PcxDecoder.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <exception>
#include <vector>

namespace picture {
namespace {

// The header has a fixed size and the pixel data starts right after it. looksLikePcx refuses
// anything shorter, so every header offset read below lies inside the data.
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTrailingPaletteSize = 769; // marker byte 12 and 256 RGB triples

// The width and height are not stored in the file; they are computed from its inclusive window
// bounds.
struct Header {
    int version = 0;
    int encoding = 0;
    int bitsPerPixel = 0;
    int planes = 0;
    int bytesPerLine = 0;
    int paletteInfo = 0;
    int width = 0;
    int height = 0;
};

int u8(std::span<const std::byte> d, std::size_t at) {
    return std::to_integer<int>(d[at]);
}
// Little-endian: the bytes 0x80 0x02 read as 640. The caller must keep at + 1 inside `d`.
int u16(std::span<const std::byte> d, std::size_t at) {
    return u8(d, at) | (u8(d, at + 1) << 8);
}

// 1-bit pixels in 1 to 4 planes give palette indexes up to 15. 8-bit pixels are indexed in one
// plane, RGB in three planes and RGBA in four.
bool knownLayout(int bitsPerPixel, int planes) {
    switch (bitsPerPixel) {
    case 1:
        return planes >= 1 && planes <= 4;
    case 2:
    case 4:
        return planes == 1;
    case 8:
        return planes == 1 || planes == 3 || planes == 4;
    default:
        return false;
    }
}

// `why` may be null when only the size is wanted, as in pcxSize.
std::optional<Header> readHeader(std::span<const std::byte> d, const DecodeLimits& limits, QString* why) {
    auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return std::optional<Header>{};
    };
    if (!looksLikePcx(d))
        return fail("not a picture format we read");
    Header h;
    h.version = u8(d, 1);
    h.encoding = u8(d, 2);
    h.bitsPerPixel = u8(d, 3);
    const int xmin = u16(d, 4);
    const int ymin = u16(d, 6);
    const int xmax = u16(d, 8);
    const int ymax = u16(d, 10);
    h.planes = u8(d, 65);
    h.bytesPerLine = u16(d, 66);
    h.paletteInfo = u16(d, 68);
    // The bounds are inclusive, so xmin 0 and xmax 639 give a width of 640. Reversed bounds would
    // give no pixels.
    if (xmax < xmin || ymax < ymin)
        return fail("damaged header");
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    if (!knownLayout(h.bitsPerPixel, h.planes))
        return fail("unsupported PCX pixel layout");
    // Each plane's line must hold the picture's width; lines may be padded beyond it.
    if (static_cast<std::int64_t>(h.bytesPerLine) * 8 < static_cast<std::int64_t>(h.width) * h.bitsPerPixel)
        return fail("damaged header");
    // The output image holds 4 bytes per pixel.
    if (!fitsLimits(h.width, h.height, 4, limits))
        return fail("too large for memory");
    const std::int64_t lineBytes = static_cast<std::int64_t>(h.bytesPerLine) * h.planes;
    // The unpacked lines may be padded beyond the output width, so they are checked separately.
    // Dividing maxBytes by the height avoids overflowing the product; the height is at least 1.
    if (lineBytes > limits.maxBytes / h.height)
        return fail("too large for memory");
    return h;
}

// Expands the run-length encoded (or raw) pixel data into whole scan lines. Runs may cross line
// boundaries; some writers do that. Data that ends early is an error: the rest of the picture is gone.
bool unpack(std::span<const std::byte> d, const Header& h, std::vector<std::uint8_t>& out, QString& why) {
    // Padding bytes of every plane are included, because runs fill them like pixels.
    const std::size_t total = static_cast<std::size_t>(h.bytesPerLine) * static_cast<std::size_t>(h.planes) *
                              static_cast<std::size_t>(h.height);
    // A run of two bytes gives at most 63 bytes: a file too short to hold the picture is refused
    // before its buffer is allocated.
    const std::size_t available = d.size() - kHeaderSize;
    // Raw data needs `total` bytes. A two-byte run gives at most 63, so for a total of 63000 the
    // RLE file needs about 2000 bytes after its header. The test is a little loose, so it never
    // refuses data that could fill the buffer.
    if ((h.encoding == 0 && available < total) || (h.encoding != 0 && available / 2 + 1 < total / 63)) {
        why = QStringLiteral("PCX data cut short");
        return false;
    }
    out.resize(total);
    std::size_t pos = kHeaderSize;
    std::size_t filled = 0;
    if (h.encoding == 0) {
        if (d.size() - pos < total) {
            why = QStringLiteral("PCX data cut short");
            return false;
        }
        for (std::size_t i = 0; i < total; ++i)
            out[i] = static_cast<std::uint8_t>(d[pos + i]);
        return true;
    }
    while (filled < total) {
        if (pos >= d.size()) {
            why = QStringLiteral("PCX data cut short");
            return false;
        }
        // A byte with its top two bits set is a run: its low six bits give a count from 0 to 63,
        // and the next byte is the value. For example, 0xC5 0x20 gives five bytes of 0x20. Any
        // other byte stands for itself once.
        const int c = u8(d, pos++);
        std::size_t count = 1;
        int value = c;
        if ((c & 0xC0) == 0xC0) {
            count = static_cast<std::size_t>(c & 0x3F);
            if (pos >= d.size()) {
                why = QStringLiteral("PCX data cut short");
                return false;
            }
            value = u8(d, pos++);
        }
        // The buffer is one block for all lines, so a run simply continues into the next line. A
        // run past the end is cut, and a count of 0 writes nothing.
        const std::size_t n = std::min(count, total - filled);
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(filled), n, static_cast<std::uint8_t>(value));
        filled += n;
    }
    return true;
}

std::array<QRgb, 256> headerPalette(std::span<const std::byte> d) {
    std::array<QRgb, 256> palette{};
    for (int i = 0; i < 16; ++i) {
        const std::size_t at = 16 + static_cast<std::size_t>(i) * 3;
        palette[static_cast<std::size_t>(i)] = qRgb(u8(d, at), u8(d, at + 1), u8(d, at + 2));
    }
    return palette;
}

std::array<QRgb, 256> greyRamp() {
    std::array<QRgb, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = qRgb(i, i, i);
    return palette;
}

DecodedImage decodeChecked(std::span<const std::byte> d, const DecodeLimits& limits) {
    DecodedImage result;
    const auto header = readHeader(d, limits, &result.error);
    if (!header)
        return result;
    const Header& h = *header;
    std::vector<std::uint8_t> lines;
    if (!unpack(d, h, lines, result.error))
        return result;

    // Only 8 bits in four planes carries alpha, in the fourth plane.
    const bool alpha = h.bitsPerPixel == 8 && h.planes == 4;
    QImage image(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        result.error = QStringLiteral("too large for memory");
        return result;
    }

    std::array<QRgb, 256> palette{};
    if (h.bitsPerPixel == 8 && h.planes == 1) {
        // The 256-colour palette follows the pixel data, introduced by byte 12, at the end of the file.
        if (d.size() >= kHeaderSize + kTrailingPaletteSize && u8(d, d.size() - kTrailingPaletteSize) == 12) {
            const std::size_t base = d.size() - kTrailingPaletteSize + 1;
            for (std::size_t i = 0; i < 256; ++i)
                palette[i] = qRgb(u8(d, base + i * 3), u8(d, base + i * 3 + 1), u8(d, base + i * 3 + 2));
        } else {
            palette = greyRamp();
        }
    } else if (h.bitsPerPixel == 1 && h.planes == 1) {
        palette = headerPalette(d);
        // Most monochrome files leave the header palette empty and mean black on white.
        if (palette[0] == palette[1]) {
            palette[0] = qRgb(0, 0, 0);
            palette[1] = qRgb(255, 255, 255);
        }
    } else {
        // 2-bit, 4-bit and multi-plane 1-bit indexes stay below 16, which is within the header's
        // 16 entries.
        palette = headerPalette(d);
    }

    const std::size_t bpl = static_cast<std::size_t>(h.bytesPerLine);
    const std::size_t lineBytes = bpl * static_cast<std::size_t>(h.planes);
    // Each line holds its planes one after another, so plane p starts at p * bpl within the line.
    for (int y = 0; y < h.height; ++y) {
        const std::uint8_t* line = lines.data() + static_cast<std::size_t>(y) * lineBytes;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < h.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            if (h.bitsPerPixel == 8 && h.planes >= 3) {
                // Planar RGB(A): the red, green, blue and alpha planes in that order, opaque
                // without a fourth plane.
                const int a = alpha ? line[3 * bpl + ux] : 255;
                row[x] = qRgba(line[ux], line[bpl + ux], line[2 * bpl + ux], a);
            } else if (h.bitsPerPixel == 8) {
                row[x] = palette[line[ux]];
            } else if (h.bitsPerPixel == 1) {
                // One bit per plane, the planes give the index's bits from low to high.
                int index = 0;
                for (int p = 0; p < h.planes; ++p) {
                    // The highest bit comes first. For x = 10 the bit is read from byte 1, shifted
                    // right by 5.
                    const int bit = (line[static_cast<std::size_t>(p) * bpl + ux / 8] >> (7 - (x % 8))) & 1;
                    index |= bit << p;
                }
                row[x] = palette[static_cast<std::size_t>(index)];
            } else {
                const int perByte = 8 / h.bitsPerPixel;
                // Packed pixels also fill each byte from its high bits. With 2 bits, x = 5 has 4
                // pixels per byte, reads byte 1 with shift 4 and masks with 3.
                const int shift = 8 - h.bitsPerPixel * (x % perByte + 1);
                const int index = (line[ux / static_cast<std::size_t>(perByte)] >> shift) & ((1 << h.bitsPerPixel) - 1);
                row[x] = palette[static_cast<std::size_t>(index)];
            }
        }
    }
    result.image = std::move(image);
    return result;
}

} // namespace

bool looksLikePcx(std::span<const std::byte> d) {
    // Below the header's size the data cannot be a PCX file, and this refusal lets header readers
    // index freely.
    if (d.size() < kHeaderSize)
        return false;
    const int version = u8(d, 1);
    const int encoding = u8(d, 2);
    return u8(d, 0) == 0x0A && (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (encoding == 0 || encoding == 1);
}

std::optional<QSize> pcxSize(std::span<const std::byte> data, const DecodeLimits& limits) {
    // readHeader reads only the header fields and checks the limits; the pixel data is not
    // unpacked.
    const auto h = readHeader(data, limits, nullptr);
    if (!h)
        return std::nullopt;
    return QSize(h->width, h->height);
}

DecodedImage decodePcx(std::span<const std::byte> data, const DecodeLimits& limits) {
    try {
        // Allocation failures, such as when resizing the line buffer, end up here and become the
        // error text.
        return decodeChecked(data, limits);
    } catch (const std::exception& e) {
        return DecodedImage{{}, QStringLiteral("cannot decode the PCX file: %1").arg(QString::fromLocal8Bit(e.what()))};
    }
}

} // namespace picture
