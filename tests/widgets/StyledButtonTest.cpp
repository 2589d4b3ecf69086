// SPDX-License-Identifier: GPL-2.0-or-later
#include "WidgetTestSupport.h"

#include "common/AppError.h"
#include "common/PropertyBag.h"
#include "framella/widgets/ctlStyledButton.h"
#include "platform/picture/ImagePicture.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace {

using colours::rgb;

// A plain colour triple lets pixels be compared exactly, ignoring alpha. operator< lets it go into
// a std::set, and the stream operator below lets failed checks print it.
struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend bool operator<(const Rgb& x, const Rgb& y) { return std::tie(x.r, x.g, x.b) < std::tie(y.r, y.g, y.b); }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The position is not checked against the image's size; callers pass points inside it.
Rgb at(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

// The area is clipped to the image first, so an area that reaches past an edge is fine, and one
// wholly outside gives an empty set.
std::set<Rgb> coloursIn(const QImage& image, const QRect& area) {
    std::set<Rgb> out;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            out.insert(at(image, x, y));
    return out;
}

// With a valid border colour, the 1-pixel frame is drawn on the rectangle shrunk by one at the
// right and bottom, because a 1-pixel pen's drawRect covers width + 1 pixels; the frame then lies
// on the image's outermost pixels.
PicturePtr solid(QSize size, QColor colour, QColor border = QColor()) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (border.isValid()) {
        QPainter p(&image);
        p.setPen(border);
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    return ImagePicture::make(std::move(image));
}

/// A picture whose pixels can no longer be read.
class BrokenPicture final : public Picture {
public:
    // BrokenPicture reports a bitmap kind and a size, but every draw and every full-image read
    // throws AppError, so the tests can check that the button survives pictures that fail.
    PictureKind kind() const override { return PictureKind::Bitmap; }
    int widthHimetric() const override { return 423; }
    int heightHimetric() const override { return 423; }
    void draw(QPainter&, const QRectF&, const QRectF&) const override {
        throw AppError(errors::kInvalidPicture, QStringLiteral("Invalid picture"));
    }
    QImage fullImage() const override { throw AppError(errors::kInvalidPicture, QStringLiteral("Invalid picture")); }
};

// Colours of the program's look with the classic system colours.
constexpr Rgb kOutline{0, 60, 115};
constexpr Rgb kCorner{16, 77, 123};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kEffectDark{200, 200, 200};

/// Rows of the gradient at column 3, away from the caption and the inner ring.
const std::map<int, std::map<int, Rgb>> kUpRows = {
    {25,
     {{3, {237, 237, 237}}, {4, {236, 236, 235}}, {10, {230, 230, 228}}, {15, {225, 225, 222}}, {21, {219, 219, 214}}}},
    {30,
     {{3, {238, 238, 238}}, {4, {237, 237, 237}}, {10, {232, 232, 230}}, {15, {228, 228, 225}}, {26, {218, 218, 213}}}},
};
// The rows are keyed first by button height, then by row. The up gradient darkens downward from
// 237, while the down gradient lightens from 186.
const std::map<int, std::map<int, Rgb>> kDownRows = {
    {25,
     {{3, {186, 186, 178}}, {4, {187, 187, 179}}, {10, {193, 193, 185}}, {15, {198, 198, 190}}, {21, {204, 204, 196}}}},
    {30,
     {{3, {186, 186, 178}}, {4, {186, 186, 178}}, {10, {191, 191, 183}}, {15, {196, 196, 188}}, {26, {205, 205, 197}}}},
};

// A probe is a pixel position paired with the exact colour expected there.
struct Probe {
    int x, y;
    Rgb colour;
};

// Selects the ring the up look carries: the plain bevel, the hover ring, or the focus ring, which
// the default button shares.
enum class Ring { Bevel, Hover, Focus };

// Outline probes sit 5 pixels in from each corner on the four edges, plus the diagonal pixel next
// to each corner. The up and down looks share them.
std::vector<Probe> outlineProbes(int W, int H) {
    return {{0, 5, kOutline}, {W - 1, 5, kOutline}, {5, 0, kOutline},    {5, H - 1, kOutline},
            {1, 1, kCorner},  {1, H - 2, kCorner},  {W - 2, 1, kCorner}, {W - 2, H - 2, kCorner}};
}

// kUpRows.at throws for any height other than 25 or 30, so only those two sizes can be probed.
// Each gradient row is checked at column 3 and at the mirrored column W - 4.
std::vector<Probe> upProbes(int W, int H, Ring ring) {
    std::vector<Probe> p = outlineProbes(W, H);
    for (const auto& [row, colour] : kUpRows.at(H)) {
        p.push_back({3, row, colour});
        p.push_back({W - 4, row, colour});
    }
    switch (ring) {
    case Ring::Bevel:
        p.insert(p.end(), {{5, H - 2, {192, 192, 180}},
                           {5, H - 3, {208, 208, 200}},
                           {W - 3, H - 3, {208, 208, 200}},
                           {W - 2, 5, {204, 204, 195}},
                           {W - 3, 5, {216, 216, 210}},
                           {5, 1, {255, 255, 255}},
                           {5, 2, {250, 250, 252}},
                           {1, 5, {235, 235, 234}},
                           {1, 2, {235, 235, 234}},
                           {1, H - 3, {235, 235, 234}},
                           {2, 5, {230, 230, 228}},
                           {2, H - 3, {208, 208, 200}}});
        break;
    case Ring::Hover:
    case Ring::Focus: {
        // Hover and focus probe the same pixels, in orange and blue sets of colours respectively.
        const bool hover = ring == Ring::Hover;
        const Rgb outer = hover ? Rgb{255, 178, 49} : Rgb{140, 174, 231};
        const Rgb bottom = hover ? Rgb{231, 150, 0} : Rgb{107, 130, 239};
        const Rgb top = hover ? Rgb{255, 243, 206} : Rgb{206, 231, 255};
        const Rgb second = hover ? Rgb{255, 219, 140} : Rgb{189, 215, 247};
        const Rgb sides = hover ? Rgb{255, 203, 107} : Rgb{181, 209, 240};
        p.insert(p.end(), {{1, 5, outer},
                           {W - 2, 5, outer},
                           {5, H - 3, outer},
                           {1, H - 3, outer},
                           {W - 2, H - 3, outer},
                           {5, H - 2, bottom},
                           {W - 3, H - 2, bottom},
                           {5, 1, top},
                           {2, 1, top},
                           {5, 2, second},
                           {1, 2, second},
                           {W - 2, 2, second},
                           {2, 5, sides},
                           {W - 3, 5, sides},
                           {2, H - 4, sides}});
        break;
    }
    }
    return p;
}

// Only column 3 of the down gradient is probed, and the down bevel has a single fixed set of
// colours.
std::vector<Probe> downProbes(int W, int H) {
    std::vector<Probe> p = outlineProbes(W, H);
    for (const auto& [row, colour] : kDownRows.at(H))
        p.push_back({3, row, colour});
    p.insert(p.end(), {{5, H - 2, {224, 224, 216}},
                       {5, H - 3, {218, 218, 210}},
                       {W - 2, 5, {213, 213, 205}},
                       {W - 3, 5, {240, 240, 240}},
                       {5, 1, {176, 176, 167}},
                       {5, 2, {184, 184, 175}},
                       {1, 5, {176, 176, 167}},
                       {1, 2, {176, 176, 167}},
                       {2, 5, {186, 186, 178}},
                       {2, 2, {186, 186, 178}}});
    return p;
}

// The disabled look uses its own frame, corner and face colours, in place of the outline and the
// gradient.
std::vector<Probe> disabledProbes(int W, int H) {
    const Rgb face{216, 216, 210};
    const Rgb frame{156, 156, 135};
    const Rgb corner{168, 168, 150};
    return {{0, 5, frame},      {W - 1, H - 1, frame},  {5, 0, frame}, {1, 1, corner}, {1, H - 2, corner},
            {W - 2, 1, corner}, {W - 2, H - 2, corner}, {3, 3, face},  {2, 1, face},   {W - 3, H - 3, face}};
}

/// A host window with the classic colours, a text box that holds the focus, and buttons set up as
/// the program places them.
class ButtonTest : public testing::Test {
protected:
    QWidget host;
    // The line edit belongs to host and exists to take the focus away from the buttons.
    QLineEdit* other = nullptr;

    // The classic palette gives the colours the constants above expect. The cursor starts at (5,
    // 5), away from the host placed at (100, 100), so no button begins under the pointer.
    void SetUp() override {
        host.setPalette(classicPalette());
        host.setGeometry(100, 100, 320, 200);
        other = new QLineEdit(&host);
        other->setGeometry(200, 150, 100, 24);
        QCursor::setPos(5, 5);
    }

    // Buttons are children of host, so host deletes them. The object name is set before
    // InitProperties because it supplies the default caption (see NewInstanceAndHandPointer), and
    // InitProperties comes before the setters, since it would reset type and caption set earlier.
    ctlStyledButton* make(const QString& caption, QRect geometry) {
        auto* b = new ctlStyledButton(&host);
        b->setObjectName(QStringLiteral("cmdTest"));
        b->setGeometry(geometry);
        b->show();
        b->InitProperties();
        b->SetButtonType(3);
        b->SetColorScheme(1);
        b->SetSpecialEffect(2);
        b->SetFont(FontValue{QStringLiteral("Arial"), 8.25});
        b->SetCaption(caption);
        return b;
    }

    // Focus and cursor-driven hover need an exposed, active window. The focus then goes to the
    // line edit, so no button starts with a focus ring.
    void showHost() {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        other->setFocus();
        QApplication::processEvents();
    }

    // Moving the real cursor and then processing events lets the button handle the move before the
    // next check.
    static void pointAt(QWidget* w, QPoint local) {
        QCursor::setPos(w->mapToGlobal(local));
        QApplication::processEvents();
    }
    // (2000, 2000) lies outside the host window.
    static void pointAway() {
        QCursor::setPos(2000, 2000);
        QApplication::processEvents();
    }

    // Every probe is checked without stopping at the first mismatch, and each failure names the
    // state, the position and the image size.
    static void expectProbes(const QImage& image, const std::vector<Probe>& probes, const char* what) {
        for (const Probe& p : probes)
            EXPECT_EQ(at(image, p.x, p.y), p.colour)
                << what << " at (" << p.x << "," << p.y << ") in " << image.width() << "x" << image.height();
    }
};

} // namespace

