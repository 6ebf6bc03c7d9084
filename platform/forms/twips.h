// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Layout units: twips (1/1440 inch), 15 to the pixel at 96 dpi. Fractional
// values become integers by rounding to the nearest, halves to the even
// neighbour, as the classic run time did.

#include <cmath>

namespace kestrelle::forms {

inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest integer, an exact half to the even neighbour.
inline int roundHalfEven(double value) {
    double r = std::nearbyint(value);  // the default rounding mode is to-nearest-even
    if (!std::isfinite(r)) return 0;
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

inline int twipsToPixels(double twips) { return roundHalfEven(twips / kTwipsPerPixel); }
inline double pixelsToTwips(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

}  // namespace kestrelle::forms
