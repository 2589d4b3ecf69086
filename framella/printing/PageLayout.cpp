// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/PageLayout.h"

#include "common/Rounding.h"
#include "common/Units.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace printing {
namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// The value, or `previous` when the arithmetic that made it failed (a division by zero).
double finiteOr(double value, double previous) {
    return std::isfinite(value) ? value : previous;
}

/// Single precision as the fits compute in it; a value beyond its range becomes an infinity (and so
/// is not written back) instead of an undefined conversion.
float toSingle(double value) {
    // Values within float range convert normally and only lose precision; a NaN fails both tests
    // and stays NaN.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

double readNumber(const QString& text) {
    int i = 0;
    const int n = static_cast<int>(text.size());
    // Only spaces and tabs are skipped; any other leading blank ends the scan at once and gives 0.
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::string number;
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        // Only ASCII digits reach here, so narrowing the code unit to char is exact.
        number += static_cast<char>(text[i++].unicode());
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            number += static_cast<char>(text[i++].unicode());
            ++digits;
        }
    }
    // No digit before or after the point: "", ".", "-" and "abc" all read as 0, whatever follows.
    if (digits == 0)
        return 0.0;
    // Tracks the exponent's sign for the overflow case below; a missing sign counts as positive.
    bool positiveExponent = true;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            positiveExponent = text[j] == QLatin1Char('+');
            exponent += static_cast<char>(text[j++].unicode());
        }
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                exponent += static_cast<char>(text[j++].unicode());
            number += exponent;
        } else {
            // An "e" with no digits after it is not part of the number: "2e" and "2e-" read as 2,
            // and the minus sign is forgotten.
            positiveExponent = true;
        }
    }
    double value = 0.0;
    // The collected text holds no sign and only digits, one point and an exponent, so end is not
    // needed.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Either far too large (saturate) or far too small (zero); the exponent's sign says which.
        value = positiveExponent ? std::numeric_limits<double>::max() : 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    // The sign is applied last, so "-1e999" gives the most negative double.
    return negative ? -value : value;
}

QString formatNumber(double value, int significantDigits) {
    // NaN and infinity have no text readNumber would read back, so they are written as "0".
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', significantDigits);
    // Negative zero prints as "-0" in 'g' format; it is written as "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString formatSingle(float value) {
    // Seven digits show a float as it was entered: 6.38f prints "6.38", not its longer double
    // expansion.
    return formatNumber(static_cast<double>(value), 7);
}

QSizeF pageFrame(const PageFields& fields) {
    const double width = readNumber(fields.paperWidth);
    const double height = readNumber(fields.paperHeight);
    // Landscape swaps the sides, so the 8.5 x 11 default becomes an 11 x 8.5 frame.
    return fields.portrait ? QSizeF(width, height) : QSizeF(height, width);
}

CanvasLayout computeCanvas(const PageFields& fields, QSizeF canvasPixels, const CanvasLayout& previous) {
    const QSizeF frame = pageFrame(fields);
    const double W = frame.width();
    const double H = frame.height();
    const double CW = canvasPixels.width();
    const double CH = canvasPixels.height();

    // Tries full width first, with 3 pixels kept for the shadow offset; a W of 0 makes the height
    // infinite or NaN, and that falls back to previous.
    double pw = CW - 3;
    double ph = finiteOr(H * pw / W, previous.paper.height());
    // Too tall for the canvas, so the height decides. Example: a 200 x 200 canvas and 8.5 x 11
    // paper give pw 197 and ph 254.9, too tall, so ph becomes 197 and pw 152.2.
    if (ph > CH - 3) {
        ph = CH - 3;
        pw = finiteOr(W * ph / H, previous.paper.width());
    }
    CanvasLayout out;
    // Centres the paper; the shadow is the same rectangle moved 3 pixels right and down.
    out.paper = QRectF((CW - pw) / 2, (CH - ph) / 2, pw, ph);
    out.shadow = out.paper.translated(3, 3);

    const double ML = readNumber(fields.marginLeft);
    const double MR = readNumber(fields.marginRight);
    const double MT = readNumber(fields.marginTop);
    const double MB = readNumber(fields.marginBottom);
    const QRectF& was = previous.margin;
    // Margins scale by the paper's pixels per inch on each axis, pw / W and ph / H; with the 152.2
    // x 197 example a 1.5 inch left margin is about 26.9 pixels.
    const double left = finiteOr(out.paper.left() + ML * pw / W, was.left());
    const double top = finiteOr(out.paper.top() + MT * ph / H, was.top());
    const double width = finiteOr(pw - (ML + MR) * pw / W, was.width());
    const double height = finiteOr(ph - (MT + MB) * ph / H, was.height());
    // Width and height come out negative when the margins exceed the paper; drawable() normalizes
    // such rectangles when painting.
    out.margin = QRectF(left, top, width, height);

    const double PW = readNumber(fields.pictureWidth);
    const double PH = readNumber(fields.pictureHeight);
    // The picture starts at the margin's top-left corner and is sized by the same scale.
    out.image = QRectF(left, top, finiteOr(PW * pw / W, previous.image.width()),
                       finiteOr(PH * ph / H, previous.image.height()));
    return out;
}

