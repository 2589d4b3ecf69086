// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/BmpDecoder.h"

#include "platform/picture/ColourProfiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace picture {
namespace {

constexpr std::size_t kFileHeaderSize = 14;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3, // Huffman 1D in OS/2 2.x headers
    kJpeg = 4,      // RLE24 in OS/2 2.x headers
    kPng = 5,
    kAlphaBitFields = 6,
};

std::uint32_t u16(std::span<const std::byte> d, std::size_t at) {
    return std::to_integer<std::uint32_t>(d[at]) | (std::to_integer<std::uint32_t>(d[at + 1]) << 8);
}
std::uint32_t u32(std::span<const std::byte> d, std::size_t at) {
    return u16(d, at) | (u16(d, at + 2) << 16);
}

/// One channel of a bit-field layout: where its bits are and how they scale to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    std::array<std::uint8_t, 256> small{}; ///< 8-bit value of every raw value when max < 256

    bool set(std::uint32_t m) {
        mask = m;
        if (m == 0)
            return true;
        shift = std::countr_zero(m);
        max = m >> shift;
        if ((max & (max + 1)) != 0)
            return false; // bits not contiguous
        if (max < 256)
            for (std::uint32_t v = 0; v <= max; ++v)
                small[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
        return true;
    }
    int value(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask) >> shift;
        if (max < 256)
            return small[v];
        return static_cast<int>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kRgb;
    bool os2 = false;  ///< OS/2 2.x header: compressions 3 and 4 mean Huffman 1D and RLE24
    bool core = false; ///< OS/2 1.x header: three-byte palette entries
    std::uint32_t colours = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; ///< red, green, blue, alpha
    bool hasMasks = false;
    std::size_t paletteAt = 0;
    std::size_t pixelsAt = 0;
    std::uint32_t imageSize = 0;
    std::size_t profileAt = 0; ///< an embedded colour profile, when profileSize is not 0
    std::size_t profileSize = 0;
};

DecodedImage fail(const char* why) {
    return DecodedImage{{}, QString::fromLatin1(why)};
}

QRgb opaque(int r, int g, int b) {
    return qRgb(r, g, b);
}

// The palette as the header and the room before the pixels allow: entries beyond it are black.
std::vector<QRgb> readPalette(std::span<const std::byte> d, const Header& h) {
    std::vector<QRgb> palette;
    if (h.bits > 8)
        return palette;
    const std::size_t entry = h.core ? 3 : 4;
    std::size_t count = h.colours != 0 ? h.colours : (std::size_t{1} << h.bits);
    count = std::min<std::size_t>(count, 256);
    const std::size_t end = h.pixelsAt > h.paletteAt ? std::min(h.pixelsAt, d.size()) : d.size();
    if (end > h.paletteAt)
        count = std::min(count, (end - h.paletteAt) / entry);
    else
        count = 0;
    palette.resize(256, qRgb(0, 0, 0));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = h.paletteAt + i * entry;
        palette[i] =
            opaque(std::to_integer<int>(d[at + 2]), std::to_integer<int>(d[at + 1]), std::to_integer<int>(d[at]));
    }
    return palette;
}

// Where the optional parts of a header lie, from the header's own start.
constexpr std::size_t kV5ColourSpaceType = 56;
constexpr std::size_t kV5ProfileOffset = 112;
constexpr std::size_t kV5ProfileSize = 116;
constexpr std::uint32_t kEmbeddedProfile = 0x4D424544; // 'MBED'
constexpr std::size_t kV5HeaderSize = 124;

/// Entries of the colour table the header declares (three or four bytes each), up to what the data
/// could hold.
std::size_t paletteBytes(std::span<const std::byte> d, const Header& h) {
    const std::size_t entry = h.core ? 3 : 4;
    std::size_t count = h.colours;
    if (h.core || count == 0)
        count = h.bits <= 8 ? std::size_t{1} << h.bits : 0;
    return std::min(count, d.size()) * entry;
}

