// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/StyledButtonLook.h"

#include <gtest/gtest.h>

using namespace styledbutton;
using colours::rgb;

TEST(StyledButtonLook, ShiftColorClampsOnlyInTheDirectionOfTheShift) {
    struct Case {
        COLORREF colour;
        int delta;
        bool proportional;
        bool soft;
        COLORREF expected;
    };
    // A proportional shift moves blue by delta * blue / 192, truncated toward zero: 48 * 240 / 192
    // = 60, and 16 * 96 / 192 = 8, so 96 becomes 104. Red and green move by delta itself. Soft
    // halves delta first (-25 / 2 = -12), and each channel is clamped to 0..255, as with 10 - 40
    // becoming 0.
    const Case cases[] = {
        {rgb(240, 240, 240), 48, true, false, rgb(255, 255, 255)},  // 240 + 60 blue, clamped
        {rgb(240, 240, 240), -25, true, false, rgb(215, 215, 209)}, // blue -31.25 truncates to -31
        {rgb(240, 240, 240), -25, false, false, rgb(215, 215, 215)},
        {rgb(240, 240, 240), -25, true, true, rgb(228, 228, 225)}, // soft: -12, blue -15
        {rgb(240, 240, 240), -1, true, false, rgb(239, 239, 239)}, // -1.25 -> -1
        {rgb(10, 200, 100), -40, false, false, rgb(0, 160, 60)},
        {rgb(10, 200, 100), 0, true, false, rgb(10, 200, 100)},
        {rgb(250, 5, 96), 16, true, false, rgb(255, 21, 104)},
        {rgb(250, 5, 96), 3, false, true, rgb(251, 6, 97)}, // soft: 3 / 2 = 1
    };
    for (const Case& c : cases) {
        // The colour is printed in hex so that a failing case shows its channels.
        EXPECT_EQ(shiftColor(c.colour, c.delta, c.proportional, c.soft), c.expected)
            << std::hex << c.colour << std::dec << " by " << c.delta;
    }
}

// Checks where each scheme takes its roles: scheme 1 uses fixed and system colours, scheme 2 uses
// the control's own colours, and scheme 4 uses the container's colours. An unknown scheme acts as
// scheme 1.
TEST(StyledButtonLook, ColourSchemesTakeTheirRolesFromTheirSources) {
    SchemeInputs in;
    in.buttonType = 3;
    in.backColor = rgb(0x80, 0x80, 0xFF);
    in.backOver = rgb(0xC0, 0xC0, 0xFF);
    in.foreColor = rgb(0, 0, 0x80);
    in.foreOver = rgb(0, 0x80, 0);
    in.maskColor = rgb(1, 2, 3);
    in.system.containerBack = rgb(100, 110, 120);
    in.system.containerText = rgb(1, 1, 1);

    in.scheme = 1; // classic system colours
    ColourRoles r = computeColors(in);
    EXPECT_EQ(r.face, rgb(192, 192, 192));
    EXPECT_EQ(r.base, rgb(240, 240, 240));
    EXPECT_EQ(r.lightSelection, rgb(176, 176, 215)); // 176 + 128 * 79 / 255
    EXPECT_EQ(r.mask, rgb(1, 2, 3));
    EXPECT_EQ(r.text, 0u);

    // Scheme 2 derives the relief roles by fixed additive shifts of the face colour
    // 0x80,0x80,0xFF, clamped at each end: shadow -64, darkShadow -192, highlight +47 and base
    // +48.
    in.scheme = 2;
    r = computeColors(in);
    EXPECT_EQ(r.face, in.backColor);
    EXPECT_EQ(r.faceOver, in.backOver);
    EXPECT_EQ(r.textOver, in.foreOver);
    EXPECT_EQ(r.shadow, rgb(0x40, 0x40, 0xBF));
    EXPECT_EQ(r.darkShadow, rgb(0, 0, 0x3F));
    EXPECT_EQ(r.highlight, rgb(0xAF, 0xAF, 0xFF));
    EXPECT_EQ(r.lightSelection, r.face);
    EXPECT_EQ(r.base, rgb(0xB0, 0xB0, 0xFF));

    in.scheme = 3;
    // Scheme 3 takes selection from foreColor.
    r = computeColors(in);
    EXPECT_EQ(r.lightSelection, rgb(0xAD, 0xAD, 0xD1));
    EXPECT_EQ(r.selection, rgb(0, 0, 0x80));

    in.scheme = 4;
    r = computeColors(in);
    EXPECT_EQ(r.face, rgb(100, 110, 120));
    EXPECT_EQ(r.text, rgb(1, 1, 1));
    // The light role is the container's back colour raised by 31 on every channel: 100, 110, 120
    // become 131, 141, 151.
    EXPECT_EQ(r.light, rgb(131, 141, 151));

    in.scheme = 9; // unknown: as scheme 1
    // The whole ColourRoles values are compared with a copy of the inputs set to scheme 1.
    EXPECT_EQ(computeColors(in), [&] {
        SchemeInputs one = in;
        one.scheme = 1;
        return computeColors(one);
    }());

    in.scheme = 1;
    in.buttonType = 2; // base shifts blue additively for other styles
    in.system.buttonFace = rgb(100, 100, 100);
    // Type 2 adds 48 to every channel of the button face 100. Type 3 shifts blue proportionally
    // instead: 100 + 48 * 100 / 192 = 125.
    EXPECT_EQ(computeColors(in).base, rgb(148, 148, 148));
    in.buttonType = 3;
    EXPECT_EQ(computeColors(in).base, rgb(148, 148, 125));
}

