// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlayback.h"

#include <QPainter>

#include <cmath>
#include <iterator>

namespace picture {

void EmfTarget::setClip(const std::optional<QPainterPath>& deviceClip, ClipOwner owner) {
    clipOwner = owner;
    std::optional<QPainterPath> clip;
    if (deviceClip)
        clip = *deviceClip * deviceToTarget;
    if (baseClip)
        clip = clip ? clip->intersected(*baseClip) : *baseClip;
    // The world transform is reset first so the clip path is taken in target coordinates. Later
    // drawing must set its transform again.
    painter.setWorldTransform(QTransform());
    if (clip)
        painter.setClipPath(*clip);
    else
        painter.setClipping(false);
}

Qt::PenStyle emfDashStyle(std::uint32_t style) {
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    // Styles 0–4 map to the listed dash patterns; any other value draws solid.
    return style < std::size(kStyles) ? kStyles[style] : Qt::SolidLine;
}

bool glyphsAsOutlines(const QTransform& device) {
    const double devicePx = kTextLayoutPx * std::sqrt(std::abs(device.determinant()));
    // Outlines are used when glyphs would pass 400 device pixels, when the transform rotates, or
    // when one axis is scaled more than four times the other. For example, m11=10 and m22=2 give
    // outlines.
    return devicePx > 400 || device.isRotating() || std::abs(device.m11()) > 4 * std::abs(device.m22()) ||
           std::abs(device.m22()) > 4 * std::abs(device.m11());
}

} // namespace picture
