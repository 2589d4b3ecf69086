// SPDX-License-Identifier: GPL-2.0-or-later
// Metafiles are written here record by record and played onto a picture whose pixels are checked:
// one reference-device pixel is one picture pixel (a 100 x 75 mm frame on a 3.2 px/mm device).
#include "platform/picture/EmfRenderer.h"

#include "common/Font.h"

#include "tests/platform/picture/EmfWriter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

std::span<const std::byte> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::byte*>(data.constData()), static_cast<std::size_t>(data.size())};
}

void le32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint32_t xy16(int x, int y) {
    return (static_cast<std::uint32_t>(x) & 0xFFFF) | (static_cast<std::uint32_t>(y) << 16);
}
std::uint32_t floatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kNullPen = 0x80000008;

/// A metafile written record by record.
class Emf {
public:
    explicit Emf(const QByteArray& description = {}) {
        QByteArray h;
        le32(h, 1);
        le32(h, 0); // size, set below
        for (int v : {0, 0, 319, 239, 0, 0, 10000, 7500})
            le32(h, static_cast<std::uint32_t>(v));
        le32(h, 0x464D4520);
        le32(h, 0x10000);
        le32(h, 0); // bytes, set in bytes()
        le32(h, 0); // records
        le32(h, 8); // handles
        le32(h, static_cast<std::uint32_t>(description.size() / 2));
        le32(h, description.isEmpty() ? 0 : 88);
        le32(h, 0);
        for (int v : {320, 240, 100, 75})
            le32(h, static_cast<std::uint32_t>(v));
        h.append(description);
        while (h.size() % 4)
            h.append('\0');
        const auto size = static_cast<std::uint32_t>(h.size());
        for (int i = 0; i < 4; ++i)
            h[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        m_data = h;
        m_records = 1;
    }
    Emf& add(std::uint32_t type, std::initializer_list<std::uint32_t> params, const QByteArray& tail = {}) {
        le32(m_data, type);
        le32(m_data, static_cast<std::uint32_t>(8 + 4 * params.size() + tail.size()));
        for (std::uint32_t p : params)
            le32(m_data, p);
        m_data.append(tail);
        ++m_records;
        return *this;
    }
    Emf& solidBrush(std::uint32_t index, std::uint32_t colour) {
        add(39, {index, 0, colour, 0});
        return add(37, {index});
    }
    Emf& rectangle(int l, int t, int r, int b) {
        return add(43, {static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(r),
                        static_cast<std::uint32_t>(b)});
    }
    QByteArray bytes() const {
        QByteArray out = m_data;
        le32(out, 14);
        le32(out, 20);
        le32(out, 0);
        le32(out, 16);
        le32(out, 20);
        return out;
    }

private:
    QByteArray m_data;
    int m_records = 0;
};

QImage play(const QByteArray& emf) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture::playEmf(bytesOf(emf), painter, QRectF(0, 0, 320, 240), {});
    return image;
}

bool near(QRgb a, QColor b, int tolerance = 30) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

struct Probe {
    int x;
    int y;
    QColor colour;
};

std::uint32_t u(int v) {
    return static_cast<std::uint32_t>(v);
}

} // namespace