// The two sizes are the two heights kUpRows and kDownRows hold.
TEST_F(ButtonTest, ProgramLookIsExactInEveryStateAtTwoSizes) {
    for (const QSize size : {QSize(81, 25), QSize(40, 30)}) {
        // The previous size's button is deleted so that exactly one button is tested each time
        // round.
        for (QObject* child : host.findChildren<ctlStyledButton*>())
            delete child;
        ctlStyledButton* b = make(QStringLiteral("Print"), QRect(QPoint(20, 20), size));
        showHost();
        const int W = size.width();
        const int H = size.height();

        pointAway();
        QImage image = b->grab().toImage();
        expectProbes(image, upProbes(W, H, Ring::Bevel), "up");
        EXPECT_EQ(at(image, 0, 0), kOutline) << "the drawing keeps the corner; the window shape cuts it";

        pointAt(b, QPoint(W / 2, H / 2));
        // The pointer at the centre of the button makes it show hover at once.
        ASSERT_TRUE(b->isHoverShown());
        expectProbes(b->grab().toImage(), upProbes(W, H, Ring::Hover), "hover");

        pointAway();
        // The hover ends on a later poll, so the check waits for it instead of checking once.
        ASSERT_SOON(!b->isHoverShown());
        // The default button draws the focus ring without having the focus.
        b->SetDefault(true);
        expectProbes(b->grab().toImage(), upProbes(W, H, Ring::Focus), "default button");
        b->SetDefault(false);
        b->setFocus();
        ASSERT_SOON(b->hasFocus());
        expectProbes(b->grab().toImage(), upProbes(W, H, Ring::Focus), "focused");
        b->SetShowFocusRect(false);
        expectProbes(b->grab().toImage(), upProbes(W, H, Ring::Bevel), "focused without focus look");
        b->SetShowFocusRect(true);
        other->setFocus();

        // A press without a release holds the down look while the pixels are checked.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(W / 2, H / 2));
        ASSERT_TRUE(b->isDrawnDown());
        image = b->grab().toImage();
        expectProbes(image, downProbes(W, H), "down");
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(W / 2, H / 2));
        pointAway();

        // With check-box behaviour, a true Value draws the same down look as a press.
        b->SetCheckBoxBehaviour(true);
        b->SetValue(true);
        expectProbes(b->grab().toImage(), downProbes(W, H), "checked");
        b->SetValue(false);
        b->SetCheckBoxBehaviour(false);

        b->SetEnabled(false);
        image = b->grab().toImage();
        expectProbes(image, disabledProbes(W, H), "disabled");

        // The window shape cuts the corner (0, 0) and, for style 3, the pixel above the
        // bottom-right corner, but keeps (1, 1) and (2, 0), as buttonRegion(3, ...) does.
        const QRegion shape = b->mask();
        EXPECT_FALSE(shape.contains(QPoint(0, 0)));
        EXPECT_FALSE(shape.contains(QPoint(W - 1, H - 2)));
        EXPECT_TRUE(shape.contains(QPoint(1, 1)));
        EXPECT_TRUE(shape.contains(QPoint(2, 0)));
    }
}

