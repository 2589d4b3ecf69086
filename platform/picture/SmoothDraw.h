// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace picture {

/// Draws `source` (in `image`'s pixels, may run past its edges) stretched into `target` (painter
/// coordinates). Where the picture shrinks, the pixels are first area-averaged to the device size,
/// so a thumbnail looks like the picture and not like aliasing noise; where it grows, bilinear.
/// Thread-safe for distinct painters.
void drawImageSmooth(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source);

} // namespace picture
