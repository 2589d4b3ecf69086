// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"

#include <QImage>
#include <QRect>

#include <vector>

class QPainter;

namespace thumbnails {

/// Unreadable files named one by one in the report after a folder load, before "and N more".
inline constexpr int kFailuresNamed = 5;

/// The error a folder load raises when files could not be read: the first unreadable file's number,
/// and a description naming each of the first kFailuresNamed files with its reason (one per line),
/// then "and N more", then how many of `total` files could not be read. `failures` is not empty.
AppError loadFailureError(const std::vector<AppError>& failures, int total);

/// Draws the small broken-picture mark centred in `area` (device pixels): a page with a torn corner
/// and a red cross, the sign of a picture that could not be read.
void paintBrokenPictureMark(QPainter& painter, const QRect& area);

} // namespace thumbnails
