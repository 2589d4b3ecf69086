// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/ctlWindowFrame.h"

#include "common/PropertyBag.h"
#include "common/PropertyTable.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using frame::BoxKind;

namespace {

/// A window framed as the settings dialog is: no maximise, no minimise, 46 pixels kept at the right.
struct FramedWindow {
    // Declared before wfm and constructed first, so the frame can be given the window as its
    // parent.
    QWidget window;
    ctlWindowFrame* wfm;
    explicit FramedWindow(const QString& title = QStringLiteral("Settings")) {
        window.setWindowTitle(title);
        window.resize(449, 167);
        // The frame is a child of the window, so the window deletes it; wfm is only a pointer into
        // that ownership.
        wfm = new ctlWindowFrame(&window);
        PropertyBag bag;
        bag.writeVariant(QStringLiteral("picturerightwidth"), 46, QVariant());
        bag.writeVariant(QStringLiteral("allowmaximize"), false, QVariant());
        bag.writeVariant(QStringLiteral("allowminimize"), false, QVariant());
        bag.writeVariant(QStringLiteral("captionfont"),
                         QVariant::fromValue(FontValue{QStringLiteral("Trebuchet MS"), 9, true, true}), QVariant());
        // 8388608 is 0x00800000, which reads as navy (0, 0, 128) through the same byte order as
        // classicPalette, the colour the caption test counts.
        bag.writeVariant(QStringLiteral("captioncolor"), 8388608, QVariant());
        bag.writeVariant(QStringLiteral("traytip"), QStringLiteral(" Settings "), QVariant());
        // The settings only take effect when read from the bag, so every FramedWindow starts with
        // the close box alone and 46 pixels kept at the right.
        wfm->ReadProperties(bag);
    }
};

// QRect's right() and bottom() are inclusive, so every pixel of the area is visited; an empty rect
// has right() below left() and counts 0.
int countPixels(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

TEST(WindowFrame, DocksAlongTheTopWithOnlyTheAllowedBoxesAndClosesTheWindow) {
    FramedWindow f;
    f.window.show();
    EXPECT_TRUE(f.window.windowFlags() & Qt::FramelessWindowHint);
    // The bar is 22 pixels high, spans the whole window width and sits at its top left.
    EXPECT_EQ(f.wfm->geometry(), QRect(0, 0, 449, 22));
    EXPECT_TRUE(f.wfm->box(BoxKind::Close)->isVisible());
    EXPECT_FALSE(f.wfm->box(BoxKind::Maximize)->isVisible());
    EXPECT_FALSE(f.wfm->box(BoxKind::Minimize)->isVisible());

    f.window.resize(300, 120);
    EXPECT_EQ(f.wfm->width(), 300) << "the bar follows the window's width";
    // The bottom border is 4 pixels high and sits on the window's last rows: 120 - 4 = 116.
    EXPECT_EQ(f.wfm->places().bottomBorder, QRect(0, 116, 300, 4));

    // The close box closes its window rather than only hiding itself.
    QTest::mouseClick(f.wfm->box(BoxKind::Close), Qt::LeftButton);
    EXPECT_FALSE(f.window.isVisible());
}

TEST(WindowFrame, KeyboardClosesWithAltF4AndEscapeOnlyWhereTheOwnerHasACancel) {
    FramedWindow f;
    f.window.show();
    QApplication::setActiveWindow(&f.window);
    QTest::keyClick(&f.window, Qt::Key_Escape);
    // Without a cancel action the frame leaves Escape alone, and the window stays open.
    EXPECT_TRUE(f.window.isVisible()) << "no cancel: Escape is the window's own business";

    int cancels = 0;
    f.wfm->setCancelAction([&] {
        ++cancels;
        f.window.close();
    });
    // With a cancel action set, Escape runs it exactly once, and here the action closes the
    // window.
    QTest::keyClick(&f.window, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(f.window.isVisible());

    // The window is shown and made active again so the key events reach it after the close.
    f.window.show();
    QApplication::setActiveWindow(&f.window);
    QTest::keyClick(&f.window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(f.window.isVisible());
    // Alt+F4 closes the window directly; the count staying at 1 proves it does not go through the
    // cancel action.
    EXPECT_EQ(cancels, 1);
}

TEST(WindowFrame, DraggingTheBarMovesTheWindow) {
    FramedWindow f;
    f.window.move(100, 100);
    f.window.show();
    const QPoint start = f.window.pos();
    // Where the window system offers its own move it takes over; the offscreen test platform does
    // not, so the frame moves the window itself.
    const QPoint grab(60, 10);
    // The press is at (60, 10), inside the bar and away from the boxes; local and global positions
    // move by the same (35, 20), so the expected window move is that delta.
    QMouseEvent press(QEvent::MouseButtonPress, grab, f.wfm->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f.wfm, &press);
    const QPoint to = grab + QPoint(35, 20);
    // No button changes, but the left button is still held, which is what makes this a drag.
    QMouseEvent move(QEvent::MouseMove, to, f.wfm->mapToGlobal(grab) + QPoint(35, 20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(f.wfm, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, f.wfm->mapToGlobal(grab) + QPoint(35, 20), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.wfm, &release);
    // The window moves by exactly the drag distance, neither more nor less.
    EXPECT_EQ(f.window.pos(), start + QPoint(35, 20));
}

TEST(WindowFrame, CaptionInItsColourClippedBeforeTheBoxesAndBordersAroundTheWindow) {
    const QColor navy(0, 0, 128);
    // The cases are an ordinary title, one far wider than the bar to test clipping, an empty title
    // that must draw nothing, and a lone ampersand that must still show as a glyph.
    const QString captions[] = {QStringLiteral("Settings"), QString(600, QLatin1Char('W')), QString(),
                                QStringLiteral("&")};
    for (const QString& caption : captions) {
        FramedWindow f(caption);
        f.window.show();
        const QImage image = f.window.grab().toImage();
        const frame::WindowFramePlaces& p = f.wfm->places();
        const int inCaption = countPixels(image, p.caption, navy);
        if (caption.isEmpty())
            EXPECT_EQ(inCaption, 0);
        else
            EXPECT_GT(inCaption, 3) << caption.left(10).toStdString();
        // Nothing of the caption between its room and the close box.
        const QRect gap(p.caption.right() + 1, 0, p.closeBox.left() - p.caption.right() - 1, 21);
        EXPECT_EQ(countPixels(image, gap, navy), 0) << caption.left(10).toStdString();
        // Borders down both sides and along the bottom, over the window's own background.
        const QColor border = image.pixelColor(p.leftBorder.center());
        EXPECT_NE(border, image.pixelColor(100, 100));
        EXPECT_EQ(image.pixelColor(p.rightBorder.center()), border);
        EXPECT_EQ(image.pixelColor(p.bottomBorder.center()), border);
    }
}

TEST(WindowFrame, BoxesAreDrawnOnWholeDevicePixelsAtEveryScale) {
    // A sharp picture has no blended colours: every pixel is the face, the outline or the glyph.
    for (const qreal dpr : {1.0, 2.0}) {
        for (const BoxKind kind : {BoxKind::Close, BoxKind::Maximize, BoxKind::Minimize}) {
            for (const frame::BoxLook look : {frame::BoxLook{}, frame::BoxLook{true, false, true, false},
                                              frame::BoxLook{false, false, true, true}}) {
                const QImage image = frame::renderFrameBox(kind, look, frame::frameBoxSize(22), dpr);
                // The image is the logical box size multiplied by the device pixel ratio, and it
                // carries that ratio so it paints at the logical size.
                ASSERT_EQ(image.size(), frame::frameBoxSize(22) * dpr);
                EXPECT_DOUBLE_EQ(image.devicePixelRatio(), dpr);
                QSet<QRgb> colours;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        colours.insert(image.pixel(x, y));
                // Exactly three colours are required: more would mean antialiased edges, fewer
                // would mean the glyph is missing.
                EXPECT_LE(colours.size(), 3) << "dpr " << dpr << " kind " << int(kind);
                EXPECT_GE(colours.size(), 3) << "a glyph is drawn";
            }
        }
    }
    // An empty or negative size gives a null image rather than a failure.
    EXPECT_TRUE(frame::renderFrameBox(BoxKind::Close, {}, QSize(0, -4), 2).isNull());
}

TEST(WindowFrame, AccessibleAsATitleBarWithAPressableCloseBox) {
    FramedWindow f;
    f.window.show();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(f.wfm);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::TitleBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Settings"));
    f.window.setWindowTitle(QStringLiteral("Print"));
    // The accessible name follows the window title as it changes, not only the title at the time
    // of the query.
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Print"));

    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(f.wfm->box(BoxKind::Close));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->role(), QAccessible::Button);
    EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Close"));
    ASSERT_NE(close->actionInterface(), nullptr);
    EXPECT_TRUE(close->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy clicked(f.wfm->box(BoxKind::Close), &QAbstractButton::clicked);
    close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // clicked may be emitted during doAction or later from the event loop, so the spy is checked
    // first and then waited on for up to 2 seconds.
    ASSERT_TRUE(clicked.count() == 1 || clicked.wait(2000));
    EXPECT_FALSE(f.window.isVisible());
}

TEST(WindowFrame, MaximiseAndRollUpWhereAllowed) {
    FramedWindow f(QStringLiteral("Preview"));
    // Maximising is allowed here before the window is shown, overriding the false read from the
    // bag in FramedWindow.
    f.wfm->SetAllowMaximize(true);
    f.window.show();
    ASSERT_TRUE(f.wfm->box(BoxKind::Maximize)->isVisible());
    QTest::mouseClick(f.wfm->box(BoxKind::Maximize), Qt::LeftButton);
    EXPECT_TRUE(f.window.isMaximized());
    // Once maximised, the same box is named Restore.
    EXPECT_EQ(f.wfm->box(BoxKind::Maximize)->accessibleName(), QStringLiteral("Restore"));
    // A double click on the bar at (40, 10), clear of the boxes, undoes the maximise.
    QTest::mouseDClick(f.wfm, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_FALSE(f.window.isMaximized());

    FramedWindow g;
    QTest::mouseDClick(g.wfm, Qt::LeftButton, {}, QPoint(40, 10));
    // Neither maximise nor shrink is allowed, so the double click has no effect.
    EXPECT_FALSE(g.wfm->isRolledUp()) << "neither maximise nor shrink allowed: a double click does nothing";
    g.wfm->SetAllowShrink(true);
    g.window.show();
    QTest::mouseDClick(g.wfm, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_TRUE(g.wfm->isRolledUp());
    // Rolled up, the window keeps only the 22-pixel bar plus the 4-pixel bottom border: 26.
    EXPECT_EQ(g.window.height(), 22 + 4);
    QTest::mouseDClick(g.wfm, Qt::LeftButton, {}, QPoint(40, 10));
    // Rolling down restores the height the window had before, 167 as set in FramedWindow.
    EXPECT_EQ(g.window.height(), 167);
}

TEST(WindowFrame, StoredSettingsRoundTripAndBadValuesStayUsable) {
    FramedWindow f;
    PropertyBag bag;
    f.wfm->WriteProperties(bag);
    // Only these four names are written, and in this order; captioncolor and captionfont are
    // absent even though both were read.
    EXPECT_EQ(bag.names(), (QStringList{"picturerightwidth", "allowmaximize", "allowminimize", "traytip"}));
    EXPECT_EQ(f.wfm->CaptionColor(), 0x00800000u);
    EXPECT_EQ(f.wfm->TrayTip(), QStringLiteral(" Settings "));

    PropertyBag damaged;
    // A number given as text is read as that number, and a negative border width is kept as it is.
    damaged.writeVariant(QStringLiteral("FormBorderLeftWidth"), QStringLiteral("-40"), QVariant());
    damaged.writeVariant(QStringLiteral("captioncolor"), QStringLiteral("navy"), QVariant());
    damaged.writeVariant(QStringLiteral("captionfont"),
                         QVariant::fromValue(FontValue{QStringLiteral("No Such Font Family"), -3}), QVariant());
    damaged.writeVariant(QStringLiteral("picturerightwidth"), 100000, QVariant());
    f.wfm->ReadProperties(damaged);
    EXPECT_EQ(f.wfm->FormBorderLeftWidth(), -40);
    // A colour that cannot be read as a number leaves the caption colour at 0x00800000.
    EXPECT_EQ(f.wfm->CaptionColor(), 0x00800000u) << "unreadable colour: the default";
    // A 12 x 6 window with 46 pixels kept at the right and a 100000 right width still has to draw,
    // with no part getting a negative width.
    f.window.resize(12, 6);
    f.window.show();
    EXPECT_FALSE(f.window.grab().isNull());
    EXPECT_GE(f.wfm->places().leftBorder.width(), 0);
}
