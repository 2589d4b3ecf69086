// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

/// A colour as the forms store it: 0x00BBGGRR, or 0x800000nn for system colour nn.
using COLORREF = std::uint32_t;

namespace colours {

inline constexpr COLORREF kSystemColourFlag = 0x80000000u;

/// System colour numbers the programs use by name.
enum SystemColour : int {
    kScrollBar = 0,
    kDesktop = 1,
    kActiveCaption = 2,
    kInactiveCaption = 3,
    kMenu = 4,
    kWindow = 5,
    kWindowFrame = 6,
    kMenuText = 7,
    kWindowText = 8,
    kCaptionText = 9,
    kActiveBorder = 10,
    kInactiveBorder = 11,
    kAppWorkspace = 12,
    kHighlight = 13,
    kHighlightText = 14,
    kButtonFace = 15,
    kButtonShadow = 16,
    kGrayText = 17,
    kButtonText = 18,
    kInactiveCaptionText = 19,
    kButtonHighlight = 20,
    k3dDarkShadow = 21,
    k3dLight = 22,
    kInfoText = 23,
    kInfoBackground = 24,
};

constexpr COLORREF rgb(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr COLORREF systemColour(int index) {
    return kSystemColourFlag | static_cast<COLORREF>(index & 0xFF);
}
constexpr bool isSystemColour(COLORREF c) {
    return (c & 0xFF000000u) == kSystemColourFlag;
}

/// The classic desktop value of system colour `index` (0x00BBGGRR); black for unknown numbers.
COLORREF classicSystemColour(int index);

/// Translates a stored colour to an RGB QColor. System colours come from `palette` where a role
/// matches, else from the classic table.
QColor toQColor(COLORREF c, const QPalette& palette);
/// Same with the application palette.
QColor toQColor(COLORREF c);

/// The COLORREF of an RGB colour (alpha dropped).
COLORREF fromQColor(const QColor& c);

} // namespace colours
