// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

/// Rounding used throughout both programs: to the nearest value, a half to the even neighbour
/// (7.5 -> 8, 4.5 -> 4). The float overloads work in single precision from start to end, so a value
/// that came from a single-precision field rounds as it is stored, not as its double widening.
namespace rounding {

double roundHalfEven(double value);
float roundHalfEven(float value);

/// Rounds to `decimals` places (0..9), halves to even on the scaled value.
double roundHalfEven(double value, int decimals);
float roundHalfEven(float value, int decimals);

/// Half-to-even rounding to a whole number, clamped to the range of int.
int roundToInt(double value);

/// Half-to-even rounding to the signed 16-bit range (saturating), as scroll ranges and 16-bit
/// properties need.
short roundToShort(double value);

} // namespace rounding
