// SPDX-License-Identifier: GPL-2.0-or-later
// Bitmap files of every layout are written here byte by byte from a known picture, then decoded and
// compared with that picture and with an independent reader (ImageMagick, else netpbm).
#include "platform/picture/BmpDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

using picture::decodeBmp;
using picture::DecodeLimits;

namespace {

std::span<const std::byte> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::byte*>(data.constData()), static_cast<std::size_t>(data.size())};
}

void le16(QByteArray& out, std::uint32_t v) {
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
}
void le32(QByteArray& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

/// The colour a channel of `max` steps stores for an 8-bit value, and what it reads back as.
std::uint32_t quantise(int c, std::uint32_t max) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(c) * max + 127) / 255);
}
int expand(std::uint32_t v, std::uint32_t max) {
    return max == 0 ? 0 : static_cast<int>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
}

constexpr int kWidth = 7; // odd, so every depth needs row padding
constexpr int kHeight = 5;

/// The picture every variant stores: 16 colours, so palettes of 16 hold it exactly.
QRgb pixelAt(int x, int y, bool alpha) {
    static const QRgb colours[16] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                     0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFF123456, 0xFFC0A080, 0xFF204060,
                                     0xFF6A5ACD, 0xFFF0E68C, 0xFF2E8B57, 0xFFB22222};
    const QRgb c = colours[(x + 3 * y) % 16];
    return alpha ? qRgba(qRed(c), qGreen(c), qBlue(c), (x * 40 + y * 10) % 256) : c;
}

enum class Header { Core = 12, Os2Short = 16, Os2 = 64, V3 = 40, V4 = 108, V5 = 124 };

struct Variant {
    const char* name;
    Header header;
    int bits;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks = {}; // red, green, blue[, alpha]
    bool topDown = false;
    int paletteEntries = -1;       // -1: 2^bits
    bool masksAfterHeader = false; // V3 bit fields
    bool outsideReader = true;     // ImageMagick or netpbm read this layout as documented
    int tolerance = 1;
};

/// Index of the palette entry for a pixel (pictures of 1 and 2 bits use the first colours only).
int indexAt(int x, int y, int bits) {
    return (x + 3 * y) % 16 % (1 << std::min(bits, 4));
}