void fitBest(PageFields& fields, int pictureWidthHimetric, int pictureHeightHimetric, bool keepOrientation) {
    // Converted to float here, as the fits compute in single precision.
    const float X = static_cast<float>(pictureWidthHimetric);
    const float Y = static_cast<float>(pictureHeightHimetric);
    // Negative sizes are rejected too; the fields stay as they were.
    if (X <= 0 || Y <= 0)
        return;
    const float L = toSingle(readNumber(fields.marginLeft));
    const float R = toSingle(readNumber(fields.marginRight));
    const float T = toSingle(readNumber(fields.marginTop));
    const float B = toSingle(readNumber(fields.marginBottom));
    const float PWd = toSingle(readNumber(fields.paperWidth));
    const float PHt = toSingle(readNumber(fields.paperHeight));
    // The printable width and height with the paper's sides as entered, in portrait.
    float l = PWd - L - R;
    float h = PHt - T - B;
    if (!keepOrientation) {
        // A wide picture on a tall printable area turns the page: the paper's sides swap while the
        // margins keep their places. Any other case sets portrait, even if the page was landscape.
        if (X > Y && h > l) {
            fields.portrait = false;
            l = PHt - L - R;
            h = PWd - T - B;
        } else {
            fields.portrait = true;
        }
    }
    // Fills the width first, then the height if that is too tall. Example: defaults give l 6 and h
    // 9; a 6000 x 4000 picture turns the page, so l is 8.5 and h 6.5, w 8.5 and v 5.667, written
    // as 8.5 x 5.67.
    float w = l;
    float v = Y * l / X;
    if (v > h) {
        v = h;
        w = X * h / Y;
    }
    const float wRounded = rounding::roundHalfEven(w, 2);
    const float vRounded = rounding::roundHalfEven(v, 2);
    // Only finite rounded values are written; an infinity from toSingle or from the arithmetic
    // leaves its field unchanged.
    if (std::isfinite(wRounded))
        fields.pictureWidth = formatSingle(wRounded);
    if (std::isfinite(vRounded))
        fields.pictureHeight = formatSingle(vRounded);
}

void fitCenter(PageFields& fields) {
    const float PW = toSingle(readNumber(fields.pictureWidth));
    const float PH = toSingle(readNumber(fields.pictureHeight));
    const QSizeF frame = pageFrame(fields);
    // Half of the frame's leftover width goes to each side, so left and right get the same value.
    // Example: an 8.5 frame and a 6 picture give 1.25; a picture wider than the frame gives
    // negative margins.
    const float m1 = rounding::roundHalfEven((toSingle(frame.width()) - PW) / 2, 2);
    const float m2 = rounding::roundHalfEven((toSingle(frame.height()) - PH) / 2, 2);
    if (std::isfinite(m1)) {
        fields.marginLeft = formatSingle(m1);
        fields.marginRight = formatSingle(m1);
    }
    if (std::isfinite(m2)) {
        fields.marginTop = formatSingle(m2);
        fields.marginBottom = formatSingle(m2);
    }
}

void fitReset(PageFields& fields, int pictureWidthHimetric, int pictureHeightHimetric) {
    // Unrounded, with 15 significant digits: 3000 HIMETRIC writes 1.18110236220472.
    fields.pictureWidth = formatNumber(units::inchesFromHimetric(pictureWidthHimetric), 15);
    fields.pictureHeight = formatNumber(units::inchesFromHimetric(pictureHeightHimetric), 15);
}

double naturalInchesRounded(int himetric) {
    // Example: 3000 HIMETRIC is 1.1811 inches and is shown as 1.18.
    return rounding::roundHalfEven(units::inchesFromHimetric(himetric), 2);
}

} // namespace printing
