// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

/// Writes a test metafile through libEMF: a frame of `widthHimetric` x `heightHimetric` (1/100 mm)
/// holding a blue rectangle over the left half, a red ellipse in the right half, a green diagonal
/// line and a line of text. Returns false when the file could not be written.
bool writeTestEmf(const QString& path, int widthHimetric = 5000, int heightHimetric = 3000);

/// Writes a metafile with many kinds of records (polygons, curves, paths, mapping modes, fonts,
/// opaque text, pixels and a stretched bitmap), for the fuzz corpus and the conversion tests.
bool writeRichTestEmf(const QString& path);
