// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/ErrorReport.h"
#include "common/Picture.h"

#include <QColor>
#include <QImage>

#include <optional>

/// Fitted drawing of a picture into a drawing surface (an off-screen QImage): the thumbnail cell's
/// picture area and the preview's picture surface both draw through here. Free functions on plain
/// values; safe to call from worker threads as long as each thread draws into its own surface.
namespace modGraphics {

/// First line of what a window shows in place of a picture whose file can no longer be drawn (it
/// was deleted, moved or damaged after it was listed); the reason follows on the next line.
inline const QString kNoLongerShown = QStringLiteral("This picture can no longer be shown.");

/// Where a picture is drawn in a surface: X, Y, Width, Height in pixels.
struct FittedRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    friend bool operator==(const FittedRect&, const FittedRect&) = default;
};

/// The fitted, centred rectangle of a picture (HIMETRIC size) in a surface of SW x SH pixels;
/// nothing for an empty picture or a zero-sized surface. Pure.
std::optional<FittedRect> fittedRect(int pictureWidthHimetric, int pictureHeightHimetric, double SW, double SH);

/// Clears `surface` to `background` and draws the picture fitted and centred; with no picture does nothing.
void DrawFittedPicture(const PicturePtr& picture, QImage& surface, const QColor& background, ErrorReporter& reporter);

/// Clears the whole target to `background`, then draws the whole picture stretched into X, Y, Width x Height.
/// The source rectangle is the picture's HIMETRIC size divided by `himetricFactor` (26.4375), rounded.
/// Unexpected failures show the application-error report through `reporter`; a missing picture or
/// target and an empty rectangle are passed over silently.
void CopyImage(const PicturePtr& picture, QImage& target, const QColor& background, int X, int Y, int Width, int Height,
               double himetricFactor, ErrorReporter& reporter);

/// The location CopyImage's error report names.
ErrorLocation copyImageLocation();

} // namespace modGraphics
