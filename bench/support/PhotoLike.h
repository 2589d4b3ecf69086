// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QSizeF>

/// A photo-like picture of `w` x `h`: smooth gradients, fine noise and twelve coloured ellipses of
/// `ellipse` (fractions of the width and height), so a JPEG of it holds real detail. The same
/// `seed` always gives the same pixels.
QImage photoLikeImage(int w, int h, int seed, QSizeF ellipse);
