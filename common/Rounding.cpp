// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Rounding.h"

#include <cfenv>
#include <climits>
#include <cmath>

namespace rounding {
namespace {

// The factor is built by repeated multiplication in T. Callers clamp decimals to 9 first.
template <typename T> T powerOfTen(int decimals) {
    T factor = 1;
    for (int i = 0; i < decimals; ++i)
        factor *= 10;
    return factor;
}

// std::nearbyint honours the current rounding mode, which is to-nearest-even unless someone changed
// it; std::round would send halves away from zero.
template <typename T> T nearestEven(T value) {
    // The caller's rounding mode is restored afterwards, so other code never sees it changed.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const T result = std::nearbyint(value);
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    return result;
}

template <typename T> T roundDecimals(T value, int decimals) {
    // Zero or negative decimals round to a whole number.
    if (decimals <= 0)
        return nearestEven(value);
    if (decimals > 9)
        decimals = 9;
    const T factor = powerOfTen<T>(decimals);
    const T scaled = value * factor;
    // When scaling overflows, or the value is NaN, the value comes back unrounded.
    if (!std::isfinite(scaled))
        return value;
    // Example: 0.125 with 2 decimals scales to 12.5, rounds to the even 12, and returns 0.12.
    return nearestEven(scaled) / factor;
}

} // namespace

double roundHalfEven(double value) {
    return nearestEven(value);
}
float roundHalfEven(float value) {
    return nearestEven(value);
}
double roundHalfEven(double value, int decimals) {
    return roundDecimals(value, decimals);
}
float roundHalfEven(float value, int decimals) {
    return roundDecimals(value, decimals);
}

int roundToInt(double value) {
    // NaN becomes 0 rather than undefined behaviour in the cast.
    if (std::isnan(value))
        return 0;
    const double r = nearestEven(value);
    // Out-of-range results saturate: 3e9 gives INT_MAX.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

short roundToShort(double value) {
    // 40000.4 rounds to 40000, which is above SHRT_MAX, so the result is 32767.
    const int r = roundToInt(value);
    if (r > SHRT_MAX)
        return SHRT_MAX;
    if (r < SHRT_MIN)
        return SHRT_MIN;
    return static_cast<short>(r);
}

} // namespace rounding
