// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/imlToolbarIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace imlToolbarIcons {

namespace {

// Entry pairs a toolbar key with the icon-theme name tried first for it.
struct Entry {
    const char* key;
    const char* themeName;
};

// The table order is the order Keys() returns. "View Details", "View Large Icons", "View List" and
// "View Small Icons" all share the page drawing through drawKey's "View" prefix test.
constexpr Entry kEntries[] = {
    {"New", "document-new"},
    {"Print", "document-print"},
    {"Up One Level", "go-up"},
    {"Find", "edit-find"},
    {"Cut", "edit-cut"},
    {"Copy", "edit-copy"},
    {"Paste", "edit-paste"},
    {"Delete", "edit-delete"},
    {"Properties", "document-properties"},
    {"View Details", "view-list-details"},
    {"View Large Icons", "view-grid"},
    {"View List", "view-list"},
    {"View Small Icons", "view-list-compact"},
    {"Help", "help-browser"},
    {"lt", "go-previous"},
};

// This is a linear, case-sensitive, exact match over the 15 keys. For an unknown key it returns
// null, and Icon and DrawnIcon then return a null QIcon.
const Entry* find(const QString& key) {
    for (const Entry& e : kEntries)
        if (key == QLatin1String(e.key))
            return &e;
    return nullptr;
}

const QColor kInk(0x3C, 0x3C, 0x3C);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kAccent(0x35, 0x84, 0xE4);

// Every drawing is made on a 24 x 24 grid and scaled for other sizes.
void drawSheet(QPainter& p, const QRectF& r) {
    // drawSheet draws a white sheet with an ink outline. Print, Copy, Paste and the page icon are
    // built from it, and later sheets cover earlier ones.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
}

void drawKey(QPainter& p, const QString& key) {
    p.setRenderHint(QPainter::Antialiasing);
    // Up One Level and "lt" share one arrow path that points up. For "lt" the painter is rotated
    // -90 degrees first, so the same path points left.
    if (key == QLatin1String("Up One Level") || key == QLatin1String("lt")) {
        QPainterPath arrow;
        arrow.moveTo(12, 3);
        arrow.lineTo(21, 12);
        arrow.lineTo(15.5, 12);
        arrow.lineTo(15.5, 21);
        arrow.lineTo(8.5, 21);
        arrow.lineTo(8.5, 12);
        arrow.lineTo(3, 12);
        arrow.closeSubpath();
        if (key == QLatin1String("lt")) {
            // Translating to (12, 12) before rotating and back afterwards turns the arrow about
            // the centre of the grid rather than the top-left corner.
            p.translate(12, 12);
            p.rotate(-90);
            p.translate(-12, -12);
        }
        p.setPen(QPen(kAccent.darker(140), 1.2));
        p.setBrush(kAccent);
        p.drawPath(arrow);
    } else if (key == QLatin1String("Find")) {
        // The handle is drawn before the lens, so the filled lens covers the handle's inner end at
        // (14.5, 14.5).
        p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(0xD6, 0xE8, 0xFA));
        p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    } else if (key == QLatin1String("Print")) {
        drawSheet(p, QRectF(7, 3, 10, 7));
        p.setBrush(QColor(0x9A, 0x9A, 0x9A));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
        // The lower sheet is drawn after the grey printer body, so it overlaps the body's bottom
        // edge (the body spans y 9 to 17, the sheet starts at 14).
        drawSheet(p, QRectF(7, 14, 10, 7));
    } else if (key == QLatin1String("Cut")) {
        p.setPen(QPen(kInk, 1.8));
        p.drawLine(QPointF(7, 3), QPointF(15, 15));
        p.drawLine(QPointF(17, 3), QPointF(9, 15));
        // NoBrush keeps the two scissor rings hollow.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7.5, 18), 3.2, 3.2);
        p.drawEllipse(QPointF(16.5, 18), 3.2, 3.2);
    } else if (key == QLatin1String("Copy")) {
        drawSheet(p, QRectF(3.5, 3.5, 11, 14));
        drawSheet(p, QRectF(9.5, 7.5, 11, 14));
    } else if (key == QLatin1String("Paste")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0xC8, 0x9B, 0x5E));
        p.drawRoundedRect(QRectF(4, 4, 14, 17), 1.5, 1.5);
        p.setBrush(QColor(0x9A, 0x9A, 0x9A));
        p.drawRect(QRectF(8, 2.5, 6, 3));
        drawSheet(p, QRectF(10.5, 9.5, 10, 12));
    } else if (key == QLatin1String("Delete")) {
        p.setPen(QPen(QColor(0xC0, 0x1C, 0x28), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (key == QLatin1String("Properties") || key == QLatin1String("New") ||
               key.startsWith(QLatin1String("View"))) {
        drawSheet(p, QRectF(5.5, 2.5, 13, 19));
        p.setPen(QPen(kInk.lighter(160), 1.2));
        // The loop draws four text lines, at y 7, 10, 13 and 16. The next step, 19, fails y <= 17.
        for (int y = 7; y <= 17; y += 3)
            p.drawLine(QPointF(8, y), QPointF(16, y));
    } else if (key == QLatin1String("Help")) {
        p.setPen(QPen(kAccent.darker(140), 1.2));
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QFont font;
        // The 15-pixel font is set on the 24 grid and is scaled together with the shapes, so the
        // "?" keeps its proportion at every icon size.
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
    }
}

QPixmap render(int size, const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Scaling by size / 24 makes the 24-unit drawing fill the pixmap. For example, 16 gives a
    // factor of about 0.667 and 32 gives about 1.333, so a point at (12, 12) lands at (8, 8) or
    // (16, 16).
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return pixmap;
}

} // namespace

QStringList Keys() {
    QStringList keys;
    for (const Entry& e : kEntries)
        keys << QString::fromLatin1(e.key);
    return keys;
}

// DrawnIcon ignores the icon theme and always draws. It adds 16, 24 and 32 pixel pixmaps, so Qt
// can choose the closest size for each use.
QIcon DrawnIcon(const QString& key) {
    if (!find(key))
        return {};
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(render(size, [&](QPainter& p) { drawKey(p, key); }));
    return icon;
}

QIcon Icon(const QString& key) {
    const Entry* e = find(key);
    if (!e)
        return {};
    const QString name = QString::fromLatin1(e->themeName);
    // A theme icon is used only when the current theme provides that name. Otherwise the key falls
    // back to its drawing, so every listed key yields a non-null icon.
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return DrawnIcon(key);
}

// The window icon is always drawn, never taken from the theme. It comes in five sizes up to 64
// pixels.
QIcon WindowIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(render(size, [](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0x6B, 0x4A, 0x2B), 1.5));
            p.setBrush(QColor(0xC8, 0x9B, 0x5E));
            p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 1.5, 1.5);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x9C, 0xD0, 0xF5));
            p.drawRect(QRectF(4, 6, 16, 12));
            p.setBrush(QColor(0xF6, 0xD3, 0x2D));
            p.drawEllipse(QPointF(15.5, 9.5), 2, 2);
            // The hill outline is closed along y 18, the bottom edge of the inner rectangle (6 +
            // 12), so the filled hills meet that edge.
            QPainterPath hills;
            hills.moveTo(4, 18);
            hills.lineTo(9, 11);
            hills.lineTo(13, 15);
            hills.lineTo(15.5, 13);
            hills.lineTo(20, 18);
            hills.closeSubpath();
            p.setBrush(QColor(0x33, 0x8A, 0x3E));
            p.drawPath(hills);
        }));
    }
    return icon;
}

} // namespace imlToolbarIcons