TEST_F(ButtonTest, CaptionModesUseTheirColoursAndPlaces) {
    // Wide strokes, so that whole pixels show each colour unblended.
    ctlStyledButton* b = make(QStringLiteral("HH"), QRect(20, 20, 120, 48));
    b->SetFont(FontValue{QStringLiteral("Arial"), 22, true});
    showHost();
    pointAway();
    // Each call takes a fresh grab and looks at the caption rectangle grown by one pixel on every
    // side.
    const auto captionColours = [b](const styledbutton::Edges& r) {
        return coloursIn(b->grab().toImage(), r.toRect().adjusted(-1, -1, 1, 1));
    };
    // Where the pixels of one exact colour lie on average around the caption.
    const auto centre = [b](Rgb colour) {
        const QImage image = b->grab().toImage();
        const QRect area = b->captionLayout().caption.toRect().adjusted(-2, -2, 3, 3);
        QPointF sum;
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (at(image, x, y) == colour) {
                    sum += QPointF(x, y);
                    ++n;
                }
        return n ? sum / n : QPointF(-100, -100);
    };
    const styledbutton::Edges up = b->captionLayout().caption;
    std::set<Rgb> c = captionColours(up);
    // make() set effect 2, so the caption shows sunken.
    EXPECT_TRUE(c.count(kBlack) && c.count(kWhite) && c.count(kEffectDark))
        << "sunken: black over a white and a grey copy";
    QPointF white = centre(kWhite), grey = centre(kEffectDark);
    // Comparing x + y puts the white copy further down and to the right than the grey one, by more
    // than one pixel in total.
    EXPECT_GT(white.x() + white.y(), grey.x() + grey.y() + 1) << "white below right, grey above left";
    const QPointF text = centre(kBlack);

    // The press at (5, 5) is inside the button but away from the caption, and the colours are read
    // from the pressed rectangle.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    c = captionColours(b->captionLayout().pressed);
    EXPECT_TRUE(c.count(kBlack) && c.count(kWhite) && c.count(kEffectDark));
    const QPointF pressed = centre(kBlack);
    EXPECT_NEAR(pressed.x() - text.x(), 1.0, 0.01) << "the pressed caption moves by (+1, +1)";
    EXPECT_NEAR(pressed.y() - text.y(), 1.0, 0.01);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));

    // Effect 1 reverses the offsets of the two copies.
    b->SetSpecialEffect(1);
    white = centre(kWhite);
    grey = centre(kEffectDark);
    EXPECT_LT(white.x() + white.y() + 1, grey.x() + grey.y()) << "raised: white above left";
    b->SetSpecialEffect(3);
    c = captionColours(up);
    EXPECT_FALSE(c.count(kWhite)) << "drop shadow only";
    EXPECT_TRUE(c.count(kEffectDark));
    b->SetSpecialEffect(0);
    c = captionColours(up);
    EXPECT_FALSE(c.count(kWhite) || c.count(kEffectDark)) << "no relief";

    b->SetSpecialEffect(2);
    b->SetEnabled(false);
    c = captionColours(up);
    // The disabled caption colour is the base 240 shifted by -104: red and green become 136, and
    // blue 240 - 104 * 240 / 192 = 110.
    EXPECT_TRUE(c.count(Rgb{136, 136, 110})) << "disabled caption in base shifted by -104";
    EXPECT_FALSE(c.count(kBlack) || c.count(kWhite)) << "no relief on the disabled caption";
}

