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

/// Writes a heavy metafile, as a detailed chart or map is: `side` x `side` small filled rectangles,
/// each with a brush of its own (four records apiece), blue shades over the left half and red ones
/// over the right, on a frame of 20 x 15 cm.
bool writeHeavyTestEmf(const QString& path, int side);
