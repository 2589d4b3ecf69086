// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

/// Takes "--scale R" out of the command line and makes every screen of the benchmark R device
/// pixels per pixel (through QT_SCALE_FACTOR), as on a high-density monitor. Call it before the
/// QApplication is made. Returns false when R is not a number between 0.5 and 8.
bool takeScaleOption(int& argc, char** argv);