/// Writes a bitmap file of the variant and gives the picture it must decode to.
QByteArray writeBmp(const Variant& v, QImage& expected) {
    const bool alpha = v.masks.size() == 4 && v.masks[3] != 0;
    expected = QImage(kWidth, kHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray info;
    const int headerSize = static_cast<int>(v.header);
    const bool core = v.header == Header::Core;
    if (core) {
        le32(info, 12);
        le16(info, kWidth);
        le16(info, kHeight);
        le16(info, 1);
        le16(info, static_cast<std::uint32_t>(v.bits));
    } else {
        le32(info, static_cast<std::uint32_t>(headerSize));
        le32(info, kWidth);
        le32(info, static_cast<std::uint32_t>(v.topDown ? -kHeight : kHeight));
        le16(info, 1);
        le16(info, static_cast<std::uint32_t>(v.bits));
        if (headerSize > 16) {
            le32(info, v.compression);
            le32(info, 0);    // image size
            le32(info, 2835); // 72 dpi
            le32(info, 2835);
            le32(info, v.paletteEntries < 0 ? 0 : static_cast<std::uint32_t>(v.paletteEntries));
            le32(info, 0);
        }
        if (headerSize >= 108)
            for (std::size_t i = 0; i < 4; ++i)
                le32(info, i < v.masks.size() ? v.masks[i] : 0);
        while (info.size() < headerSize)
            info.append('\0');
        if (v.masksAfterHeader)
            for (std::uint32_t m : v.masks)
                le32(info, m);
    }
    QByteArray palette;
    if (v.bits <= 8) {
        const int entries = v.paletteEntries < 0 ? (1 << v.bits) : v.paletteEntries;
        for (int i = 0; i < entries; ++i) {
            const QRgb c = pixelAt(i, 0, false);
            palette.append(static_cast<char>(qBlue(c)))
                .append(static_cast<char>(qGreen(c)))
                .append(static_cast<char>(qRed(c)));
            if (!core)
                palette.append('\0');
        }
    }
    // Channel layout of direct-colour pixels.
    std::vector<std::uint32_t> masks = v.masks;
    if (masks.empty() && v.bits == 16)
        masks = {0x7C00, 0x03E0, 0x001F};
    masks.resize(4, 0);

    QByteArray pixels;
    const int stride = ((kWidth * v.bits + 31) / 32) * 4;
    for (int row = 0; row < kHeight; ++row) {
        const int y = v.topDown ? row : kHeight - 1 - row;
        QByteArray line(stride, '\0');
        auto* out = reinterpret_cast<std::uint8_t*>(line.data());
        for (int x = 0; x < kWidth; ++x) {
            if (v.bits <= 8) {
                const int index = indexAt(x, y, v.bits);
                const int entries = v.paletteEntries < 0 ? (1 << v.bits) : v.paletteEntries;
                expected.setPixel(x, y, index < entries ? pixelAt(index, 0, false) : qRgb(0, 0, 0));
                const int per = 8 / v.bits;
                out[x / per] |= static_cast<std::uint8_t>(index << ((per - 1 - x % per) * v.bits));
                continue;
            }
            const QRgb c = pixelAt(x, y, alpha);
            if (v.bits == 24 || (v.bits == 32 && v.compression == 0)) {
                const int n = v.bits / 8;
                out[n * x] = static_cast<std::uint8_t>(qBlue(c));
                out[n * x + 1] = static_cast<std::uint8_t>(qGreen(c));
                out[n * x + 2] = static_cast<std::uint8_t>(qRed(c));
                expected.setPixel(x, y, c | 0xFF000000u);
                continue;
            }
            const int channel[4] = {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
            std::uint32_t p = 0;
            int got[4] = {0, 0, 0, 255};
            for (int i = 0; i < 4; ++i) {
                if (masks[static_cast<std::size_t>(i)] == 0)
                    continue;
                const int shift = std::countr_zero(masks[static_cast<std::size_t>(i)]);
                const std::uint32_t max = masks[static_cast<std::size_t>(i)] >> shift;
                const std::uint32_t q = quantise(channel[i], max);
                p |= q << shift;
                got[i] = expand(q, max);
            }
            for (int b = 0; b < v.bits / 8; ++b)
                out[v.bits / 8 * x + b] = static_cast<std::uint8_t>(p >> (8 * b));
            expected.setPixel(x, y, qRgba(got[0], got[1], got[2], got[3]));
        }
        pixels.append(line);
    }
    QByteArray file("BM");
    const int offset = 14 + static_cast<int>(info.size() + palette.size());
    le32(file, static_cast<std::uint32_t>(offset + pixels.size()));
    le32(file, 0);
    le32(file, static_cast<std::uint32_t>(offset));
    return file + info + palette + pixels;
}

/// Writes `data` to a file and runs the shell `command` on it (%1 the file, %2 the PNG it must write);
/// the PNG, or a null image when the command fails.
QImage readerOutput(const QByteArray& data, const QString& command) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bmp"));
    const QString png = dir.filePath(QStringLiteral("out.png"));
    QFile out(in);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(data);
    out.close();
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command.arg(in, png) + QStringLiteral(" 2>/dev/null")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QImage(png);
}

/// The picture an outside reader makes of the file, or a null image when none can read it.
QImage referenceDecode(const QByteArray& file, QString* reader) {
    QImage image = readerOutput(file, QStringLiteral("/usr/bin/convert 'bmp:%1' 'png:%2'"));
    *reader = QStringLiteral("ImageMagick");
    if (image.isNull()) {
        image = readerOutput(file, QStringLiteral("bmptopnm '%1' | pnmtopng > '%2'"));
        *reader = QStringLiteral("netpbm");
    }
    return image;
}

/// The picture Pillow makes of a bitmap file or of a bare bitmap header (its DIB reader), or a null
/// image when it refuses the data.
QImage pillowDecode(const QByteArray& data) {
    return readerOutput(data, QStringLiteral("/usr/bin/python3 -c 'import sys\nfrom PIL import Image\n"
                                             "Image.open(sys.argv[1]).convert(\"RGBA\").save(sys.argv[2])' '%1' '%2'"));
}

bool sameColours(const QImage& a, const QImage& b, int tolerance, bool compareAlpha, QString* where) {
    if (a.size() != b.size()) {
        *where = QStringLiteral("size");
        return false;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance ||
                (compareAlpha && std::abs(qAlpha(p) - qAlpha(q)) > tolerance)) {
                *where = QStringLiteral("(%1,%2) %3 vs %4").arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16);
                return false;
            }
        }
    return true;
}

} // namespace

