// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Units.h"

#include "common/Rounding.h"

namespace units {

// Uses the exact 2540 / 96 ratio, about 26.458, and rounds to a whole unit: 100 pixels gives
// 2645.83, stored as 2646.
int himetricFromPixels(int pixels) {
    return rounding::roundToInt(static_cast<double>(pixels) * 2540.0 / 96.0);
}
double pixelsFromHimetric(double himetric) {
    return himetric / kHimetricFactor;
}
double inchesFromHimetric(double himetric) {
    return himetric / kHimetricPerInch;
}
double pixelsFromTwips(double twips, int twipsPerPixel) {
    // A ratio of zero or below gives 0 instead of dividing by it.
    return twipsPerPixel > 0 ? twips / twipsPerPixel : 0.0;
}
double twipsFromPixels(double pixels, int twipsPerPixel) {
    return pixels * twipsPerPixel;
}

} // namespace units