// Positions 0 to 3 put the picture left of, right of, above and below the caption. Position 4
// centres both: the caption at ((81 - 30) / 2, (40 - 10) / 2), truncated to (26, 15), and the
// picture at (32, 14).
TEST(StyledButtonLook, CaptionAndPictureAreCentredForEveryPicturePosition) {
    // Caption 30 x 10 in an 81 x 40 button with a 16 x 12 picture.
    const auto measure = [](const Edges&) { return QSize(30, 10); };
    struct Case {
        int position;
        Edges caption;
        QPoint picture;
    };
    const Case cases[] = {
        {0, {34, 15, 64, 25}, {14, 14}}, {1, {16, 15, 46, 25}, {50, 14}}, {2, {26, 21, 56, 31}, {32, 7}},
        {3, {26, 7, 56, 17}, {32, 19}},  {4, {26, 15, 56, 25}, {32, 14}},
    };
    for (const Case& c : cases) {
        const CaptionLayout l = layoutCaption(c.position, 81, 40, QSize(16, 12), false, measure);
        EXPECT_EQ(l.caption, c.caption) << "position " << c.position;
        // The pressed caption rectangle is always the normal one moved by (1, 1).
        EXPECT_EQ(l.pressed, c.caption.moved(1, 1)) << "position " << c.position;
        EXPECT_EQ(l.picture, c.picture) << "position " << c.position;
    }
    // A blank caption centres the picture whatever the position.
    EXPECT_EQ(layoutCaption(0, 81, 40, QSize(16, 12), true, measure).picture, QPoint(32, 14));
    // The measure sees the start rectangle: left of a picture at the left, inside the border.
    Edges seen;
    layoutCaption(0, 81, 40, QSize(16, 12), false, [&seen](const Edges& r) {
        seen = r;
        return QSize(0, 0);
    });
    // The start rectangle is the button inset by one pixel on each side (81 - 2 = 79, 40 - 2 =
    // 38), with the left edge moved past the 16-wide picture: 1 + 16 = 17.
    EXPECT_EQ(seen, (Edges{17, 1, 79, 38}));
}