TEST(BmpDecoder, DecodesEveryLayoutAsTheReferenceDoes) {
    const std::vector<Variant> variants = {
        {"core 1-bit", Header::Core, 1},
        {"core 4-bit", Header::Core, 4},
        {"core 8-bit", Header::Core, 8},
        {"core 24-bit", Header::Core, 24},
        // The outside readers misread OS/2 2.x headers (three-byte palette entries, short headers).
        {"OS/2 2.x 8-bit", Header::Os2, 8, 0, {}, false, -1, false, false},
        {"OS/2 2.x short header 24-bit", Header::Os2Short, 24, 0, {}, false, -1, false, false},
        {"V3 1-bit", Header::V3, 1},
        {"V3 2-bit", Header::V3, 2},
        {"V3 4-bit", Header::V3, 4},
        {"V3 8-bit", Header::V3, 8},
        // Indices past a short palette show black; the outside readers refuse such files.
        {"V3 8-bit short palette", Header::V3, 8, 0, {}, false, 5, false, false},
        {"V3 4-bit long palette", Header::V3, 4, 0, {}, false, 40, false, false},
        {"V3 8-bit top-down", Header::V3, 8, 0, {}, true},
        {"V3 16-bit 5-5-5", Header::V3, 16},
        {"V3 16-bit 5-6-5", Header::V3, 16, 3, {0xF800, 0x07E0, 0x001F}, false, -1, true},
        // The outside reader widens 3 bits by shifting: full red is 224 there, 255 here.
        {"V3 16-bit 3-10-3", Header::V3, 16, 3, {0xE000, 0x1FF8, 0x0007}, false, -1, true, true, 32},
        {"V3 16-bit 4-4-4-4 alpha", Header::V3, 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, false, -1, true, false},
        {"V3 24-bit", Header::V3, 24},
        {"V3 24-bit top-down", Header::V3, 24, 0, {}, true},
        {"V3 32-bit", Header::V3, 32},
        {"V3 32-bit 11-11-10", Header::V3, 32, 3, {0xFFE00000, 0x001FFC00, 0x000003FF}, false, -1, true},
        {"V4 16-bit 5-5-5-1", Header::V4, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {"V4 32-bit 10-10-10-2", Header::V4, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
        {"V5 32-bit alpha", Header::V5, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        {"V5 32-bit odd masks top-down", Header::V5, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, true},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        QImage expected;
        const QByteArray file = writeBmp(v, expected);
        const auto decoded = decodeBmp(bytesOf(file), {});
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        const bool alpha = expected.hasAlphaChannel();
        EXPECT_EQ(decoded.image.hasAlphaChannel(), alpha);
        QString where;
        EXPECT_TRUE(sameColours(decoded.image, expected, 0, true, &where)) << where.toStdString();
        // The same without the file header, as the clipboard and .dib files hold it.
        const auto bare = decodeBmp(bytesOf(file.mid(14)), {});
        ASSERT_TRUE(bare.ok()) << "bare header: " << bare.error.toStdString();
        EXPECT_TRUE(sameColours(bare.image, expected, 0, true, &where)) << "bare header: " << where.toStdString();
        if (!v.outsideReader)
            continue;
        QString reader;
        const QImage reference = referenceDecode(file, &reader);
        EXPECT_FALSE(reference.isNull()) << "no outside reader reads it";
        if (!reference.isNull()) {
            EXPECT_TRUE(sameColours(decoded.image, reference, v.tolerance, false, &where))
                << where.toStdString() << " against " << reader.toStdString();
        }
    }
}

namespace {

/// A bitmap file of `bits` and `compression` with the 16-colour palette and the given pixel data.
QByteArray compressedBmp(Header header, int bits, std::uint32_t compression, int width, int height,
                         const QByteArray& data) {
    QByteArray info;
    le32(info, static_cast<std::uint32_t>(header));
    le32(info, static_cast<std::uint32_t>(width));
    le32(info, static_cast<std::uint32_t>(height));
    le16(info, 1);
    le16(info, static_cast<std::uint32_t>(bits));
    le32(info, compression);
    le32(info, static_cast<std::uint32_t>(data.size()));
    le32(info, 2835);
    le32(info, 2835);
    le32(info, bits <= 8 ? 16 : 0); // colours in the palette
    while (info.size() < static_cast<int>(header))
        info.append('\0');
    QByteArray palette;
    for (int i = 0; bits <= 8 && i < 16; ++i) {
        const QRgb c = pixelAt(i, 0, false);
        palette.append(static_cast<char>(qBlue(c)))
            .append(static_cast<char>(qGreen(c)))
            .append(static_cast<char>(qRed(c)))
            .append('\0');
    }
    QByteArray file("BM");
    const int offset = 14 + static_cast<int>(info.size() + palette.size());
    le32(file, static_cast<std::uint32_t>(offset + data.size()));
    le32(file, 0);
    le32(file, static_cast<std::uint32_t>(offset));
    return file + info + palette + data;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

/// Rows of palette indices (top row first; -1: no run reaches the pixel) as the picture they show.
QImage fromIndices(const std::vector<std::vector<int>>& rows) {
    QImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int i = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            image.setPixel(x, y, i < 0 ? 0u : (i < 16 ? pixelAt(i, 0, false) : i | 0xFF000000u));
        }
    return image;
}

} // namespace

// Runs, absolute runs, end-of-line, a delta over untouched pixels, a run cut at the row end, and data
// ending without its end-of-bitmap code.
TEST(BmpDecoder, RunLengthEncodingsWithDeltasAndCutOffRuns) {
    struct Case {
        const char* name;
        QByteArray file;
        QImage expected;
        bool reference; // an outside reader reads this encoding
    };
    const std::vector<Case> cases = {
        {"RLE8",
         compressedBmp(Header::V3, 8, 1, 7, 4,
                       bytes({3,  2, 0, 4, 3, 4, 5, 6, 0, 0,    // row 0: run, absolute run, end of line
                              10, 7, 0, 0,                      // row 1: run cut at the row end
                              0,  2, 2, 1, 2, 9, 0, 0, 0, 1})), // delta to row 3, x 2; end of bitmap
         fromIndices(
             {{-1, -1, 9, 9, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1}, {7, 7, 7, 7, 7, 7, 7}, {2, 2, 2, 3, 4, 5, 6}}),
         true},
        {"RLE4",
         compressedBmp(Header::V3, 4, 2, 7, 3,
                       bytes({5, 0x12, 0, 3, 0x34, 0x50, 0, 0, // row 0: run of two colours, three absolute
                              9, 0xAB})),                      // row 1 cut at the row end; data ends
         fromIndices({{-1, -1, -1, -1, -1, -1, -1}, {10, 11, 10, 11, 10, 11, 10}, {1, 2, 1, 2, 1, 3, 4}}),
         false}, // the outside readers refuse runs past the row end
        {"RLE4 whole",
         compressedBmp(Header::V3, 4, 2, 7, 2, bytes({4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 7, 0xAB, 0, 0, 0, 1})),
         fromIndices({{10, 11, 10, 11, 10, 11, 10}, {1, 2, 1, 2, 3, 4, 5}}), true},
        {"RLE24",
         compressedBmp(
             Header::Os2, 24, 4, 6, 2,
             bytes({3, 0x30, 0x20, 0x10,                                                 // run
                    0, 3,    0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0,    // absolute
                    0, 0,    0,    2,    4,    0,    1,    0xFF, 0xFF, 0xFF, 0,    1})), // delta to x 4, one pixel
         fromIndices({{-1, -1, -1, -1, 0xFFFFFF, -1}, {0x102030, 0x102030, 0x102030, 0x010203, 0x040506, 0x070809}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeBmp(bytesOf(c.file), {});
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        QString where;
        EXPECT_TRUE(sameColours(decoded.image, c.expected, 0, true, &where)) << where.toStdString();
        if (!c.reference)
            continue;
        QString reader;
        const QImage reference = referenceDecode(c.file, &reader);
        ASSERT_FALSE(reference.isNull());
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x) {
                if (qAlpha(c.expected.pixel(x, y)) != 0) {
                    EXPECT_EQ(reference.pixel(x, y) | 0xFF000000u, c.expected.pixel(x, y)) << x << "," << y;
                }
            }
    }
}

TEST(BmpDecoder, PixelOffsetsIntoTheColourTableAndBareHeadersReadAsOtherReadersReadThem) {
    QImage expected;
    const QByteArray file = writeBmp({"V3 8-bit", Header::V3, 8}, expected);
    const std::uint32_t tableAt = 14 + 40;
    const auto withOffset = [&file](std::uint32_t offset) {
        QByteArray changed = file;
        QByteArray field;
        le32(field, offset);
        return changed.replace(10, 4, field);
    };
    // 16 colours written and 0 declared (meaning 256): the table is short and the offset right.
    QImage shortExpected;
    QByteArray shortTable = writeBmp({"", Header::V3, 8, 0, {}, false, 16}, shortExpected);
    shortTable.replace(46, 4, bytes({0, 0, 0, 0}));
    QImage fieldsExpected;
    const QByteArray fields =
        writeBmp({"", Header::V3, 16, 3, {0xF800, 0x07E0, 0x001F}, false, -1, true}, fieldsExpected);
    QImage alphaExpected;
    const QByteArray alpha =
        writeBmp({"", Header::V5, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}}, alphaExpected);
    const struct {
        const char* name;
        QByteArray data;
        QImage expected;
        bool pillowAgrees; // Pillow reads it the same way (it corrects only an offset at the table)
    } cases[] = {
        {"pixel offset at the colour table", withOffset(tableAt), expected, true},
        {"pixel offset inside the colour table", withOffset(tableAt + 100), expected, false},
        {"pixel offset past the end", withOffset(100000), expected, false},
        {"short colour table, offset right", shortTable, shortExpected, true},
        {"bare 8-bit header", file.mid(14), expected, true},
        {"bare 16-bit header, masks after it", fields.mid(14), fieldsExpected, true},
        {"bare version 5 header with alpha", alpha.mid(14), alphaExpected, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeBmp(bytesOf(c.data), {});
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        QString where;
        EXPECT_TRUE(sameColours(decoded.image, c.expected, 0, true, &where)) << where.toStdString();
        if (!c.pillowAgrees)
            continue;
        const QImage reference = pillowDecode(c.data);
        ASSERT_FALSE(reference.isNull()) << "Pillow cannot read it";
        EXPECT_TRUE(sameColours(decoded.image.convertToFormat(QImage::Format_ARGB32), reference, 1,
                                c.expected.hasAlphaChannel(), &where))
            << "Pillow: " << where.toStdString();
    }
    // What only looks like a bare header is no bitmap.
    for (const QByteArray& noise : {QByteArray(64, '\0'), bytes({40, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 2, 0, 8, 0}),
                                    bytes({40, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 1, 0, 7, 0})})
        EXPECT_FALSE(picture::looksLikeDib(bytesOf(noise)));
}

TEST(BmpDecoder, AVersionFiveProfileTravelsWithThePixels) {
    // ImageMagick writes the profile of a tagged picture into a version 5 header.
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("tagged.bmp"));
    const QString profile = QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/convert"),
            {QStringLiteral("-size"), QStringLiteral("4x3"), QStringLiteral("xc:rgb(200,30,40)"),
             QStringLiteral("-profile"), profile, QStringLiteral("-type"), QStringLiteral("TrueColor"),
             QStringLiteral("BMP:") + bmp});
    ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const auto decoded = decodeBmp(bytesOf(data), {});
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.image.pixel(1, 1), qRgb(200, 30, 40)) << "the pixels stay as stored";
    QFile icc(profile);
    ASSERT_TRUE(icc.open(QIODevice::ReadOnly));
    EXPECT_EQ(decoded.image.colorSpace(), QColorSpace::fromIccProfile(icc.readAll()));
    // A profile that is not there (its offset past the end) is none.
    QByteArray cut = data;
    cut.replace(14 + 112, 4, bytes({0xFF, 0xFF, 0xFF, 0x0F}));
    EXPECT_FALSE(decodeBmp(bytesOf(cut), {}).image.colorSpace().isValid());
}

TEST(BmpDecoder, SixtyFourBitAndEmbeddedPictures) {
    // Linear light in fixed point with 13 fraction bits: half intensity is sRGB 188.
    const QByteArray wide = compressedBmp(Header::V3, 64, 0, 1, 1, bytes({0, 0, 0, 0x10, 0, 0x20, 0, 0x20}));
    auto decoded = decodeBmp(bytesOf(wide), {});
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.image.pixel(0, 0), qRgba(255, 188, 0, 255));

    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    picture.setPixel(5, 3, qRgb(250, 0, 0));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    decoded = decodeBmp(bytesOf(compressedBmp(Header::V3, 0, 5, 6, 4, png)), {});
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.image.convertToFormat(QImage::Format_RGB32), picture);
}