TEST_F(ButtonTest, DisableRefreshHoldsTheDrawingAndAmbientColoursRedraw) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 81, 25));
    showHost();
    pointAway();
    // The pixel at (3, 3) is the first gradient row of the up look; the disabled face there is
    // 216, 216, 210.
    const Rgb up{237, 237, 237};
    const Rgb disabled{216, 216, 210};
    EXPECT_EQ(at(b->grab().toImage(), 3, 3), up);
    b->DisableRefresh();
    b->SetEnabled(false);
    b->SetCaption(QStringLiteral("Cancel"));
    EXPECT_EQ(at(b->grab().toImage(), 3, 3), up) << "nothing drawn until Refresh";
    // Refresh draws everything held back at once, so the disabled face appears.
    b->Refresh();
    EXPECT_EQ(at(b->grab().toImage(), 3, 3), disabled);
    b->DisableRefresh();
    b->hide();
    b->show(); // the next show allows drawing again
    b->SetEnabled(true);
    // After the new show, SetEnabled draws at once without a Refresh.
    EXPECT_EQ(at(b->grab().toImage(), 3, 3), up);

    // The container's colours change: scheme 1 follows, scheme 2 keeps its own.
    QPalette darker = classicPalette();
    darker.setColor(QPalette::Button, QColor(100, 100, 100));
    // Scheme 1 takes its base from the container's Button colour, so a darker palette redraws the
    // button.
    host.setPalette(darker);
    EXPECT_EQ(at(b->grab().toImage(), 3, 3), (Rgb{145, 145, 124}))
        << "base 148,148,125; row 3 steps -3 (blue -375 / 192)";
    b->SetColorScheme(2);
    b->SetBackColor(rgb(192, 192, 192));
    const Rgb own = at(b->grab().toImage(), 3, 3);
    host.setPalette(classicPalette());
    // Scheme 2 uses the button's own BackColor, so restoring the palette leaves the pixel as it
    // was.
    EXPECT_EQ(at(b->grab().toImage(), 3, 3), own);
}

TEST_F(ButtonTest, SoftBevelHalvesEveryShift) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 97, 25));
    b->SetSoftBevel(true);
    showHost();
    pointAway();
    const QImage image = b->grab().toImage();
    // Blue follows the proportional rule too: 216 - 10 * 216 / 192 = 204.75, truncated to 205.
    EXPECT_EQ(at(image, 3, 21), (Rgb{206, 206, 205})) << "step -21 becomes -10 from a base of 216";
    // For blue, 216 - 24 * 216 / 192 = 189.
    EXPECT_EQ(at(image, 5, 23), (Rgb{192, 192, 189})) << "bevel -48 becomes -24";
}

TEST_F(ButtonTest, DrawsAtDevicePixelsOnADoubleDensityScreen) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 81, 25));
    showHost();
    pointAway();
    const QImage one = b->snapshot(1.0);
    const QImage two = b->snapshot(2.0);
    // At a device ratio of 2.0, the 81 x 25 button gives a 162 x 50 image.
    ASSERT_EQ(two.size(), QSize(162, 50));
    // Every 1-pixel line and gradient row covers exactly 2 x 2 device pixels, no blending between.
    for (const QPoint p : {QPoint(0, 5), QPoint(1, 1), QPoint(5, 1), QPoint(5, 2), QPoint(3, 10), QPoint(3, 11),
                           QPoint(1, 5), QPoint(2, 5), QPoint(79, 23)}) {
        // The 1.0 snapshot supplies the colour that every pixel of the 2 x 2 block at (2x, 2y)
        // must match.
        const Rgb expected = at(one, p.x(), p.y());
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(at(two, 2 * p.x() + dx, 2 * p.y() + dy), expected) << p.x() << "," << p.y();
    }
}