/// Bytes of uncompressed pixel rows, or 0 when the header does not tell (compressed data without a
/// size, or a size beyond any file).
std::size_t pixelBytes(const Header& h) {
    if (h.compression != kRgb && h.compression != kBitFields && h.compression != kAlphaBitFields)
        return h.imageSize;
    const std::uint64_t bitsPerRow = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bits);
    const std::uint64_t stride = (bitsPerRow + 31) / 32 * 4;
    const std::uint64_t height = static_cast<std::uint64_t>(h.height);
    if (stride == 0 || stride > (std::uint64_t{1} << 40) / height)
        return 0;
    return static_cast<std::size_t>(stride * height);
}

bool readHeader(std::span<const std::byte> d, Header& h, QString& why) {
    std::size_t at = 0; // where the bitmap header begins
    const bool file = d.size() >= 2 && d[0] == std::byte{'B'} && d[1] == std::byte{'M'};
    if (file) {
        if (d.size() < kFileHeaderSize + 12) {
            why = QStringLiteral("damaged header");
            return false;
        }
        at = kFileHeaderSize;
        h.pixelsAt = u32(d, 10);
    } else if (!looksLikeDib(d)) {
        why = QStringLiteral("not a BMP file");
        return false;
    }
    const std::uint32_t infoSize = u32(d, at);
    if (infoSize < 12 || infoSize > d.size() - at) {
        why = QStringLiteral("damaged header");
        return false;
    }
    if (infoSize == 12) {
        h.core = true;
        h.width = u16(d, at + 4);
        h.height = u16(d, at + 6);
        h.bits = static_cast<int>(u16(d, at + 10));
    } else {
        if (infoSize < 16) {
            why = QStringLiteral("damaged header");
            return false;
        }
        h.width = static_cast<std::int32_t>(u32(d, at + 4));
        h.height = static_cast<std::int32_t>(u32(d, at + 8));
        h.bits = static_cast<int>(u16(d, at + 14));
        // The known Windows sizes; every other size is an OS/2 2.x header, whose fields past
        // the first four may be left out.
        h.os2 = infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124;
        const auto field = [&](std::size_t offset) { return offset + 4 <= infoSize ? u32(d, at + offset) : 0u; };
        h.compression = field(16);
        h.imageSize = field(20);
        h.colours = field(32);
        if (!h.os2 && infoSize >= 52) {
            for (int i = 0; i < (infoSize >= 56 ? 4 : 3); ++i)
                h.masks[i] = u32(d, at + 40 + 4 * static_cast<std::size_t>(i));
            h.hasMasks = h.compression == kBitFields || h.compression == kAlphaBitFields;
        }
        // A version 5 header may carry the picture's colour profile; a linked one (a file name) is
        // never followed.
        if (infoSize >= kV5HeaderSize && field(kV5ColourSpaceType) == kEmbeddedProfile) {
            const std::size_t offset = field(kV5ProfileOffset);
            const std::size_t size = field(kV5ProfileSize);
            if (offset <= d.size() - at && size <= d.size() - at - offset) {
                h.profileAt = at + offset;
                h.profileSize = size;
            }
        }
    }
    h.paletteAt = at + infoSize;
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (!h.os2 && infoSize == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        // Masks follow a V3 header.
        const int n = h.compression == kAlphaBitFields ? 4 : 3;
        if (h.paletteAt + 4 * static_cast<std::size_t>(n) > d.size()) {
            why = QStringLiteral("damaged header");
            return false;
        }
        for (int i = 0; i < n; ++i)
            h.masks[i] = u32(d, h.paletteAt + 4 * static_cast<std::size_t>(i));
        h.hasMasks = true;
        h.paletteAt += 4 * static_cast<std::size_t>(n);
    }
    if (h.width <= 0 || h.height <= 0) {
        why = QStringLiteral("damaged header");
        return false;
    }
    if (h.os2 && h.compression == kBitFields) {
        why = QStringLiteral("BMP with Huffman-compressed pixels");
        return false;
    }
    // A bare header has its pixels right after the colour table. A file says where they start;
    // where it does not say so sensibly, they too follow the table. An offset into the table (a
    // writer that forgot the table) is corrected when the pixels fit after the table, as other
    // readers do; a file whose table is shorter than declared keeps its offset.
    const std::size_t paletteEnd = h.paletteAt + paletteBytes(d, h);
    if (!file || h.pixelsAt < h.paletteAt || h.pixelsAt >= d.size()) {
        h.pixelsAt = paletteEnd;
    } else if (h.pixelsAt < paletteEnd && paletteEnd < d.size()) {
        const std::size_t needed = pixelBytes(h);
        if (needed != 0 && needed <= d.size() - paletteEnd)
            h.pixelsAt = paletteEnd;
    }
    return true;
}

