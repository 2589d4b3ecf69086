// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/PageLayout.h"
#include "common/Units.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace printing;

namespace {

// The design canvas size. Its 198 usable pixels of height hold 11 in of paper, a scale of 18
// pixels per inch.
const QSizeF kCanvas(201, 201);

// Default fields that differ from PageFields{} only in orientation.
PageFields landscape() {
    PageFields f;
    f.portrait = false;
    return f;
}

// Converts a picture's pixel size into the himetric units the fit functions take. The fits below
// read 960 pixels as 10 in, that is 96 pixels per inch and 2540 himetric per inch.
int himetric(int pixels) {
    return units::himetricFromPixels(pixels);
}

// Compares each side separately, so a failure names both the coordinate and the rectangle.
void expectRect(const QRectF& actual, double x, double y, double w, double h, const char* what) {
    EXPECT_DOUBLE_EQ(actual.x(), x) << what;
    EXPECT_DOUBLE_EQ(actual.y(), y) << what;
    EXPECT_DOUBLE_EQ(actual.width(), w) << what;
    EXPECT_DOUBLE_EQ(actual.height(), h) << what;
}

} // namespace

// readNumber takes the longest decimal number at the start of the text, after leading whitespace,
// and returns 0 when there is none.
TEST(FieldText, ReadsTheLeadingNumberElseZero) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"8.5", 8.5},
                 {"8.5 inches", 8.5},
                 {"  -0.75", -0.75},
                 {"+2", 2},
                 {".5", 0.5},
                 {"5.", 5},
                 {"1e3", 1000},
                 {"1E-2x", 0.01},
                 {"2e", 2},
                 {"2e+", 2},
                 {"1.2.3", 1.2},
                 {"abc", 0},
                 {"", 0},
                 {"-", 0},
                 {".", 0},
                 {"NaN", 0},
                 {"inf", 0},
                 {"1,5", 1},
                 {"0x10", 0},
                 {"1e30", 1e30},
                 {"-1e30", -1e30},
                 {"1e-400", 0},
                 {"\t3", 3}};
    // An incomplete exponent ("2e", "2e+") or a second point ends the number at the last valid
    // character. Hex, comma decimals, "NaN" and "inf" read as no number, and an underflow such as
    // 1e-400 gives 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(readNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // Overflow saturates to a finite value near the largest double, so later arithmetic never
    // meets infinity.
    const double huge = readNumber(QStringLiteral("1e400"));
    EXPECT_TRUE(std::isfinite(huge) && huge > 1e300) << "too large saturates instead of becoming infinite";
    EXPECT_LT(readNumber(QStringLiteral("-9e999")), -1e300);
}

// formatNumber writes at most the given number of significant digits and drops trailing zeros and
// a trailing point. It prints -0 as 0 and uses exponent form for very large values.
TEST(FieldText, WritesTheShortestForm) {
    struct Case {
        double value;
        int digits;
        const char* text;
    } cases[] = {{8.5, 15, "8.5"}, {6.38, 15, "6.38"}, {6, 15, "6"},        {0.5, 15, "0.5"},    {-0.75, 15, "-0.75"},
                 {-0.0, 15, "0"},  {10, 15, "10"},     {1e30, 15, "1e+30"}, {12000, 15, "12000"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.digits), QString::fromLatin1(c.text)) << c.value;
    // Single-precision values print as they were meant, not as their widened binary value.
    EXPECT_EQ(formatSingle(6.38f), QStringLiteral("6.38"));
    EXPECT_EQ(formatSingle(1.06f), QStringLiteral("1.06"));
    // Seven significant digits keep the decimal value the float was set from, since 16.666535f is
    // not exactly representable.
    EXPECT_EQ(formatSingle(16.666535f), QStringLiteral("16.66653")) << "seven significant digits";
    // 1600 pixels is 42333 himetric, and 42333 / 2540 at fifteen digits is the long text FitReset
    // writes for such a picture.
    EXPECT_EQ(formatNumber(42333.0 / 2540.0), QStringLiteral("16.6665354330709"));
}