TEST_F(ButtonTest, MouseClicksDragsAndTheRightButton) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 81, 25));
    showHost();
    QSignalSpy clicks(b, &ctlStyledButton::Click);
    // Each entry records 'D' or 'U' with the button code: 1 for left, 2 for right.
    std::vector<std::pair<char, short>> events;
    QObject::connect(b, &ctlStyledButton::MouseDown, b,
                     [&](short& button, short&, float&, float&) { events.emplace_back('D', button); });
    QObject::connect(b, &ctlStyledButton::MouseUp, b,
                     [&](short& button, short&, float&, float&) { events.emplace_back('U', button); });
    const QPoint inside(40, 12);

    QTest::mouseClick(b, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(b->isDrawnDown());

    // The right button raises its events but shows nothing and clicks nothing.
    events.clear();
    QTest::mousePress(b, Qt::RightButton, {}, inside);
    EXPECT_FALSE(b->isDrawnDown());
    QTest::mouseRelease(b, Qt::RightButton, {}, inside);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(events, (std::vector<std::pair<char, short>>{{'D', 2}, {'U', 2}}));

    // Held and dragged out: up; back in: down; released outside: no click.
    QTest::mousePress(b, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(b->isDrawnDown());
    // (-15, 12) lies left of the button and (120, 40) beyond its 81 x 25 bounds.
    QTest::mouseMove(b, QPoint(-15, 12));
    EXPECT_FALSE(b->isDrawnDown());
    QTest::mouseMove(b, inside);
    EXPECT_TRUE(b->isDrawnDown());
    QTest::mouseMove(b, QPoint(120, 40));
    EXPECT_FALSE(b->isDrawnDown());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(120, 40));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(b->isDrawnDown());

    // A double click is two clicks; its second press is drawn down.
    events.clear();
    QTest::mouseClick(b, Qt::LeftButton, {}, inside);
    // The click brings the count to 2 and the explicit release to 3. The double-click event is
    // handled as a press, giving a MouseDown and the down look with no Up until that release.
    QTest::mouseDClick(b, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(b->isDrawnDown());
    QTest::mouseRelease(b, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(events, (std::vector<std::pair<char, short>>{{'D', 1}, {'U', 1}, {'D', 1}, {'U', 1}}));

    // Disabled: no click.
    b->SetEnabled(false);
    // A disabled button takes no click.
    QTest::mouseClick(b, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks.count(), 3);
}

TEST_F(ButtonTest, CheckBoxBehaviourTogglesAndStaysDown) {
    ctlStyledButton* b = make(QStringLiteral("Bold"), QRect(20, 20, 81, 25));
    b->SetCheckBoxBehaviour(true);
    showHost();
    QSignalSpy changed(b, &ctlStyledButton::PropertyChanged);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_TRUE(b->Value());
    EXPECT_TRUE(b->isDrawnDown()) << "a true Value keeps the pressed look";
    // QSignalSpy holds one argument list per emission, so this matches an emission carrying only
    // "Value".
    EXPECT_TRUE(changed.contains(QVariantList{QStringLiteral("Value")}));
    // A second click toggles Value back to false and drops the down look.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_FALSE(b->Value());
    EXPECT_FALSE(b->isDrawnDown());
}

TEST_F(ButtonTest, HoverStartsOnEntryAndEndsWithinAPollWhereverThePointerGoes) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 81, 25));
    ctlStyledButton* second = make(QStringLiteral("Cancel"), QRect(120, 20, 81, 25));
    showHost();
    pointAway();
    // The hover poll is the button's child timer named "OverTimer".
    auto* poll = b->findChild<QTimer*>(QStringLiteral("OverTimer"));
    ASSERT_NE(poll, nullptr);
    QSignalSpy over(b, &ctlStyledButton::MouseOver);
    QSignalSpy out(b, &ctlStyledButton::MouseOut);
    EXPECT_FALSE(poll->isActive()) << "no poll while the pointer is outside every button";

    pointAt(b, QPoint(10, 10));
    pointAt(b, QPoint(30, 12));
    pointAt(b, QPoint(50, 14));
    // Three moves inside raise MouseOver only once, and the poll runs while the pointer is over
    // the button.
    EXPECT_EQ(over.count(), 1);
    EXPECT_TRUE(poll->isActive());

    // Straight onto the neighbour, then far away in one jump.
    pointAt(second, QPoint(40, 12));
    // The poll sees that the pointer has left, raises MouseOut and stops, even though the pointer
    // went straight onto another button.
    ASSERT_SOON(out.count() == 1);
    EXPECT_FALSE(poll->isActive());
    EXPECT_FALSE(b->isHoverShown());
    pointAway();
    // The neighbour's own poll must stop too once the pointer has gone.
    ASSERT_SOON(!second->findChild<QTimer*>(QStringLiteral("OverTimer"))->isActive());

    pointAt(b, QPoint(40, 12));
    EXPECT_EQ(over.count(), 2);
    QCursor::setPos(3000, 3000); // leaves faster than any move event reaches the button
    // The poll catches the leave without any move event.
    ASSERT_SOON(out.count() == 2);
    EXPECT_FALSE(poll->isActive());

    // Another window opened over the button under a resting pointer.
    pointAt(b, QPoint(40, 12));
    EXPECT_EQ(over.count(), 3);
    // A separate top-level window raised over the resting pointer ends the hover through the poll.
    // Covering the button does not start a new MouseOver.
    QWidget cover;
    cover.setGeometry(QRect(b->mapToGlobal(QPoint(0, 0)) - QPoint(10, 10), QSize(150, 60)));
    cover.show();
    cover.raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    ASSERT_SOON(out.count() == 3);
    EXPECT_FALSE(poll->isActive());
    EXPECT_EQ(over.count(), 3);
}

TEST_F(ButtonTest, WhereThePointerIsOnlyKnownInsideOurWindowsTheLeaveEventEndsTheHover) {
    // The pointer goes out of the window to another program's: a leave event arrives, but the
    // cursor position stays where it was last seen, over the button (as on Wayland).
    const struct {
        // end selects how a hover ends: on the leave event, or only when the poll finds the
        // pointer gone.
        ctlStyledButton::HoverEnd end;
        int outAfterLeave;
    } cases[] = {{ctlStyledButton::HoverEnd::LeaveEvent, 1}, {ctlStyledButton::HoverEnd::Poll, 0}};
    for (const auto& c : cases) {
        ctlStyledButton* b = make(QStringLiteral("Print"), QRect(20, 20, 81, 25));
        b->setHoverEnd(c.end);
        showHost();
        QSignalSpy over(b, &ctlStyledButton::MouseOver);
        QSignalSpy out(b, &ctlStyledButton::MouseOut);
        pointAt(b, QPoint(40, 12));
        // A move event inside the button makes it show hover before the leave is sent.
        QTest::mouseMove(b, QPoint(41, 12));
        ASSERT_TRUE(b->isHoverShown());
        QEvent leave(QEvent::Leave);
        // A synthetic leave arrives without any cursor move.
        QApplication::sendEvent(b, &leave);
        QTest::qWait(30); // ten poll intervals: a poll would still find the pointer over the button
        EXPECT_EQ(out.count(), c.outAfterLeave);
        // Only the Poll case still shows hover after the leave.
        EXPECT_EQ(b->isHoverShown(), c.outAfterLeave == 0);
        if (c.outAfterLeave == 1) {
            EXPECT_FALSE(b->findChild<QTimer*>(QStringLiteral("OverTimer"))->isActive()) << "no poll at all";
            const QImage plain = b->snapshot(1.0);
            EXPECT_NE(at(plain, 1, 2), (Rgb{255, 178, 49})) << "no orange hover ring";
        }
        EXPECT_EQ(over.count(), 1);
        pointAway();
        // Pointing away ends the hover in both modes, and the LeaveEvent case raises no second
        // MouseOut.
        ASSERT_SOON(!b->findChild<QTimer*>(QStringLiteral("OverTimer"))->isActive());
        EXPECT_EQ(out.count(), 1) << "exactly one MouseOut in all";
        // Deleting the button keeps the next case's button from sharing the same place with it.
        delete b;
    }
    // The platform the tests run on chooses the Poll mode.
    EXPECT_EQ(ctlStyledButton::platformHoverEnd(), ctlStyledButton::HoverEnd::Poll) << "X11 and offscreen poll";
}

