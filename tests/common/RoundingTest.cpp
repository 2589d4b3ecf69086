// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Rounding.h"
#include "common/Units.h"

#include <gtest/gtest.h>

#include <climits>

using namespace rounding;

// Each case pairs an input with its half-to-even result: exact ties such as 0.5, 2.5 and -2.5 go
// to the even neighbour, while 2.4999 and 2.5001 are off the tie and round as usual. The cases
// 35.0 / 2 and 9.0 / 2 check that computed ties behave like literal ones. EXPECT_EQ treats -0 and
// 0 as equal, so the sign of a rounded zero is not checked.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double in;
        double out;
    } cases[] = {{7.5, 8},   {4.5, 4},    {0.5, 0},    {1.5, 2},   {2.5, 2},       {-0.5, -0},  {-1.5, -2},
                 {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {17.5, 18}, {35.0 / 2, 18}, {9.0 / 2, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, ToDecimalsInSingleAndDoublePrecision) {
    // 6.375 is exact in both precisions: half-to-even on the scaled 637.5 gives 638.
    EXPECT_FLOAT_EQ(roundHalfEven(6.375f, 2), 6.38f);
    EXPECT_DOUBLE_EQ(roundHalfEven(6.375, 2), 6.38);
    EXPECT_FLOAT_EQ(roundHalfEven(6.365f, 2), 6.36f) << "6.365f is stored below the half";
    // 0.125 scales to exactly 12.5, a tie, so it goes to the even 12 and gives 0.12.
    EXPECT_DOUBLE_EQ(roundHalfEven(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(roundHalfEven(0.135, 2), 0.14);
    EXPECT_DOUBLE_EQ(roundHalfEven(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(roundHalfEven(1.0e300, 5), 1.0e300) << "overflowing scale leaves the value";
}

// Ties follow half-to-even here too (2.5 gives 2, 3.5 gives 4). Values past the target type's
// range are clamped to its limits, for example 40000 to SHRT_MAX (32767).
TEST(Rounding, IntegerConversionsSaturate) {
    EXPECT_EQ(roundToInt(2.5), 2);
    EXPECT_EQ(roundToInt(3.5), 4);
    EXPECT_EQ(roundToInt(1e20), INT_MAX);
    EXPECT_EQ(roundToInt(-1e20), INT_MIN);
    EXPECT_EQ(roundToShort(59.0), 59);
    EXPECT_EQ(roundToShort(-41.0), -41);
    EXPECT_EQ(roundToShort(40000.0), SHRT_MAX);
    EXPECT_EQ(roundToShort(-40000.0), SHRT_MIN);
}

TEST(Units, RasterHimetricAndPixelFactor) {
    EXPECT_EQ(units::himetricFromPixels(10), 265);
    EXPECT_EQ(units::himetricFromPixels(640), 16933);
    EXPECT_EQ(units::himetricFromPixels(480), 12700);
    EXPECT_EQ(units::himetricFromPixels(4000), 105833);
    EXPECT_EQ(units::himetricFromPixels(3000), 79375);
    // The fixed factor, not 2540 / 96: 1000 px count as 1000.78 px.
    EXPECT_NEAR(units::pixelsFromHimetric(units::himetricFromPixels(1000)), 1000.78, 0.005);
    // HIMETRIC is hundredths of a millimetre, so 2540 units are 25.4 mm, one inch.
    EXPECT_DOUBLE_EQ(units::inchesFromHimetric(2540), 1.0);
    // A twip is 1/1440 inch, so 2880 twips are 2 inches, which is 192 pixels at 96 per inch.
    EXPECT_DOUBLE_EQ(units::pixelsFromTwips(2880), 192.0);
}
