// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

/// The page model of the print editor as plain values, and the pure computations on it: reading
/// and writing field texts, the canvas drawing, and the three fits. Lengths are inches unless a
/// name says pixels. No widgets; callable from tests without a display.
namespace printing {

/// The number a field's text stands for: the number its text begins with (leading blanks skipped;
/// sign, digits, one ".", an exponent), 0 when it begins with no number. Always finite: a number
/// too large for a double reads as the largest double of its sign.
double readNumber(const QString& text);

/// Decimal text in the shortest form of at most `significantDigits` digits: "." as the point, no
/// thousands separator, a leading "-" and a leading zero ("8.5", "6.38", "0.5", "-0.75"). Very
/// large or small magnitudes take an exponent ("1e+30"), which readNumber reads back.
QString formatNumber(double value, int significantDigits = 15);
/// The same for a single-precision value: at most 7 significant digits.
QString formatSingle(float value);

/// The texts and options of the editor's fields: the whole page model.
struct PageFields {
    QString paperWidth = QStringLiteral("8.5");
    QString paperHeight = QStringLiteral("11");
    QString marginTop = QStringLiteral("1");
    QString marginBottom = QStringLiteral("1");
    QString marginLeft = QStringLiteral("1.5");
    QString marginRight = QStringLiteral("1");
    QString pictureWidth = QStringLiteral("6");
    QString pictureHeight = QStringLiteral("6");
    QString copies = QStringLiteral("1");
    bool portrait = true;
    bool colour = false;
};

/// The page frame W x H: the paper in portrait, turned in landscape.
QSizeF pageFrame(const PageFields& fields);

/// The canvas shapes in pixels of the canvas's inner area. A value whose arithmetic fails (a frame
/// side of 0) keeps its value of `previous`, so a degenerate page collapses instead of failing.
struct CanvasLayout {
    QRectF paper;
    QRectF shadow;
    QRectF margin;
    QRectF image;

    friend bool operator==(const CanvasLayout&, const CanvasLayout&) = default;
};
CanvasLayout computeCanvas(const PageFields& fields, QSizeF canvasPixels, const CanvasLayout& previous = {});

/// Best fit: the picture as large as the printable area allows, aspect kept, written rounded to two
/// decimals (halves to even). Unless `keepOrientation`, a landscape picture on a tall printable
/// area turns the page to landscape; otherwise the page is portrait. An empty picture (a side of 0)
/// changes nothing. Values that overflow single precision leave their field as it was.
void fitBest(PageFields& fields, int pictureWidthHimetric, int pictureHeightHimetric, bool keepOrientation = false);

/// Centre: margins set so the picture sits in the middle of the page frame, rounded to two decimals.
void fitCenter(PageFields& fields);

/// Reset: the picture at its natural size in inches (HIMETRIC / 2540), unrounded.
void fitReset(PageFields& fields, int pictureWidthHimetric, int pictureHeightHimetric);

/// The picture's natural size in inches rounded to two decimals, as the print window shows it.
double naturalInchesRounded(int himetric);

} // namespace printing