// Landscape swaps the paper to 198 x 153, and the margin rectangle then spans 8.5 x 6.5 in, which
// is 153 x 117 pixels.
TEST(Canvas, DesignValuesInBothOrientations) {
    const CanvasLayout portrait = computeCanvas(PageFields{}, kCanvas);
    expectRect(portrait.paper, 24, 1.5, 153, 198, "paper");
    // The shadow is the paper shifted 3 pixels right and down.
    expectRect(portrait.shadow, 27, 4.5, 153, 198, "shadow");
    expectRect(portrait.margin, 51, 19.5, 108, 162, "margin");
    expectRect(portrait.image, 51, 19.5, 108, 108, "picture");

    const CanvasLayout turned = computeCanvas(landscape(), kCanvas);
    expectRect(turned.paper, 1.5, 24, 198, 153, "paper");
    expectRect(turned.shadow, 4.5, 27, 198, 153, "shadow");
    expectRect(turned.margin, 28.5, 42, 153, 117, "margin");
    expectRect(turned.image, 28.5, 42, 108, 108, "picture");
}

TEST(Canvas, UnreadableAndDegenerateFieldsNeverFail) {
    PageFields letters;
    letters.marginLeft = QStringLiteral("abc");
    // "abc" as the left margin reads as 0, so the margin rectangle starts at the paper edge, 24,
    // and grows by 27 to 135 wide.
    expectRect(computeCanvas(letters, kCanvas).margin, 24, 19.5, 135, 162, "letters read as a 0 margin");

    // A frame side of 0 divides by zero: those values keep what they were before.
    PageFields zero;
    zero.paperWidth = QStringLiteral("0");
    // The default layout is passed as the fallback for values that cannot be computed.
    const CanvasLayout before = computeCanvas(PageFields{}, kCanvas);
    const CanvasLayout after = computeCanvas(zero, kCanvas, before);
    for (const QRectF& r : {after.paper, after.shadow, after.margin, after.image})
        EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
                    std::isfinite(r.height()));

    // Each absurd value goes into the paper, margin and picture fields at once, and every
    // rectangle must still stay finite.
    for (const char* absurd : {"1e30", "-1e30", "1e400", "NaN"}) {
        PageFields f;
        f.paperWidth = f.marginLeft = f.pictureHeight = QString::fromLatin1(absurd);
        const CanvasLayout l = computeCanvas(f, kCanvas, before);
        for (const QRectF& r : {l.paper, l.margin, l.image})
            EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.width()) && std::isfinite(r.height())) << absurd;
    }
}

TEST(Fits, BestFitWithTheDesignValues) {
    struct Case {
        int widthPx, heightPx;
        bool keepOrientation;
        bool portrait;
        const char* width;
        const char* height;
    } cases[] = {
        {1600, 1200, false, false, "8.5", "6.38"}, // landscape picture turns the page
        {1200, 1600, false, true, "6", "8"},
        {500, 1500, false, true, "3", "9"},   // limited by the printable height
        {1000, 1000, false, true, "6", "6"},  // square stays portrait
        {1600, 1200, true, true, "6", "4.5"}, // orientation kept
    };
    // The picture takes the largest size of its own aspect ratio inside the margin rectangle: 6 x
    // 9 in for portrait, 8.5 x 6.5 in for landscape. For 500 x 1500, a width of 6 would need a
    // height of 18, so the height 9 sets the width to 3.
    for (const auto& c : cases) {
        PageFields f;
        fitBest(f, himetric(c.widthPx), himetric(c.heightPx), c.keepOrientation);
        EXPECT_EQ(f.portrait, c.portrait) << c.widthPx << "x" << c.heightPx;
        EXPECT_EQ(f.pictureWidth, QString::fromLatin1(c.width)) << c.widthPx << "x" << c.heightPx;
        EXPECT_EQ(f.pictureHeight, QString::fromLatin1(c.height)) << c.widthPx << "x" << c.heightPx;
        EXPECT_EQ(f.marginLeft, QStringLiteral("1.5")) << "margins are not changed";
    }
    // Even when starting from landscape, a square picture sets portrait rather than leaving the
    // orientation as it was.
    PageFields landscapeAgain = landscape();
    fitBest(landscapeAgain, himetric(1000), himetric(1000));
    EXPECT_TRUE(landscapeAgain.portrait) << "a square picture selects portrait explicitly";
}

