// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/modGraphics.h"

#include "common/AppError.h"
#include "common/Rounding.h"
#include "common/Units.h"

#include <QPainter>

#include <cmath>

namespace modGraphics {
namespace {

// The error numbers CopyImage passes over without a report: a bad argument and a missing object.
constexpr int kInvalidArgument = 5;
constexpr int kObjectNotSet = 91;

// Both codes are in the list that CopyImage hands to GuardedSteps, so these throws end a step
// without an error report.
[[noreturn]] void throwInvalidArgument() {
    throw AppError(kInvalidArgument, QStringLiteral("Invalid procedure call or argument"),
                   QStringLiteral("modGraphics"));
}

[[noreturn]] void throwObjectNotSet() {
    throw AppError(kObjectNotSet, QStringLiteral("Object variable or With block variable not set"),
                   QStringLiteral("modGraphics"));
}

} // namespace

// Only the picture's aspect ratio is used, so the HIMETRIC units cancel out. For a 2000 x 1000
// picture in a 300 x 100 surface, a width of 300 gives a height of 150, which is too tall, so the
// height becomes 100 and the width 200; then X = (300 - 200) / 2 = 50 and Y = 0.
std::optional<FittedRect> fittedRect(int pictureWidthHimetric, int pictureHeightHimetric, double SW, double SH) {
    const double pw = pictureWidthHimetric;
    const double ph = pictureHeightHimetric;
    if (pw <= 0 || ph <= 0 || !std::isfinite(SW) || !std::isfinite(SH))
        return std::nullopt;
    FittedRect r;
    r.Width = rounding::roundToInt(SW);
    r.Height = rounding::roundToInt(r.Width / pw * ph);
    if (r.Height > SH) {
        r.Height = rounding::roundToInt(SH);
        r.Width = rounding::roundToInt(r.Height / ph * pw);
    }
    // A surface or picture small enough for a side to round to zero also gives nothing.
    if (r.Width <= 0 || r.Height <= 0)
        return std::nullopt;
    r.X = rounding::roundToInt((SW - r.Width) / 2.0);
    r.Y = rounding::roundToInt((SH - r.Height) / 2.0);
    return r;
}

void DrawFittedPicture(const PicturePtr& picture, QImage& surface, const QColor& background, ErrorReporter& reporter) {
    if (!picture || surface.isNull())
        return;
    const auto rect =
        fittedRect(picture->widthHimetric(), picture->heightHimetric(), surface.width(), surface.height());
    if (!rect) {
        // An empty picture: nothing to fit, but the surface still shows that a picture was set.
        surface.fill(background);
        return;
    }
    // Passing the standard factor makes the source rectangle the whole picture, so only the fitted
    // rectangle decides the scaling.
    CopyImage(picture, surface, background, rect->X, rect->Y, rect->Width, rect->Height, units::kHimetricFactor,
              reporter);
}

ErrorLocation copyImageLocation() {
    return ErrorLocation{QStringLiteral("CopyImage"),   QStringLiteral("Module"),      QStringLiteral("modGraphics"),
                         QStringLiteral("modGraphics"), QStringLiteral("prjQEXFrame"), QStringLiteral("prjQEXFrame")};
}

void CopyImage(const PicturePtr& picture, QImage& target, const QColor& background, int X, int Y, int Width, int Height,
               double himetricFactor, ErrorReporter& reporter) {
    // The listed codes are the ones passed over silently; any other failure in a step goes to
    // reporter.
    GuardedSteps steps(copyImageLocation(), reporter, {kInvalidArgument, kObjectNotSet});
    double sourceWidth = 0;
    double sourceHeight = 0;
    steps.run({
        [&] {
            if (!picture)
                throwObjectNotSet();
            // The negated comparison also rejects NaN, which a plain <= 0 test would let through.
            if (!(himetricFactor > 0) || !std::isfinite(himetricFactor))
                throwInvalidArgument();
            // 2645 HIMETRIC / 26.4375 = 100.05 gives 100; an exact half such as 100.5 goes to the
            // even 100.
            sourceWidth = rounding::roundHalfEven(picture->widthHimetric() / himetricFactor);
            sourceHeight = rounding::roundHalfEven(picture->heightHimetric() / himetricFactor);
        },
        [&] {
            if (target.isNull())
                throwObjectNotSet();
            // The fill comes before drawing, so everything outside X, Y, Width and Height shows
            // the background.
            target.fill(background);
        },
        [&] {
            // This step checks the picture and target itself rather than relying on the earlier
            // steps having passed.
            if (!picture || target.isNull())
                throwObjectNotSet();
            // A picture under half a source unit wide or high rounds to 0 above, so nothing is
            // drawn here and the target keeps only the background fill.
            if (Width <= 0 || Height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
                throwInvalidArgument();
            QPainter painter(&target);
            picture->draw(painter, QRectF(X, Y, Width, Height), QRectF(0, 0, sourceWidth, sourceHeight));
        },
    });
}

} // namespace modGraphics
