// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"

#include <QPalette>

/// The classic desktop colours as a palette, so system colours translate to the classic table.
inline QPalette classicPalette() {
    // The classic table holds each colour as a COLORREF, red in the low byte, then green, then
    // blue. For example, 0x00800000 gives red 0, green 0 and blue 128, which is the navy the
    // caption test looks for.
    const auto c = [](int index) {
        const COLORREF v = colours::classicSystemColour(index);
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    };
    // setColor without a group sets the colour in all three colour groups, so only the disabled
    // text set last differs between groups.
    QPalette p;
    p.setColor(QPalette::Window, c(colours::kButtonFace));
    p.setColor(QPalette::WindowText, c(colours::kButtonText));
    p.setColor(QPalette::Base, c(colours::kWindow));
    p.setColor(QPalette::Text, c(colours::kWindowText));
    p.setColor(QPalette::Button, c(colours::kButtonFace));
    p.setColor(QPalette::ButtonText, c(colours::kButtonText));
    p.setColor(QPalette::Dark, c(colours::kButtonShadow));
    p.setColor(QPalette::Light, c(colours::kButtonHighlight));
    p.setColor(QPalette::Shadow, c(colours::k3dDarkShadow));
    p.setColor(QPalette::Midlight, c(colours::k3dLight));
    p.setColor(QPalette::Highlight, c(colours::kHighlight));
    p.setColor(QPalette::HighlightedText, c(colours::kHighlightText));
    // Only disabled text is given its own colour; every other disabled role keeps the colour set
    // above for all groups.
    p.setColor(QPalette::Disabled, QPalette::Text, c(colours::kGrayText));
    return p;
}