TEST(Fits, CenterSetsMarginsInPairs) {
    struct Case {
        bool portrait;
        const char* width;
        const char* height;
        const char* leftRight;
        const char* topBottom;
    } cases[] = {
        {true, "6", "8", "1.25", "1.5"}, {false, "8.5", "6.38", "1.25", "1.06"}, {true, "10", "10", "-0.75", "0.5"}};
    // fitCenter splits the leftover paper evenly. For portrait 6 x 8 on 8.5 x 11, (8.5 - 6) / 2 =
    // 1.25 and (11 - 8) / 2 = 1.5. A picture wider than the paper gives negative margins, such as
    // -0.75 for 10 in.
    for (const auto& c : cases) {
        PageFields f;
        f.portrait = c.portrait;
        f.pictureWidth = QString::fromLatin1(c.width);
        f.pictureHeight = QString::fromLatin1(c.height);
        fitCenter(f);
        EXPECT_EQ(f.marginLeft, QString::fromLatin1(c.leftRight)) << c.width;
        EXPECT_EQ(f.marginRight, QString::fromLatin1(c.leftRight)) << c.width;
        EXPECT_EQ(f.marginTop, QString::fromLatin1(c.topBottom)) << c.width;
        EXPECT_EQ(f.marginBottom, QString::fromLatin1(c.topBottom)) << c.width;
        EXPECT_EQ(f.pictureWidth, QString::fromLatin1(c.width)) << "the picture size stays";
    }
}

TEST(Fits, ResetAndNaturalSize) {
    PageFields f;
    // fitReset writes the natural size at full precision, and 960 x 720 pixels is exactly 10 x 7.5
    // in.
    fitReset(f, himetric(960), himetric(720));
    EXPECT_EQ(f.pictureWidth, QStringLiteral("10"));
    EXPECT_EQ(f.pictureHeight, QStringLiteral("7.5"));
    // naturalInchesRounded rounds to two decimals: 1600 pixels is 16.6665... in, which reads as
    // 16.67.
    EXPECT_DOUBLE_EQ(naturalInchesRounded(himetric(1600)), 16.67);
    EXPECT_DOUBLE_EQ(naturalInchesRounded(himetric(1200)), 12.5);
}

TEST(Fits, EmptyPicturesAndAbsurdFieldsChangeNothingTheyCannotCompute) {
    PageFields f;
    // A zero-sized picture has no aspect ratio, so the picture fields keep their defaults of 6.
    fitBest(f, 0, 0);
    EXPECT_EQ(f.pictureWidth, QStringLiteral("6"));
    EXPECT_EQ(f.pictureHeight, QStringLiteral("6"));

    for (const char* absurd : {"1e30", "-1e30", "1e400", "-1e400", "NaN"}) {
        PageFields g;
        // Fields that cannot be read sensibly must never lead the fits to write infinite or NaN
        // text.
        g.paperWidth = g.paperHeight = g.marginTop = g.pictureWidth = QString::fromLatin1(absurd);
        fitBest(g, himetric(1600), himetric(1200));
        fitCenter(g);
        for (const QString& text : {g.pictureWidth, g.pictureHeight, g.marginLeft, g.marginTop})
            EXPECT_TRUE(std::isfinite(readNumber(text))) << absurd << " wrote " << text.toStdString();
    }
}