// The alpha of a picture whose alpha mask is set but every alpha value is zero is no alpha: such
// files come from programs that write the mask without using it.
void dropEmptyAlpha(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xFF000000u;
    }
}

double linearToSrgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Uncompressed rows of every depth.
void decodeRows(std::span<const std::byte> d, const Header& h, const std::vector<QRgb>& palette,
                const Channel* channels, QImage& image) {
    const std::size_t stride = ((static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bits) + 31) / 32) * 4;
    const int w = static_cast<int>(h.width);
    const int ht = static_cast<int>(h.height);
    // 64-bit pixels hold linear light in fixed point with 13 fraction bits.
    std::array<std::uint8_t, 8193> toSrgb{};
    if (h.bits == 64)
        for (int v = 0; v <= 8192; ++v)
            toSrgb[static_cast<std::size_t>(v)] =
                static_cast<std::uint8_t>(std::lround(255.0 * linearToSrgb(v / 8192.0)));
    for (int row = 0; row < ht; ++row) {
        const std::size_t at = h.pixelsAt + static_cast<std::size_t>(row) * stride;
        if (at >= d.size())
            break;
        const std::size_t rowBytes = std::min(stride, d.size() - at);
        const auto* src = reinterpret_cast<const std::uint8_t*>(d.data() + at);
        const int y = h.topDown ? row : ht - 1 - row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Pixels whose bytes are all there.
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(w), rowBytes * 8 / static_cast<std::size_t>(h.bits)));
        switch (h.bits) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int per = 8 / h.bits;
            const unsigned mask = (1u << h.bits) - 1;
            for (int x = 0; x < n; ++x) {
                const unsigned shift = static_cast<unsigned>((per - 1 - x % per) * h.bits);
                out[x] = palette[(src[x / per] >> shift) & mask];
            }
            break;
        }
        case 16:
            for (int x = 0; x < n; ++x) {
                const std::uint32_t p = src[2 * x] | (src[2 * x + 1] << 8);
                out[x] = qRgba(channels[0].value(p), channels[1].value(p), channels[2].value(p),
                               channels[3].mask ? channels[3].value(p) : 255);
            }
            break;
        case 24:
            for (int x = 0; x < n; ++x)
                out[x] = opaque(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            if (channels == nullptr) {
                for (int x = 0; x < n; ++x)
                    out[x] = opaque(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
                break;
            }
            for (int x = 0; x < n; ++x) {
                const std::uint32_t p = src[4 * x] | (src[4 * x + 1] << 8) | (src[4 * x + 2] << 16) |
                                        (static_cast<std::uint32_t>(src[4 * x + 3]) << 24);
                out[x] = qRgba(channels[0].value(p), channels[1].value(p), channels[2].value(p),
                               channels[3].mask ? channels[3].value(p) : 255);
            }
            break;
        case 64:
            for (int x = 0; x < n; ++x) {
                int c[4];
                for (int i = 0; i < 4; ++i) {
                    const auto v = static_cast<std::int16_t>(src[8 * x + 2 * i] | (src[8 * x + 2 * i + 1] << 8));
                    c[i] = std::clamp<int>(v, 0, 8192);
                }
                const int alpha = static_cast<int>(std::lround(c[3] * 255.0 / 8192.0));
                out[x] = qRgba(toSrgb[static_cast<std::size_t>(c[2])], toSrgb[static_cast<std::size_t>(c[1])],
                               toSrgb[static_cast<std::size_t>(c[0])], alpha);
            }
            break;
        default:
            break;
        }
    }
}