TEST(StyledButtonLook, AccessKeysFollowTheFirstMarkAndSkipDoubledOnes) {
    struct Case {
        const char* caption;
        QChar key;
    };
    // The key is the lower-cased character after a single "&", and a doubled "&&" is skipped as a
    // literal. A trailing "&", a lone "&&" and a caption with no mark give no key.
    const Case cases[] = {
        {"Save &As", u'a'},   {"A&&B", QChar()},
        {"&&Save &As", u'a'}, {"&", QChar()},
        {"&&", QChar()},      {"Print&", QChar()},
        {"&Okay", u'o'},      {"", QChar()},
        {"x", QChar()},       {"A&&B&&C&D", QChar()},
        {"&&&x", u'x'},       {"a&&&x", u'x'},
        {"&&b&c", u'c'},      {"&\u00C9t\u00E9", u'\u00E9'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accessKeyOf(QString::fromUtf8(c.caption)), c.key) << c.caption;
    // plainCaption drops each single mark and turns "&&" into "&", so a lone "&" leaves an empty
    // string.
    EXPECT_EQ(plainCaption(QStringLiteral("&&Save &As")), QStringLiteral("&Save As"));
    EXPECT_EQ(plainCaption(QStringLiteral("&")), QString());
}

TEST(StyledButtonLook, WindowShapesCutTheStylesCorners) {
    // Style 3 removes three pixels at each corner, the corner itself and its two neighbours along
    // the edges, while the bounding rectangle keeps the full 10 x 8.
    const QRegion rounded = buttonRegion(3, 10, 8);
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(8, 0), QPoint(9, 0), QPoint(9, 1),
                           QPoint(0, 7), QPoint(1, 7), QPoint(0, 6), QPoint(8, 7), QPoint(9, 7), QPoint(9, 6)})
        EXPECT_FALSE(rounded.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(1, 1), QPoint(2, 0), QPoint(0, 2), QPoint(8, 6), QPoint(7, 7)})
        EXPECT_TRUE(rounded.contains(p)) << p.x() << "," << p.y();
    EXPECT_EQ(rounded.boundingRect(), QRect(0, 0, 10, 8));

    // Other styles cut other corners: style 1 cuts the bottom right, style 5 the bottom left,
    // style 13 the top left, and style 2 keeps the whole rectangle.
    EXPECT_FALSE(buttonRegion(1, 10, 8).contains(QPoint(9, 7)));
    EXPECT_TRUE(buttonRegion(1, 10, 8).contains(QPoint(1, 0)));
    EXPECT_FALSE(buttonRegion(5, 10, 8).contains(QPoint(0, 7)));
    EXPECT_TRUE(buttonRegion(5, 10, 8).contains(QPoint(0, 0)));
    EXPECT_FALSE(buttonRegion(13, 10, 8).contains(QPoint(0, 0)));
    EXPECT_EQ(buttonRegion(2, 10, 8), QRegion(0, 0, 10, 8));
    // A zero width or a negative height gives an empty region.
    EXPECT_TRUE(buttonRegion(3, 0, 8).isEmpty());
    EXPECT_TRUE(buttonRegion(3, 5, -2).isEmpty());
}

// Every style from 0 to 15, at five sizes and in four states, must draw something exactly when the
// size is not empty, and must never produce a fill with a non-positive width or height.
TEST(StyledButtonLook, EveryStyleDrawsAtAnySizeAndStaysInsideAUsualOne) {
    LookInputs in;
    in.colours = computeColors(SchemeInputs{});
    in.specialEffect = 3;
    in.hasPicture = true;
    in.picturePosition = 4;
    in.layout.caption = {30, 7, 50, 18};
    in.layout.pressed = in.layout.caption.moved(1, 1);
    for (int style = 0; style <= 15; ++style) {
        for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(2, 3), QSize(5, 5), QSize(81, 25)}) {
            for (int state = 0; state < 4; ++state) {
                in.buttonType = style;
                in.width = size.width();
                in.height = size.height();
                // State 0 is up, 1 is pressed, 2 is under the pointer and 3 is disabled.
                in.enabled = state != 3;
                in.down = state == 1;
                in.over = state == 2;
                in.hasFocus = true;
                const std::vector<Shape> shapes = computeLook(in);
                EXPECT_EQ(shapes.empty(), size.isEmpty()) << "style " << style;
                // Small sizes may draw past the edges (clipped), but never an inverted rectangle.
                for (const Shape& s : shapes) {
                    if (s.kind != Shape::Kind::Fill)
                        continue;
                    EXPECT_GT(s.rect.width(), 0) << "style " << style;
                    EXPECT_GT(s.rect.height(), 0) << "style " << style;
                    if (size == QSize(81, 25)) {
                        // The last gradient row lies just below the client area, as drawn.
                        EXPECT_TRUE(QRect(0, 0, 81, 26).contains(s.rect)) << "style " << style << " state " << state;
                    }
                }
            }
        }
    }
}

TEST(StyledButtonLook, GreyValuesRoundRedFirstThenTheSum) {
    // The weights are 0.3, 0.59 and 0.11. The red term is rounded on its own, then the sum is
    // rounded, both half to even: 15 * 0.3 = 4.5 gives 4, and 150 * 0.59 = 88.5 gives 88.
    EXPECT_EQ(greyOf(0, 0, 0), 0);
    EXPECT_EQ(greyOf(255, 255, 255), 254); // 76 + 150.45 + 28.05 = 254.5 -> 254
    EXPECT_EQ(greyOf(5, 0, 0), 2);         // round(1.5) = 2
    EXPECT_EQ(greyOf(15, 0, 0), 4);        // round(4.5) = 4
    EXPECT_EQ(greyOf(0, 50, 0), 30);       // 29.5 -> 30
    EXPECT_EQ(greyOf(0, 0, 50), 6);        // 5.5 -> 6
    EXPECT_EQ(greyOf(0, 150, 0), 88);      // 88.5 -> 88, the even neighbour
}
