// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Colour.h"

#include <QGuiApplication>

#include <array>
#include <optional>

namespace colours {
namespace {

// Indexed by system colour number, 0 to 30; the comments name each entry's use.
constexpr std::array<COLORREF, 31> kClassic = {
    rgb(0xC0, 0xC0, 0xC0), // scroll bar
    rgb(0x00, 0x80, 0x80), // desktop
    rgb(0x00, 0x00, 0x80), // active caption
    rgb(0x80, 0x80, 0x80), // inactive caption
    rgb(0xC0, 0xC0, 0xC0), // menu
    rgb(0xFF, 0xFF, 0xFF), // window
    rgb(0x00, 0x00, 0x00), // window frame
    rgb(0x00, 0x00, 0x00), // menu text
    rgb(0x00, 0x00, 0x00), // window text
    rgb(0xFF, 0xFF, 0xFF), // caption text
    rgb(0xC0, 0xC0, 0xC0), // active border
    rgb(0xC0, 0xC0, 0xC0), // inactive border
    rgb(0x80, 0x80, 0x80), // app workspace
    rgb(0x00, 0x00, 0x80), // highlight
    rgb(0xFF, 0xFF, 0xFF), // highlight text
    rgb(0xC0, 0xC0, 0xC0), // button face
    rgb(0x80, 0x80, 0x80), // button shadow
    rgb(0x80, 0x80, 0x80), // gray text
    rgb(0x00, 0x00, 0x00), // button text
    rgb(0xC0, 0xC0, 0xC0), // inactive caption text
    rgb(0xFF, 0xFF, 0xFF), // button highlight
    rgb(0x00, 0x00, 0x00), // 3D dark shadow
    rgb(0xDF, 0xDF, 0xDF), // 3D light
    rgb(0x00, 0x00, 0x00), // info text
    rgb(0xFF, 0xFF, 0xE1), // info background
    rgb(0xB5, 0xB5, 0xB5), // 25: unused
    rgb(0x00, 0x00, 0xFF), // hot light
    rgb(0x10, 0x84, 0xD0), // gradient active caption
    rgb(0xB5, 0xB5, 0xB5), // gradient inactive caption
    rgb(0x00, 0x00, 0x80), // menu highlight
    rgb(0xC0, 0xC0, 0xC0), // menu bar
};

// Red is in the low byte, green in the next and blue in the third: 0x00FF8000 gives red 0, green
// 0x80, blue 0xFF.
QColor fromRef(COLORREF c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Only the indexes listed here follow the current palette; any other gives nullopt, and the caller
// falls back to the classic table. Gray text takes the Disabled group's Text, the rest the Active
// group.
std::optional<QColor> fromPalette(int index, const QPalette& p) {
    switch (index) {
    case kWindow:
        return p.color(QPalette::Active, QPalette::Base);
    case kWindowText:
        return p.color(QPalette::Active, QPalette::Text);
    case kMenu:
        return p.color(QPalette::Active, QPalette::Window);
    case kMenuText:
        return p.color(QPalette::Active, QPalette::WindowText);
    case kHighlight:
        return p.color(QPalette::Active, QPalette::Highlight);
    case kHighlightText:
        return p.color(QPalette::Active, QPalette::HighlightedText);
    case kButtonFace:
        return p.color(QPalette::Active, QPalette::Button);
    case kButtonText:
        return p.color(QPalette::Active, QPalette::ButtonText);
    case kButtonShadow:
        return p.color(QPalette::Active, QPalette::Dark);
    case kButtonHighlight:
        return p.color(QPalette::Active, QPalette::Light);
    case k3dDarkShadow:
        return p.color(QPalette::Active, QPalette::Shadow);
    case k3dLight:
        return p.color(QPalette::Active, QPalette::Midlight);
    case kGrayText:
        return p.color(QPalette::Disabled, QPalette::Text);
    case kInfoText:
        return p.color(QPalette::Active, QPalette::ToolTipText);
    case kInfoBackground:
        return p.color(QPalette::Active, QPalette::ToolTipBase);
    default:
        return std::nullopt;
    }
}

} // namespace

// An index outside the table gives 0, which fromRef turns into black.
COLORREF classicSystemColour(int index) {
    if (index < 0 || index >= static_cast<int>(kClassic.size()))
        return 0;
    return kClassic[static_cast<std::size_t>(index)];
}

QColor toQColor(COLORREF c, const QPalette& palette) {
    // Colours that isSystemColour rejects are plain RGB; the top byte is masked off before
    // conversion.
    if (!isSystemColour(c))
        return fromRef(c & 0x00FFFFFFu);
    // The low byte of a system colour is its index: the palette role for it if fromPalette has
    // one, else the classic table's entry.
    const int index = static_cast<int>(c & 0xFF);
    if (auto fromRole = fromPalette(index, palette))
        return *fromRole;
    return fromRef(classicSystemColour(index));
}

QColor toQColor(COLORREF c) {
    if (!isSystemColour(c))
        return fromRef(c & 0x00FFFFFFu);
    // When there is no application object, or it is not a QGuiApplication, there is no palette to
    // ask, so every system colour takes its classic value.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return toQColor(c, QGuiApplication::palette());
    return fromRef(classicSystemColour(static_cast<int>(c & 0xFF)));
}

// Only red, green and blue are kept; the alpha channel is not carried over.
COLORREF fromQColor(const QColor& c) {
    return rgb(c.red(), c.green(), c.blue());
}

} // namespace colours
