// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

/// Units shared by both programs. Window and design positions are in twips (1/1440 inch), control
/// interiors in pixels, picture sizes in HIMETRIC (1/100 mm), printed lengths in inches.
namespace units {

/// Twips per pixel on the usual 96-dpi screen.
inline constexpr int kTwipsPerPixel = 15;
/// The factor the programs divide a HIMETRIC size by to get pixels. It is deliberately the fixed
/// 26.4375, not 2540 / 96, so that sizes agree with what users of earlier versions saw.
inline constexpr double kHimetricFactor = 26.4375;
inline constexpr double kHimetricPerInch = 2540.0;
inline constexpr int kTwipsPerInch = 1440;

/// HIMETRIC size of a raster picture of `pixels` pixels on a 96-dpi screen: round(px * 2540 / 96).
int himetricFromPixels(int pixels);
/// Pixels of a HIMETRIC length, divided by kHimetricFactor (not rounded).
double pixelsFromHimetric(double himetric);
double inchesFromHimetric(double himetric);
double pixelsFromTwips(double twips, int twipsPerPixel = kTwipsPerPixel);
double twipsFromPixels(double pixels, int twipsPerPixel = kTwipsPerPixel);

} // namespace units