// RLE4, RLE8 and RLE24. Runs that pass the end of a row are cut there; pixels no run reaches stay
// transparent.
void decodeRle(std::span<const std::byte> d, const Header& h, const std::vector<QRgb>& palette, QImage& image) {
    const int w = static_cast<int>(h.width);
    const int ht = static_cast<int>(h.height);
    const int unit = h.compression == kRle8 ? 8 : (h.compression == kRle4 ? 4 : 24);
    std::size_t pos = h.pixelsAt;
    int x = 0;
    int row = 0;
    const auto put = [&](QRgb colour) {
        if (x < w && row < ht) {
            const int y = h.topDown ? row : ht - 1 - row;
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
        }
        ++x;
    };
    const auto byte = [&](std::size_t at) { return std::to_integer<unsigned>(d[at]); };
    while (row < ht && pos + 1 < d.size()) {
        const unsigned count = byte(pos);
        const unsigned value = byte(pos + 1);
        pos += 2;
        if (count > 0) {
            if (unit == 24) {
                // An RLE24 run: the count, then blue (read above as the value), green and red.
                if (pos + 1 >= d.size())
                    break;
                const QRgb colour =
                    opaque(static_cast<int>(byte(pos + 1)), static_cast<int>(byte(pos)), static_cast<int>(value));
                pos += 2;
                for (unsigned i = 0; i < count && x < w; ++i)
                    put(colour);
            } else if (unit == 8) {
                for (unsigned i = 0; i < count && x < w; ++i)
                    put(palette[value]);
            } else {
                for (unsigned i = 0; i < count && x < w; ++i)
                    put(palette[i % 2 == 0 ? value >> 4 : value & 15]);
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (pos + 1 >= d.size())
                break;
            x += static_cast<int>(byte(pos));
            row += static_cast<int>(byte(pos + 1));
            pos += 2;
        } else { // absolute run of `value` pixels, padded to a whole word
            const std::size_t bytes =
                unit == 8 ? value : (unit == 4 ? (value + 1) / 2 : static_cast<std::size_t>(value) * 3);
            if (bytes > d.size() - pos)
                break;
            for (unsigned i = 0; i < value; ++i) {
                if (x >= w) {
                    ++x;
                    continue;
                }
                if (unit == 8)
                    put(palette[byte(pos + i)]);
                else if (unit == 4)
                    put(palette[i % 2 == 0 ? byte(pos + i / 2) >> 4 : byte(pos + i / 2) & 15]);
                else
                    put(opaque(static_cast<int>(byte(pos + 3 * i + 2)), static_cast<int>(byte(pos + 3 * i + 1)),
                               static_cast<int>(byte(pos + 3 * i))));
            }
            pos += bytes + (bytes & 1);
        }
    }
}

DecodedImage decodeEmbedded(std::span<const std::byte> d, const Header& h, const DecodeLimits& limits) {
    const bool jpeg = h.compression == kJpeg;
    const char* damaged = jpeg ? "damaged JPEG inside a BMP" : "damaged PNG inside a BMP";
    if (h.pixelsAt >= d.size())
        return fail(damaged);
    std::size_t length = d.size() - h.pixelsAt;
    if (h.imageSize != 0)
        length = std::min<std::size_t>(length, h.imageSize);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(d.data() + h.pixelsAt),
                                                     static_cast<qsizetype>(std::min<std::size_t>(length, 0x7FFFFFFF)));
    // Only the named reader sees the data: no other format is guessed from what it holds.
    if (jpeg ? !bytes.startsWith("\xFF\xD8\xFF") : !bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return fail(damaged);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Qt makes a PNG's gamma chunks a colour space too; only an embedded profile counts.
    const bool profiled = jpeg || pngHasIccProfile(buffer);
    QImageReader reader(&buffer, jpeg ? "jpeg" : "png");
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid())
        return fail(damaged);
    if (!fitsLimits(size.width(), size.height(), 4, limits))
        return fail("too large for memory");
    QImage image = reader.read();
    if (image.isNull())
        return fail(damaged);
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!profiled)
        image.setColorSpace(QColorSpace());
    return DecodedImage{std::move(image), {}};
}