// A left-button drag clears the hover look on release. The hover returns with the next move,
// without a second MouseOver, and MouseOut comes only when the pointer leaves.
TEST_F(ButtonTest, DragWithTheLeftButtonEndsTheHoverLookWithoutASecondMouseOver) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 81, 25));
    showHost();
    QSignalSpy over(b, &ctlStyledButton::MouseOver);
    QSignalSpy out(b, &ctlStyledButton::MouseOut);
    pointAt(b, QPoint(40, 12));
    ASSERT_TRUE(b->isHoverShown());
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(40, 12));
    QTest::mouseMove(b, QPoint(42, 12));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(42, 12));
    EXPECT_FALSE(b->isHoverShown()) << "no hover ring until the pointer moves again";
    pointAt(b, QPoint(44, 12));
    EXPECT_TRUE(b->isHoverShown());
    EXPECT_EQ(over.count(), 1);
    EXPECT_EQ(out.count(), 0);
    pointAway();
    ASSERT_SOON(out.count() == 1);
}

TEST_F(ButtonTest, KeyboardSpaceArrowsAndAccessKeys) {
    // The "&&Save &As" caption gives the access key "a"; "A&&B" gives none.
    ctlStyledButton* first = make(QStringLiteral("&&Save &As"), QRect(10, 20, 81, 25));
    ctlStyledButton* middle = make(QStringLiteral("Okay"), QRect(100, 20, 81, 25));
    ctlStyledButton* last = make(QStringLiteral("A&&B"), QRect(190, 20, 81, 25));
    // The arrow keys move the focus along this tab order.
    QWidget::setTabOrder(first, middle);
    QWidget::setTabOrder(middle, last);
    showHost();
    QSignalSpy clicks(middle, &ctlStyledButton::Click);
    middle->setFocus();
    ASSERT_SOON(middle->hasFocus());

    // A Space press draws the button down, and its release clicks.
    QTest::keyPress(middle, Qt::Key_Space);
    EXPECT_TRUE(middle->isDrawnDown());
    QTest::keyRelease(middle, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(middle->isDrawnDown());
    QTest::keyRelease(middle, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1) << "a key-up of space without its key-down";
    // A key-down of another key does not arm a later Space release.
    QTest::keyPress(middle, Qt::Key_A);
    QTest::keyRelease(middle, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);

    std::vector<short> codes;
    // KeyDown passes the key code by reference. Only the middle button is connected, so the codes
    // 39 and 37 come from Right and Left on it; the Up on the last button is not recorded.
    QObject::connect(middle, &ctlStyledButton::KeyDown, middle, [&](short& code, short&) { codes.push_back(code); });
    QTest::keyClick(middle, Qt::Key_Right);
    EXPECT_TRUE(last->hasFocus());
    QTest::keyClick(last, Qt::Key_Up);
    EXPECT_TRUE(middle->hasFocus());
    QTest::keyClick(middle, Qt::Key_Left);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(codes, (std::vector<short>{39, 37}));

    EXPECT_EQ(first->accessKey(), QChar(u'a'));
    EXPECT_TRUE(last->accessKey().isNull());
    QSignalSpy firstClicks(first, &ctlStyledButton::Click);
    other->setFocus();
    // Alt+A from the line edit clicks the button whose access key is "a", while the middle
    // button's count stays at 1.
    QTest::keyClick(other, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(firstClicks.count(), 1);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonTest, AKeyHandlerCanSwallowTheSpaceKey) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 81, 25));
    showHost();
    // Setting the code to 0 in a KeyDown handler swallows the Space: no down look and no click.
    QObject::connect(b, &ctlStyledButton::KeyDown, b, [](short& code, short&) { code = 0; });
    QSignalSpy clicks(b, &ctlStyledButton::Click);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(b->isDrawnDown());
}

TEST_F(ButtonTest, AssistiveTechnologySeesAPushButton) {
    ctlStyledButton* b = make(QStringLiteral("Save &As"), QRect(20, 20, 81, 25));
    showHost();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    // The accessible name is the plain caption with the mark removed, and the mark also gives a
    // non-empty accelerator.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Save As"));
    EXPECT_FALSE(a->text(QAccessible::Accelerator).isEmpty());
    EXPECT_FALSE(a->state().pressed);
    EXPECT_FALSE(a->state().checkable);

    QSignalSpy clicks(b, &ctlStyledButton::Click);
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press action clicks just as the mouse does.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);

    b->SetCheckBoxBehaviour(true);
    b->SetValue(true);
    // The state flags follow CheckBoxBehaviour, Value, Default, focus and Enabled.
    EXPECT_TRUE(a->state().checkable);
    EXPECT_TRUE(a->state().checked);
    b->SetDefault(true);
    EXPECT_TRUE(a->state().defaultButton);
    b->setFocus();
    ASSERT_SOON(a->state().focused);
    b->SetEnabled(false);
    EXPECT_TRUE(a->state().disabled);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1) << "a disabled button is not pressed";
}

