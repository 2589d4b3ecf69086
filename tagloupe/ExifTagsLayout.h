// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>

/// What the viewer window's layout needs to know, in twips; tx and ty are twips per pixel.
struct ExifTagsLayoutInputs {
    double innerWidth = 0;  ///< the window's client width
    double innerHeight = 0; ///< the window's client height, below the menu bar
    int tx = 15;
    int ty = 15;
    double linSepX1 = 60;
    double txtFilenameLeft = 1200;
    double txtFilenameWidth = 7215; ///< its current width, kept if the new one can't be set
    double cmdOpenWidth = 1035;
    double picSplitLeft = 60;
    double picSplitTop = 720;
};

/// The new places and sizes, in twips. A step whose size would be negative is left out, so that
/// control keeps its previous place or size while the other steps still apply.
struct ExifTagsLayout {
    std::optional<double> linSepX2;
    std::optional<double> txtFilenameWidth;
    std::optional<double> cmdOpenLeft;
    std::optional<double> picSplitWidth;
    std::optional<double> picSplitHeight;
};

ExifTagsLayout computeExifTagsLayout(const ExifTagsLayoutInputs& in);