DecodedImage decode(std::span<const std::byte> d, const DecodeLimits& limits) {
    Header h;
    QString why;
    if (!readHeader(d, h, why))
        return DecodedImage{{}, why};
    if (!h.os2 && (h.compression == kJpeg || h.compression == kPng))
        return decodeEmbedded(d, h, limits);
    const bool rle24 = h.os2 && h.compression == kJpeg;
    const bool rle = h.compression == kRle8 || h.compression == kRle4 || rle24;
    if (rle24)
        h.compression = kJpeg; // kept as the marker of RLE24 below
    switch (h.bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 64:
        break;
    default:
        return DecodedImage{{}, QStringLiteral("BMP with %1-bit pixels").arg(h.bits)};
    }
    if ((h.compression == kRle8 && h.bits != 8) || (h.compression == kRle4 && h.bits != 4) || (rle24 && h.bits != 24))
        return fail("damaged header");
    if (!rle && h.compression != kRgb && !h.hasMasks)
        return DecodedImage{{}, QStringLiteral("BMP with compression %1").arg(h.compression)};
    if (h.hasMasks && h.bits != 16 && h.bits != 32)
        return fail("BMP with bit-field masks on palette pixels");
    if (!fitsLimits(h.width, h.height, 4, limits))
        return fail("too large for memory");

    Channel channels[4];
    const Channel* useChannels = nullptr;
    if (h.bits == 16 || (h.bits == 32 && h.hasMasks)) {
        std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
        if (h.hasMasks)
            std::copy(std::begin(h.masks), std::end(h.masks), masks);
        if (h.bits == 16)
            for (auto& m : masks)
                m &= 0xFFFF;
        for (int i = 0; i < 4; ++i)
            if (!channels[i].set(masks[i]))
                return fail("BMP with scattered bit-field masks");
        useChannels = channels;
    }
    const bool alpha = (useChannels && channels[3].mask != 0) || h.bits == 64 || rle;
    QImage image(static_cast<int>(h.width), static_cast<int>(h.height),
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return fail("too large for memory");
    image.fill(rle ? Qt::transparent : Qt::black);
    const std::vector<QRgb> palette = readPalette(d, h);
    if (rle)
        decodeRle(d, h, palette, image);
    else
        decodeRows(d, h, palette, useChannels, image);
    if (alpha && !rle && h.bits != 64)
        dropEmptyAlpha(image);
    if (h.profileSize != 0) {
        const QByteArray icc(reinterpret_cast<const char*>(d.data() + h.profileAt),
                             static_cast<qsizetype>(std::min<std::size_t>(h.profileSize, 0x7FFFFFFF)));
        image.setColorSpace(colourSpaceOfProfile(icc));
    }
    return DecodedImage{std::move(image), {}};
}

} // namespace

bool looksLikeDib(std::span<const std::byte> d) {
    if (d.size() < 16)
        return false;
    const std::uint32_t size = u32(d, 0);
    if (size == 12)
        return u16(d, 4) > 0 && u16(d, 6) > 0 && u16(d, 8) == 1 &&
               (u16(d, 10) == 1 || u16(d, 10) == 4 || u16(d, 10) == 8 || u16(d, 10) == 24);
    static constexpr std::uint32_t kSizes[] = {16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kSizes), std::end(kSizes), size) == std::end(kSizes) || d.size() < 20)
        return false;
    const auto width = static_cast<std::int32_t>(u32(d, 4));
    const auto height = static_cast<std::int32_t>(u32(d, 8));
    static constexpr std::uint32_t kBits[] = {1, 2, 4, 8, 16, 24, 32, 64};
    const std::uint32_t bits = u16(d, 14);
    return width > 0 && height != 0 && height != std::numeric_limits<std::int32_t>::min() && u16(d, 12) == 1 &&
           std::find(std::begin(kBits), std::end(kBits), bits) != std::end(kBits) &&
           (size < 20 || u32(d, 16) <= kAlphaBitFields);
}

DecodedImage decodeBmp(std::span<const std::byte> data, const DecodeLimits& limits) {
    try {
        return decode(data, limits);
    } catch (const std::exception&) {
        return fail("too large for memory");
    }
}

} // namespace picture