TEST_F(ButtonTest, PersistedPropertiesRoundTripInTheirOrder) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 97, 25));
    EXPECT_EQ(b->Caption(), QStringLiteral("Okay"));
    b->SetBackColor(0xE3DFE0u);
    b->SetBackOver(0xE3DFE0u);
    b->SetForeColor(0);
    b->SetForeOver(0);
    b->SetShowFocusRect(true);
    b->SetCheckBoxBehaviour(true);
    b->SetValue(true);
    b->SetPicturePosition(3);
    PropertyBag bag;
    b->WriteProperties(bag);
    // The keys are the short stored names, written in a fixed order.
    EXPECT_EQ(bag.names(), (QStringList{"BTYPE", "TX", "FONT", "BCOL", "FCOL", "PICPOS", "FX", "CHECK", "VALUE"}))
        << "BCOLO and FCOLO equal the colours read before them; MCOL, UMCOL, FOCUSR are at their defaults";

    ctlStyledButton copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.ButtonType(), 3);
    EXPECT_EQ(copy.Caption(), QStringLiteral("Okay"));
    EXPECT_EQ(copy.Font(), (FontValue{QStringLiteral("Arial"), 8.25}));
    EXPECT_EQ(copy.BackOver(), 0xE3DFE0u);
    EXPECT_EQ(copy.ForeOver(), 0u);
    EXPECT_EQ(copy.SpecialEffect(), 2);
    EXPECT_EQ(copy.PicturePosition(), 3);
    EXPECT_TRUE(copy.Value());
    // copy is never sized or shown, so the down look is only required when it has a height.
    EXPECT_TRUE(copy.isDrawnDown() || copy.height() == 0);

    // The forms store lower-case keys; damaged values read as defaults.
    PropertyBag stored;
    // Text values that read as numbers ("3", "2", "0") are taken. "green" and a plain 12 as a font
    // cannot be read, so they fall back to defaults.
    stored.writeVariant(QStringLiteral("btype"), QStringLiteral("3"), QVariant());
    stored.writeVariant(QStringLiteral("tx"), QStringLiteral("&Print"), QVariant());
    stored.writeVariant(QStringLiteral("bcol"), QStringLiteral("green"), QVariant());
    stored.writeVariant(QStringLiteral("fx"), QStringLiteral("2"), QVariant());
    stored.writeVariant(QStringLiteral("font"), 12, QVariant());
    stored.writeVariant(QStringLiteral("enab"), QStringLiteral("0"), QVariant());
    ctlStyledButton loaded;
    QSignalSpy changed(&loaded, &ctlStyledButton::PropertyChanged);
    loaded.ReadProperties(stored);
    EXPECT_EQ(loaded.ButtonType(), 3);
    EXPECT_EQ(loaded.Caption(), QStringLiteral("&Print"));
    EXPECT_EQ(loaded.accessKey(), QChar(u'p'));
    EXPECT_EQ(loaded.BackColor(), colours::systemColour(colours::kButtonFace));
    // BCOLO is missing, so BackOver takes the BackColor just read.
    EXPECT_EQ(loaded.BackOver(), loaded.BackColor());
    EXPECT_EQ(loaded.Font(), FontValue{});
    EXPECT_FALSE(loaded.Enabled());
    EXPECT_FALSE(loaded.isEnabled());
    EXPECT_EQ(changed.count(), 0) << "reading is no change";

    loaded.SetSpecialEffect(1);
    // Setting a property after reading raises one PropertyChanged, carrying its name.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("SpecialEffect"));
}

TEST_F(ButtonTest, NewInstanceAndHandPointer) {
    auto* b = new ctlStyledButton(&host);
    b->setObjectName(QStringLiteral("cmdFitBest"));
    b->InitProperties();
    // InitProperties takes the caption from the object name and sets type 2 with the colours
    // listed here.
    EXPECT_EQ(b->Caption(), QStringLiteral("cmdFitBest"));
    EXPECT_EQ(b->ButtonType(), 2);
    EXPECT_EQ(b->BackColor(), rgb(192, 192, 192)) << "the computed face colour, not the system colour";
    EXPECT_EQ(b->BackOver(), b->BackColor());
    EXPECT_EQ(b->ForeColor(), 0u);
    EXPECT_EQ(b->MaskColor(), 0xC0C0C0u);
    EXPECT_TRUE(b->UseMaskColor());
    EXPECT_EQ(b->Version(), QStringLiteral("2.0.6"));

    b->SetHandPointer(true);
    // HandPointer sets pointer 99 with an icon, giving a bitmap cursor, and the setting survives a
    // write and a read.
    EXPECT_EQ(b->MousePointer(), 99);
    ASSERT_TRUE(b->MouseIcon());
    EXPECT_EQ(b->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(b->cursor().pixmap().isNull());
    PropertyBag bag;
    b->WriteProperties(bag);
    ctlStyledButton copy;
    copy.ReadProperties(bag);
    EXPECT_TRUE(copy.HandPointer());
    EXPECT_EQ(copy.MousePointer(), 99);
    EXPECT_EQ(copy.cursor().shape(), Qt::BitmapCursor);

    b->SetHandPointer(false);
    // Turning it off gives pointer 1, no icon and the arrow cursor; pointer 3 gives the I-beam.
    EXPECT_EQ(b->MousePointer(), 1);
    EXPECT_FALSE(b->MouseIcon());
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    b->SetMousePointer(3);
    EXPECT_EQ(b->cursor().shape(), Qt::IBeamCursor);
    b->SetMousePointer(99);
    b->SetMouseIcon(solid(QSize(16, 16), Qt::red));
    EXPECT_EQ(b->cursor().shape(), Qt::BitmapCursor);
    b->SetMouseIcon(std::make_shared<BrokenPicture>());
    // The failing icon is ignored, so the earlier red 16 x 16 icon stays as the cursor.
    EXPECT_EQ(b->cursor().shape(), Qt::BitmapCursor) << "a mouse icon that fails is ignored";
    EXPECT_EQ(b->cursor().pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));
}

