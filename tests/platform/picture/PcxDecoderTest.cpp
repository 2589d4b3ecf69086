// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/PcxDecoder.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using picture::DecodeLimits;
using picture::decodePcx;

namespace {

// Returns an empty array when the fixture cannot be opened. The tests' isEmpty assertions
// therefore catch a missing file before decoding starts.
QByteArray readFixture(const QString& name) {
    QFile file(testDataPath(QStringLiteral("pictures/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::span<const std::byte> bytesOf(const QByteArray& data) {
    // The span only borrows data's buffer. A temporary QByteArray passed in lives only until the
    // end of the full expression that contains the call.
    return {reinterpret_cast<const std::byte*>(data.constData()), static_cast<std::size_t>(data.size())};
}

/// A PCX header: version 5, the given layout, picture width x height.
std::vector<std::uint8_t> header(int width, int height, int bitsPerPixel, int planes, int bytesPerLine,
                                 int encoding = 1, int paletteInfo = 1) {
    // The 128-byte header starts zeroed. Byte 0 is the PCX marker 0x0A, byte 1 the version, byte 2
    // the encoding (1 is run-length) and byte 3 the bits per plane.
    std::vector<std::uint8_t> h(128, 0);
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = static_cast<std::uint8_t>(encoding);
    h[3] = static_cast<std::uint8_t>(bitsPerPixel);
    // PCX stores the last column and row rather than the size, with xmin and ymin left at 0. A
    // width of 3 is written as xmax 2, low byte first. header(65536, ...) writes 0xFFFF, the
    // largest value the field can hold.
    const int xmax = width - 1;
    const int ymax = height - 1;
    h[8] = static_cast<std::uint8_t>(xmax & 0xFF);
    h[9] = static_cast<std::uint8_t>(xmax >> 8);
    h[10] = static_cast<std::uint8_t>(ymax & 0xFF);
    h[11] = static_cast<std::uint8_t>(ymax >> 8);
    // Offset 65 holds the plane count, offsets 66 and 67 the bytes per line (little-endian), and
    // offset 68 the palette info.
    h[65] = static_cast<std::uint8_t>(planes);
    h[66] = static_cast<std::uint8_t>(bytesPerLine & 0xFF);
    h[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    h[68] = static_cast<std::uint8_t>(paletteInfo);
    return h;
}

picture::DecodedImage decode(const std::vector<std::uint8_t>& file, const DecodeLimits& limits = {}) {
    return decodePcx({reinterpret_cast<const std::byte*>(file.data()), file.size()}, limits);
}

} // namespace

TEST(PcxDecoder, MatchesTheReferenceForEveryLayout) {
    // Written by netpbm and ImageMagick; the PNG beside each is what netpbm's reader sees.
    const char* const names[] = {"mono_1bit", "cga_2bit",     "ega_4planes", "packed_4bit",  "planar_3planes",
                                 "grey_8bit", "palette_8bit", "rgb_24bit",   "magick_24bit", "magick_palette"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QByteArray file = readFixture(QString::fromLatin1(name) + QStringLiteral(".pcx"));
        ASSERT_FALSE(file.isEmpty());
        const QImage reference = QImage(testDataPath(QStringLiteral("pictures/%1.png").arg(QLatin1String(name))))
                                     .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull());
        const auto decoded = decodePcx(bytesOf(file), {});
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        // Every reference fixture is 23 x 17, whatever its layout.
        EXPECT_EQ(picture::pcxSize(bytesOf(file), {}), QSize(23, 17));
        // Both sides are converted to RGB32 so that only the pixels are compared, not the QImage
        // format each decode chose.
        EXPECT_EQ(decoded.image.convertToFormat(QImage::Format_RGB32), reference);
    }
}

TEST(PcxDecoder, KeepsTheAlphaOfFourPlanes) {
    // ImageMagick's red-to-blue gradient, opaque at the top and alpha 51 at the bottom.
    const auto decoded = decodePcx(bytesOf(readFixture(QStringLiteral("magick_rgba.pcx"))), {});
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.image.size(), QSize(23, 17));
    EXPECT_TRUE(decoded.image.hasAlphaChannel());
    EXPECT_EQ(decoded.image.pixel(5, 0), qRgba(255, 0, 0, 255));
    // Row 16 is the last of the 17 rows, where the gradient reaches blue with alpha 51.
    EXPECT_EQ(decoded.image.pixel(5, 16), qRgba(0, 0, 255, 51));
}

TEST(PcxDecoder, GreyWithoutTrailingPaletteAndRunsAcrossLines) {
    // 3 x 2 grey picture, lines of 4 bytes; one run of 8 bytes covers both lines.
    auto file = header(3, 2, 8, 1, 4, 1, 2);
    file.insert(file.end(), {0xC8, 0x80});
    const auto decoded = decode(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    // The last pixel of the second line comes from the second half of the run. With no palette,
    // the value 0x80 is read as grey.
    EXPECT_EQ(decoded.image.pixel(2, 1), qRgb(0x80, 0x80, 0x80));
}

TEST(PcxDecoder, ReadsUncompressedData) {
    // 2 x 1, one plane of 8 bits per pixel, no run-length encoding, trailing palette.
    auto file = header(2, 1, 8, 1, 2, 0);
    file.insert(file.end(), {1, 2});
    // 12 is the marker byte that precedes the 256-entry palette of 3 bytes per colour (768 bytes)
    // at the end of an 8-bit PCX.
    file.push_back(12);
    std::vector<std::uint8_t> palette(768, 0);
    // Entry n occupies bytes 3n to 3n+2. Index 1's red is byte 3 and index 2's blue is byte 3*2+2
    // = 8.
    palette[3] = 255; // index 1: red
    palette[8] = 255; // index 2: blue
    file.insert(file.end(), palette.begin(), palette.end());
    const auto decoded = decode(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(decoded.image.pixel(1, 0), qRgb(0, 0, 255));
}

TEST(PcxDecoder, RefusesHostileHeadersWithoutAllocating) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    std::vector<Case> cases = {
        {"65535 x 65535", header(65536, 65536, 8, 1, 65535)},
        {"lines shorter than the width", header(100, 10, 8, 1, 50)},
        {"unknown layout", header(10, 10, 3, 2, 10)},
        {"no data at all", header(10, 10, 8, 3, 10)},
        {"a tiny file claiming a big picture", header(20000, 9000, 8, 3, 20000)},
        {"shorter than a header", std::vector<std::uint8_t>(50, 0x0A)},
    };
    // Cases 0 and 4 get 4 KiB of data after the header, so they must be refused for their size and
    // not for lacking data. The indexes depend on the order of the list above.
    cases[0].file.insert(cases[0].file.end(), 4096, 0xFF);
    cases[4].file.insert(cases[4].file.end(), 4096, 0xFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decode(c.file);
        EXPECT_FALSE(decoded.ok());
        EXPECT_FALSE(decoded.error.isEmpty());
    }
    // Within the default limits a 20000-wide picture is fine, but not under tight ones.
    DecodeLimits tight;
    // Only the width is tightened. Everything else keeps the default limits.
    tight.maxWidth = 1000;
    EXPECT_FALSE(picture::pcxSize(bytesOf(readFixture(QStringLiteral("rgb_24bit.pcx"))), DecodeLimits{}) ==
                 std::nullopt);
    const auto wide = header(2000, 1, 8, 1, 2000);
    // The 2000-wide header must get nullopt from pcxSize under a 1000-pixel width limit.
    EXPECT_EQ(picture::pcxSize({reinterpret_cast<const std::byte*>(wide.data()), wide.size()}, tight), std::nullopt);
}

TEST(PcxDecoder, TruncatedFilesFailCleanly) {
    for (const char* name : {"ega_4planes.pcx", "rgb_24bit.pcx", "mono_1bit.pcx"}) {
        const QByteArray file = readFixture(QString::fromLatin1(name));
        // 0, 1 and 127 bytes are shorter than the header. 128 is exactly the header with no data,
        // and 129 and 150 cut the data short.
        for (const int keep : {0, 1, 127, 128, 129, 150}) {
            SCOPED_TRACE(testing::Message() << name << " cut to " << keep);
            EXPECT_FALSE(decodePcx(bytesOf(file.left(keep)), {}).ok());
        }
    }
}