TEST(BmpDecoder, RefusesWhatItCannotShowFaithfullyWithAReason) {
    QImage unused;
    const QByteArray good = writeBmp({"V3 24-bit", Header::V3, 24}, unused);
    QByteArray threeBits = good;
    threeBits[28] = 3;
    QByteArray huge = good;
    huge.replace(18, 8, bytes({0x30, 0x75, 0, 0, 0x30, 0x75, 0, 0})); // 30000 x 30000
    QByteArray scattered = writeBmp({"", Header::V4, 32, 3, {0x00FF00FF, 0x0000FF00, 0, 0}}, unused);
    struct Case {
        const char* name;
        QByteArray file;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"3-bit", threeBits, "BMP with 3-bit pixels"},
        {"huffman", compressedBmp(Header::Os2, 1, 3, 8, 8, QByteArray(16, '\0')), "BMP with Huffman-compressed pixels"},
        {"scattered masks", scattered, "BMP with scattered bit-field masks"},
        {"30000 x 30000", huge, "too large for memory"},
        {"header cut", good.left(20), "damaged header"},
        {"zero width", QByteArray(good).replace(18, 4, bytes({0, 0, 0, 0})), "damaged header"},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n"), "not a BMP file"},
    };
    DecodeLimits limits;
    limits.maxPixels = 100'000'000;
    for (const Case& c : cases) {
        const auto decoded = decodeBmp(bytesOf(c.file), limits);
        EXPECT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.error, QString::fromLatin1(c.reason)) << c.name;
    }
    // Pixel data cut short keeps the rows that are there (bottom-up: the lowest ones).
    QImage expected;
    const QByteArray full = writeBmp({"V3 24-bit", Header::V3, 24}, expected);
    const auto cut = decodeBmp(bytesOf(full.left(full.size() - 2 * 24)), {});
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.image.pixel(3, kHeight - 1), expected.pixel(3, kHeight - 1));
    EXPECT_EQ(cut.image.pixel(3, 0), qRgb(0, 0, 0));
}
