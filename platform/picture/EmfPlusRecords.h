// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>

#include <cstdint>

/// The record types, flags and units of EMF+ records, shared by the units that read and play them.
namespace picture::plus {

constexpr std::uint32_t kEmfPlusIdentifier = 0x2B464D45; // "EMF+"
constexpr int kObjectSlots = 64;
// A region or clip with no bounds, in world units.
constexpr double kInfinite = 4e6;

enum Record : std::uint16_t {
    Header = 0x4001,
    EndOfFile = 0x4002,
    GetDC = 0x4004,
    Object = 0x4008,
    Clear = 0x4009,
    FillRects = 0x400A,
    DrawRects = 0x400B,
    FillPolygon = 0x400C,
    DrawLines = 0x400D,
    FillEllipse = 0x400E,
    DrawEllipse = 0x400F,
    FillPie = 0x4010,
    DrawPie = 0x4011,
    DrawArc = 0x4012,
    FillRegion = 0x4013,
    FillPath = 0x4014,
    DrawPath = 0x4015,
    FillClosedCurve = 0x4016,
    DrawClosedCurve = 0x4017,
    DrawCurve = 0x4018,
    DrawBeziers = 0x4019,
    DrawImage = 0x401A,
    DrawImagePoints = 0x401B,
    DrawString = 0x401C,
    Save = 0x4025,
    Restore = 0x4026,
    BeginContainer = 0x4027,
    BeginContainerNoParams = 0x4028,
    EndContainer = 0x4029,
    SetWorldTransform = 0x402A,
    ResetWorldTransform = 0x402B,
    MultiplyWorldTransform = 0x402C,
    TranslateWorldTransform = 0x402D,
    ScaleWorldTransform = 0x402E,
    RotateWorldTransform = 0x402F,
    SetPageTransform = 0x4030,
    ResetClip = 0x4031,
    SetClipRect = 0x4032,
    SetClipPath = 0x4033,
    SetClipRegion = 0x4034,
    OffsetClip = 0x4035,
    DrawDriverString = 0x4036,
};

inline bool drawsSomething(std::uint16_t type) {
    return (type >= Clear && type <= DrawString) || type == DrawDriverString;
}

// Flags shared by the drawing records.
constexpr std::uint16_t kColourBrush = 0x8000; // the brush field is a colour, not an object
constexpr std::uint16_t kCompressed = 0x4000;  // 16-bit integer coordinates
constexpr std::uint16_t kAppend = 0x2000;      // transforms: applied after the current one
constexpr std::uint16_t kClosedOrWinding = 0x2000;
constexpr std::uint16_t kRelative = 0x0800; // points relative to the one before

enum class Unit { World = 0, Display = 1, Pixel = 2, Point = 3, Inch = 4, Document = 5, Millimeter = 6 };

inline Unit unitOf(std::uint32_t v) {
    return v <= 6 ? static_cast<Unit>(v) : Unit::Pixel;
}

inline QColor colourOf(QRgb argb) {
    return QColor::fromRgba(argb);
}

} // namespace picture::plus