TEST_F(ButtonTest, BadInputLeavesAUsableButton) {
    ctlStyledButton* b = make(QStringLiteral("Okay"), QRect(20, 20, 81, 25));
    showHost();
    QSignalSpy clicks(b, &ctlStyledButton::Click);
    // Tiny and empty sizes, drawn in every style from 1 to 14, must not throw.
    for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(2, 2), QSize(3, 0), QSize(0, 5), QSize(4, 3)}) {
        b->resize(size);
        for (int style = 1; style <= 14; ++style) {
            b->SetButtonType(style);
            (void)b->snapshot(1.0);
            (void)b->grab();
        }
    }
    b->SetButtonType(3);
    b->resize(81, 25);
    const QString longCaption = QStringLiteral("A caption far longer than any button can show ").repeated(40);
    // Each caption must leave the outline at (0, 5) and the first gradient row at (3, 3)
    // untouched.
    for (const QString& caption : {QString(), QStringLiteral("&"), QStringLiteral("   "), longCaption,
                                   QStringLiteral("Unbreakablewordthatiswiderthanthebutton")}) {
        b->SetCaption(caption);
        const QImage image = b->grab().toImage();
        EXPECT_EQ(at(image, 0, 5), kOutline);
        EXPECT_EQ(at(image, 3, 3), (Rgb{237, 237, 237})) << "the caption stays inside the ring";
    }
    // The last caption in the loop has no mark, so there is no access key.
    EXPECT_TRUE(b->accessKey().isNull());
    b->SetCaption(QStringLiteral("&"));
    // A lone "&" gives an empty accessible name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), QString());

    b->SetFont(FontValue{QStringLiteral("No Such Font Anywhere"), 8.25});
    b->SetCaption(QStringLiteral("Okay"));
    // An unknown font or a negative size still measures a caption taller than 5 pixels.
    EXPECT_GT(b->captionLayout().caption.height(), 5);
    b->SetFont(FontValue{QStringLiteral("Arial"), -3});
    EXPECT_GT(b->captionLayout().caption.height(), 5);

    b->SetPictureNormal(std::make_shared<BrokenPicture>());
    b->SetPictureOver(std::make_shared<BrokenPicture>());
    (void)b->grab();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 12));
    // Failing pictures are drawn without throwing, and the button still clicks.
    EXPECT_EQ(clicks.count(), 1);
    // Out-of-range values for type, scheme, position and effect still leave a button that draws
    // and clicks.
    b->SetButtonType(-7);
    b->SetColorScheme(1000);
    b->SetPicturePosition(-1);
    b->SetSpecialEffect(-5);
    (void)b->grab();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ButtonTest, PicturesAreMaskedPlacedAndGreyed) {
    ctlStyledButton* b = make(QString(), QRect(20, 20, 81, 25));
    b->SetSpecialEffect(0);
    // A red 12 x 12 picture with a border in the mask colour.
    b->SetPictureNormal(solid(QSize(12, 12), QColor(255, 0, 0), QColor(0xC0, 0xC0, 0xC0)));
    showHost();
    pointAway();
    const QPoint p = b->captionLayout().picture;
    // Both offsets are truncated: (81 - 12) / 2 = 34.5 gives 34, and (25 - 12) / 2 = 6.5 gives 6.
    EXPECT_EQ(p, QPoint(34, 6)) << "no caption: centred";
    QImage image = b->grab().toImage();
    EXPECT_EQ(at(image, p.x() + 5, p.y() + 5), (Rgb{255, 0, 0}));
    // The border pixel in the mask colour matches the face pixel just left of the picture.
    EXPECT_EQ(at(image, p.x(), p.y() + 5), at(image, p.x() - 1, p.y() + 5)) << "mask colour pixels keep the face";

    b->SetUseGreyscale(true);
    image = b->grab().toImage();
    // The red 255 becomes greyOf(255, 0, 0) = 76 on every channel.
    EXPECT_EQ(at(image, p.x() + 5, p.y() + 5), (Rgb{76, 76, 76})) << "red 255: round(76.5) = 76";
    // (70, 3) is inside the button but away from the picture.
    pointAt(b, QPoint(70, 3));
    image = b->grab().toImage();
    EXPECT_EQ(at(image, p.x() + 5, p.y() + 5), (Rgb{255, 0, 0})) << "own colours under the pointer";
    // A PictureOver replaces the normal picture while the pointer is over the button.
    b->SetPictureOver(solid(QSize(12, 12), QColor(0, 0, 255)));
    image = b->grab().toImage();
    EXPECT_EQ(at(image, p.x() + 5, p.y() + 5), (Rgb{0, 0, 255}));
    pointAway();
    ASSERT_SOON(!b->isHoverShown());

    b->SetUseMaskColor(false);
    image = b->grab().toImage();
    // With the mask off, the border shows its own 192 grey.
    EXPECT_EQ(at(image, p.x(), p.y() + 5), (Rgb{192, 192, 192}));
    b->SetUseMaskColor(true);

    b->SetEnabled(false);
    image = b->grab().toImage();
    // The disabled picture is grey and drawn one pixel down and to the right, so its centre is
    // sampled at +6 rather than +5.
    EXPECT_EQ(at(image, p.x() + 6, p.y() + 6), (Rgb{76, 76, 76})) << "disabled: grey, one pixel down and right";
    b->SetEnabled(true);

    b->SetCaption(QStringLiteral("Print"));
    // Greyscale is still on and the pointer is away, so each picture that is not behind the
    // caption shows 76 grey and must not overlap the caption.
    for (int position = 0; position <= 4; ++position) {
        b->SetPicturePosition(position);
        const styledbutton::CaptionLayout l = b->captionLayout();
        image = b->grab().toImage();
        const QRect picture(l.picture, QSize(12, 12));
        // At position 4 the picture is centred behind the caption, so the pixel and overlap checks
        // are skipped.
        if (position == 4) {
            EXPECT_EQ(l.picture, QPoint(34, 6)) << "behind the caption, centred";
            continue;
        }
        EXPECT_EQ(at(image, l.picture.x() + 6, l.picture.y() + 6), (Rgb{76, 76, 76})) << "position " << position;
        EXPECT_FALSE(picture.intersects(l.caption.toRect())) << "position " << position;
    }
}