// Each mapping mode maps the same red rectangle to a known place on the reference device.
TEST(EmfRenderer, EveryMappingModeOriginAndWorldTransform) {
    struct Case {
        const char* name;
        std::function<void(Emf&)> setup;
        QRect logical; // the rectangle drawn, in logical units
        QRect device;  // where it must land
    };
    const std::vector<Case> cases = {
        {"text", [](Emf&) {}, QRect(QPoint(20, 30), QPoint(100, 90)), QRect(QPoint(20, 30), QPoint(100, 90))},
        {"text with origins",
         [](Emf& e) {
             e.add(10, {100, 100}); // window origin
             e.add(12, {10, 20});   // viewport origin
         },
         QRect(QPoint(110, 120), QPoint(150, 160)), QRect(QPoint(20, 40), QPoint(60, 80))},
        {"anisotropic",
         [](Emf& e) {
             e.add(17, {8}).add(9, {100, 100}).add(11, {320, 240});
         },
         QRect(QPoint(50, 50), QPoint(100, 100)), QRect(QPoint(160, 120), QPoint(320, 240))},
        // A window extent of one unit with the viewport's extent of one unit: device units.
        {"anisotropic 1 x 1",
         [](Emf& e) {
             e.add(17, {8}).add(9, {1, 1}).add(11, {1, 1});
         },
         QRect(QPoint(200, 100), QPoint(300, 200)), QRect(QPoint(200, 100), QPoint(300, 200))},
        {"isotropic",
         [](Emf& e) {
             e.add(17, {7}).add(9, {100, 100}).add(11, {320, 240});
         },
         QRect(QPoint(0, 0), QPoint(50, 50)), QRect(QPoint(0, 0), QPoint(120, 120))},
        {"himetric, y up", [](Emf& e) { e.add(17, {3}); }, QRect(QPoint(0, -3750), QPoint(5000, 0)),
         QRect(QPoint(0, 0), QPoint(160, 120))},
        {"lometric, y up", [](Emf& e) { e.add(17, {2}); }, QRect(QPoint(250, -500), QPoint(500, -250)),
         QRect(QPoint(80, 80), QPoint(160, 160))},
        {"loenglish", [](Emf& e) { e.add(17, {4}); }, QRect(QPoint(0, -100), QPoint(100, 0)),
         QRect(QPoint(0, 0), QPoint(81, 81))},
        {"hienglish", [](Emf& e) { e.add(17, {5}); }, QRect(QPoint(0, -1000), QPoint(1000, 0)),
         QRect(QPoint(0, 0), QPoint(81, 81))},
        {"twips", [](Emf& e) { e.add(17, {6}); }, QRect(QPoint(1440, -1440), QPoint(2880, 0)),
         QRect(QPoint(81, 0), QPoint(162, 81))},
        {"world scale and shift",
         [](Emf& e) {
             e.add(35, {floatBits(2), 0, 0, floatBits(2), floatBits(10), floatBits(0)});
         },
         QRect(QPoint(10, 10), QPoint(50, 50)), QRect(QPoint(30, 20), QPoint(110, 100))},
        {"world transform multiplied",
         [](Emf& e) {
             e.add(36, {floatBits(2), 0, 0, floatBits(1), 0, 0, 4});
             e.add(36, {floatBits(1), 0, 0, floatBits(2), 0, 0, 2});
         },
         QRect(QPoint(10, 10), QPoint(50, 50)), QRect(QPoint(20, 20), QPoint(100, 100))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emf emf;
        c.setup(emf);
        emf.solidBrush(1, kRed).add(37, {kNullPen});
        emf.rectangle(c.logical.left(), c.logical.top(), c.logical.right(), c.logical.bottom());
        const QImage image = play(emf.bytes());
        const QRect inside = c.device.adjusted(3, 3, -3, -3);
        for (const QPoint p : {inside.topLeft(), inside.bottomRight(), inside.center()})
            EXPECT_TRUE(near(image.pixel(p), Qt::red)) << p.x() << "," << p.y();
        const QRect outside = c.device.adjusted(-3, -3, 3, 3);
        for (const QPoint p : {outside.topLeft(), outside.bottomRight()})
            if (image.rect().contains(p)) {
                EXPECT_TRUE(near(image.pixel(p), Qt::white)) << p.x() << "," << p.y();
            }
    }
}

// One metafile per family of drawing records, each checked at pixels it must and must not cover.
TEST(EmfRenderer, DrawsEveryRecordFamily) {
    QByteArray dib; // 2 x 2, 24 bits, bottom-up: blue, green / red, white
    for (int v : {40, 2, 2})
        le32(dib, u(v));
    le32(dib, 1 | (24 << 16));
    for (int i = 0; i < 6; ++i)
        le32(dib, 0);
    QByteArray bits;
    bits.append("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8); // bottom row: red, white
    bits.append("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8); // top row: blue, green
    QByteArray text;
    for (QChar ch : QStringLiteral("HHHH"))
        text.append(static_cast<char>(ch.unicode())).append('\0');
    QByteArray face;
    for (QChar ch : QStringLiteral("Arial"))
        face.append(static_cast<char>(ch.unicode())).append('\0');
    face.append(QByteArray(64 - face.size(), '\0'));

    struct Case {
        const char* name;
        std::function<void(Emf&)> records;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"polygon16 and polyline",
         [](Emf& e) {
             e.solidBrush(1, kBlue).add(37, {kNullPen});
             e.add(86, {0, 0, 0, 0, 3, xy16(10, 10), xy16(110, 10), xy16(10, 110)});
             e.add(38, {2, 0, 9, 0, kGreen}).add(37, {2}); // green pen 9 wide
             e.add(4, {0, 0, 0, 0, 2, 200, 20, 300, 20});
         },
         {{30, 30, Qt::blue}, {100, 100, Qt::white}, {250, 20, Qt::green}, {250, 40, Qt::white}}},
        {"polypolygon",
         [](Emf& e) {
             e.solidBrush(1, kRed).add(37, {kNullPen});
             e.add(91, {0, 0, 0, 0, 2, 8, 4, 4, xy16(10, 10), xy16(60, 10), xy16(60, 60), xy16(10, 60), xy16(100, 10),
                        xy16(150, 10), xy16(150, 60), xy16(100, 60)});
         },
         {{30, 30, Qt::red}, {130, 30, Qt::red}, {80, 30, Qt::white}}},
        {"ellipse and pie",
         [](Emf& e) {
             e.solidBrush(1, kGreen).add(37, {kNullPen});
             e.add(42, {10, 10, 110, 110});
             // A quarter pie from 3 o'clock counter-clockwise to 12 o'clock.
             e.add(47, {150, 10, 250, 110, 260, 60, 200, 0});
         },
         {{60, 60, Qt::green}, {12, 12, Qt::white}, {220, 40, Qt::green}, {180, 80, Qt::white}, {180, 40, Qt::white}}},
        {"path filled",
         [](Emf& e) {
             e.solidBrush(1, kBlue).add(37, {kNullPen});
             e.add(59, {}).add(27, {20, 20}).add(54, {200, 20}).add(54, {200, 200}).add(61, {}).add(60, {});
             e.add(62, {0, 0, 0, 0});
         },
         {{150, 60, Qt::blue}, {60, 150, Qt::white}}},
        {"clipping, SaveDC and RestoreDC",
         [](Emf& e) {
             e.solidBrush(1, kRed).add(37, {kNullPen});
             e.add(33, {});               // save
             e.add(30, {0, 0, 100, 100}); // intersect clip
             e.rectangle(50, 50, 150, 150);
             e.add(34, {0xFFFFFFFF}); // restore: no clip
             e.solidBrush(2, kBlue);
             e.rectangle(200, 200, 250, 230);
         },
         {{75, 75, Qt::red}, {120, 120, Qt::white}, {220, 215, Qt::blue}}},
        {"StretchDIBits",
         [&](Emf& e) {
             e.add(81, {0, 0, 0, 0, 100, 50, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100}, dib + bits);
         },
         {{120, 70, Qt::blue}, {180, 70, Qt::green}, {120, 130, Qt::red}, {180, 130, Qt::white}, {90, 70, Qt::white}}},
        {"EMF+ comment beside plain records",
         [](Emf& e) {
             e.add(70, {12, 0x2B464D45, 0x40010000, 0x0000000C}); // an EMF+ comment, skipped
             e.solidBrush(1, kGreen).add(37, {kNullPen});
             e.rectangle(10, 10, 50, 50);
         },
         {{30, 30, Qt::green}}},
        {"text in a 1 x 1 window",
         [&](Emf& e) {
             e.add(17, {8}).add(9, {1, 1}).add(11, {1, 1});
             e.add(82, {1, u(-60), 0, 0, 0, 700, 0, 0}, face).add(37, {1});
             e.add(24, {kBlue}).add(22, {0});
             e.add(84, {0, 0, 0, 0, 1, 0, 0, 20, 100, 4, 76, 0, 0, 0, 0, 0, 0}, text);
         },
         {{120, 40, Qt::white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emf emf;
        c.records(emf);
        const QImage image = play(emf.bytes());
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(image.pixel(p.x, p.y), p.colour))
                << p.x << "," << p.y << " is " << QColor(image.pixel(p.x, p.y)).name().toStdString();
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("text"))) {
            // Bold 60-unit letters from (20, 100) down: plenty of blue, none above or far right.
            int blue = 0;
            for (int y = 100; y < 160; ++y)
                for (int x = 20; x < 200; ++x)
                    blue += near(image.pixel(x, y), Qt::blue, 60);
            EXPECT_GT(blue, 800);
            for (int x = 0; x < 320; ++x)
                EXPECT_TRUE(near(image.pixel(x, 90), Qt::white, 5));
        }
    }
}

TEST(EmfRenderer, ChecksTheRecordStructure) {
    const QByteArray good = Emf().solidBrush(1, kRed).rectangle(0, 0, 10, 10).bytes();
    EXPECT_TRUE(picture::checkEmf(bytesOf(good)).isEmpty());
    // A description right after the 88 bytes of the header is part of a valid header.
    const QByteArray described = Emf(QByteArray("P\0i\0c\0t\0u\0r\0e\0\0\0\0\0", 18)).rectangle(0, 0, 10, 10).bytes();
    EXPECT_TRUE(picture::checkEmf(bytesOf(described)).isEmpty()) << picture::checkEmf(bytesOf(described)).toStdString();
    QByteArray bigRecord = good;
    bigRecord[4] = '\xF0';
    bigRecord[7] = '\x7F';
    // A frame of nothing over bounds of nothing: no size to show the picture at.
    QByteArray emptyFrame = good;
    emptyFrame.replace(32, 4, QByteArray(4, '\0'));
    emptyFrame.replace(16, 8, QByteArray(8, '\xFF'));
    // Cut where a record ends, but the header counts the bytes that are missing.
    QByteArray cutAtRecord = good.left(good.size() - 20);
    const auto whole = static_cast<std::uint32_t>(good.size());
    for (int i = 0; i < 4; ++i)
        cutAtRecord[48 + i] = static_cast<char>((whole >> (8 * i)) & 0xFF);
    struct Case {
        const char* what;
        QByteArray data;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut inside its last record", good.left(good.size() - 24), "metafile cut short"},
        {"cut before its end record, the header counting more", cutAtRecord, "metafile cut short"},
        {"a header claiming 2 GB", bigRecord, "damaged header"},
        {"an empty frame and no bounds", emptyFrame, "damaged header"},
        {"not a metafile", QByteArray(200, 'x'), "not a picture format we read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture::checkEmf(bytesOf(c.data)), QString::fromLatin1(c.reason)) << c.what;
    picture::EmfLimits few;
    few.maxRecords = 2;
    EXPECT_EQ(picture::checkEmf(bytesOf(good), few), QStringLiteral("too many metafile records"));
    // Every crash ever found in the metafile path plays without harm.
    const QDir crashers(testDataPath(QStringLiteral("crashers")));
    for (const QString& name : crashers.entryList({QStringLiteral("*.emf")}, QDir::Files)) {
        QFile f(crashers.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        if (picture::checkEmf(bytesOf(data)).isEmpty())
            play(data);
    }
}

// The metafiles libEMF writes (the fuzz corpus's seeds) play whole with their text.
TEST(EmfRenderer, PlaysMetafilesWrittenByAnotherLibrary) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rich.emf"));
    ASSERT_TRUE(writeRichTestEmf(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    ASSERT_TRUE(picture::checkEmf(bytesOf(data)).isEmpty());
    QImage image(256, 192, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(picture::playEmf(bytesOf(data), painter, QRectF(0, 0, 256, 192), {}));
    painter.end();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(drawn, 2000);
}

// Bitmaps combined with what lies beneath by each raster operation, bitmaps whose colours index the
// selected palette, and text given as the font's glyph numbers.
TEST(EmfRenderer, RasterOperationsPalettesAndGlyphNumbers) {
    QByteArray greenDib; // 1 x 1, 24 bits
    for (int v : {40, 1, 1})
        le32(greenDib, u(v));
    le32(greenDib, 1 | (24 << 16));
    for (int i = 0; i < 6; ++i)
        le32(greenDib, 0);
    greenDib.append("\x00\xFF\x00\x00", 4);
    struct Case {
        std::uint32_t rop;
        QColor result;
    };
    const QColor magenta(255, 0, 255);
    const QColor cyan(0, 255, 255);
    const std::vector<Case> cases = {
        {0x00CC0020, Qt::green}, {0x008800C6, Qt::black}, {0x00EE0086, Qt::yellow}, {0x00660046, Qt::yellow},
        {0x00330008, magenta},   {0x00440328, Qt::green}, {0x001100A6, Qt::blue},   {0x00BB0226, magenta},
        {0x00550009, cyan},      {0x00F00021, Qt::blue},  {0x005A0049, magenta},    {0x00000042, Qt::black},
        {0x00FF0062, Qt::white}, {0x00AA0029, Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QByteArray::number(c.rop, 16).toStdString());
        Emf emf;
        emf.solidBrush(1, kRed).add(37, {kNullPen}).rectangle(0, 0, 320, 240);
        emf.solidBrush(2, kBlue); // the pattern of the pattern operations
        emf.add(81, {0, 0, 0, 0, 100, 100, 0, 0, 1, 1, 80, 40, 120, 4, 0, c.rop, 50, 50}, greenDib);
        const QImage image = play(emf.bytes());
        EXPECT_TRUE(near(image.pixel(125, 125), c.result)) << QColor(image.pixel(125, 125)).name().toStdString();
        EXPECT_TRUE(near(image.pixel(90, 125), Qt::red));
    }

    // A 2 x 1 bitmap whose colour table holds palette indices 1 and 0.
    QByteArray indexed;
    for (int v : {40, 2, 1})
        le32(indexed, u(v));
    le32(indexed, 1 | (8 << 16));
    for (int v : {0, 0, 0, 0, 2, 0})
        le32(indexed, u(v));
    indexed.append("\x01\x00\x00\x00", 4); // the table: indices 1, 0
    indexed.append("\x00\x01\x00\x00", 4); // the pixels: entries 0, 1
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "a palette of the file's own" : "the default palette");
        Emf emf;
        if (selected) {
            emf.add(49, {3, 0x300 | (2 << 16), 0x00FF0000, 0x0000FF00}); // blue, green
            emf.add(48, {3});
        }
        emf.add(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 80, 44, 124, 4, 1, 0x00CC0020, 200, 100}, indexed);
        const QImage image = play(emf.bytes());
        EXPECT_TRUE(near(image.pixel(50, 50), selected ? QColor(Qt::green) : QColor(128, 0, 0)));
        EXPECT_TRUE(near(image.pixel(150, 50), selected ? QColor(Qt::blue) : QColor(Qt::black)));
    }

    // "HH" as characters and as glyph numbers of the same font draw the same letters.
    QFont arial = FontValue{QStringLiteral("Arial"), 10}.toQFont();
    arial.setPixelSize(64);
    const QList<quint32> glyphs = QRawFont::fromFont(arial).glyphIndexesForString(QStringLiteral("H"));
    ASSERT_FALSE(glyphs.isEmpty());
    QByteArray face;
    for (QChar ch : QStringLiteral("Arial"))
        face.append(static_cast<char>(ch.unicode())).append('\0');
    face.append(QByteArray(64 - face.size(), '\0'));
    int ink[2] = {0, 0};
    for (int asGlyphs = 0; asGlyphs < 2; ++asGlyphs) {
        QByteArray text;
        for (int i = 0; i < 2; ++i) {
            const auto c = static_cast<std::uint16_t>(asGlyphs ? glyphs[0] : u'H');
            text.append(static_cast<char>(c & 0xFF)).append(static_cast<char>(c >> 8));
        }
        Emf emf;
        emf.add(82, {1, u(-60), 0, 0, 0, 400, 0, 0}, face).add(37, {1});
        emf.add(24, {0}).add(18, {1}).add(22, {0});
        emf.add(84, {0, 0, 0, 0, 1, 0, 0, 20, 100, 2, 76, asGlyphs ? 0x10u : 0u, 0, 0, 0, 0, 0}, text);
        const QImage image = play(emf.bytes());
        for (int y = 90; y < 180; ++y)
            for (int x = 10; x < 200; ++x)
                ink[asGlyphs] += qGray(image.pixel(x, y)) < 128;
    }
    EXPECT_GT(ink[0], 500);
    EXPECT_NEAR(ink[1], ink[0], ink[0] / 5);
}

// Regions filled with a brush, with the current brush and as a frame; rectangles shaded by
// gradient fills.
TEST(EmfRenderer, RegionAndGradientFills) {
    const auto region = [](std::initializer_list<QRect> rects) {
        QByteArray r;
        for (int v : {32, 1, static_cast<int>(rects.size()), static_cast<int>(16 * rects.size()), 0, 0, 0, 0})
            le32(r, u(v));
        for (const QRect& rect : rects)
            for (int v : {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1})
                le32(r, u(v));
        return r;
    };
    Emf emf;
    emf.add(39, {1, 0, kRed, 0}); // a red brush, not selected
    const QByteArray two = region({QRect(10, 10, 50, 50), QRect(100, 10, 50, 50)});
    emf.add(71, {0, 0, 0, 0, u(two.size()), 1}, two); // FillRgn
    emf.solidBrush(2, kBlue);
    const QByteArray paint = region({QRect(10, 100, 50, 50)});
    emf.add(74, {0, 0, 0, 0, u(paint.size())}, paint); // PaintRgn
    const QByteArray frame = region({QRect(100, 100, 100, 100)});
    emf.add(72, {0, 0, 0, 0, u(frame.size()), 1, 5, 5}, frame); // FrameRgn, 5 wide
    // GradientFill: a rectangle from red on the left to blue on the right.
    emf.add(118, {0, 0, 0, 0, 2, 1, 0, 220, 10, 0xFF00, 0, 300, 60, 0, 0xFF00, 0, 1});
    const QImage image = play(emf.bytes());
    const std::vector<Probe> probes = {{35, 35, Qt::red},   {125, 35, Qt::red},  {80, 35, Qt::white},
                                       {35, 125, Qt::blue}, {102, 150, Qt::red}, {150, 150, Qt::white},
                                       {222, 35, Qt::red},  {297, 35, Qt::blue}, {260, 35, QColor(127, 0, 128)}};
    for (const Probe& p : probes)
        EXPECT_TRUE(near(image.pixel(p.x, p.y), p.colour, 40))
            << p.x << "," << p.y << " is " << QColor(image.pixel(p.x, p.y)).name().toStdString();
}

// A record shorter than the fields it names, as the last bytes of a file without an end record:
// the fields it lacks read as zero, never as whatever lies past it, and the drawing finishes.
TEST(EmfRenderer, RecordsShorterThanTheirFieldsReadNothingPastThem) {
    QByteArray coreHeader; // a 12-byte bitmap header, the last bytes of its record
    for (int v : {12, 1 | (1 << 16), 1 | (24 << 16)})
        le32(coreHeader, u(v));
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint32_t> fields;
        QByteArray tail;
    };
    const std::vector<Case> cases = {
        {"SetWorldTransform", 35, {}, {}},
        {"ModifyWorldTransform", 36, {}, {}},
        {"AngleArc", 41, {}, {}},
        {"CreatePalette", 49, {}, {}},
        {"StretchDIBits", 81, {0, 0, 0, 0, 10, 10, 0, 0, 1, 1, 80, 12, 92, 0, 0, 0x00CC0020, 10, 10}, coreHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emf emf;
        emf.solidBrush(1, kRed).add(37, {kNullPen}).rectangle(100, 100, 200, 200);
        QByteArray record;
        le32(record, c.type);
        le32(record, u(8 + 4 * static_cast<int>(c.fields.size()) + static_cast<int>(c.tail.size())));
        for (std::uint32_t f : c.fields)
            le32(record, f);
        record.append(c.tail);
        QByteArray whole = emf.bytes();
        whole.chop(20); // no end record
        whole.append(record);
        // Exactly as many bytes as the file holds, so that a read past them is caught.
        const std::vector<std::byte> data(reinterpret_cast<const std::byte*>(whole.constData()),
                                          reinterpret_cast<const std::byte*>(whole.constData()) + whole.size());
        ASSERT_TRUE(picture::checkEmf(data).isEmpty()) << picture::checkEmf(data).toStdString();
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        EXPECT_TRUE(picture::playEmf(data, painter, QRectF(0, 0, 320, 240), {}));
        painter.end();
        EXPECT_TRUE(near(image.pixel(150, 150), Qt::red));
        EXPECT_TRUE(near(image.pixel(50, 50), Qt::white));
    }
}

// A region fill that names a stock object other than a brush fills with the current brush and
// leaves the selected pen and font as they were.
TEST(EmfRenderer, RegionFillNamingAStockPenKeepsTheSelectedPen) {
    QByteArray region;
    for (int v : {32, 1, 1, 16, 0, 0, 0, 0, 10, 10, 60, 60})
        le32(region, u(v));
    Emf emf;
    emf.solidBrush(1, kBlue);
    emf.add(38, {2, 0, 9, 0, kRed}).add(37, {2});                    // a red pen 9 wide
    emf.add(71, {0, 0, 0, 0, u(region.size()), 0x80000006}, region); // FillRgn naming WHITE_PEN
    emf.add(4, {0, 0, 0, 0, 2, 100, 100, 300, 100});                 // a line with the pen
    const QImage image = play(emf.bytes());
    EXPECT_TRUE(near(image.pixel(35, 35), Qt::blue)) << QColor(image.pixel(35, 35)).name().toStdString();
    EXPECT_TRUE(near(image.pixel(200, 100), Qt::red)) << QColor(image.pixel(200, 100)).name().toStdString();
}
