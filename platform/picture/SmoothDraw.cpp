// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/SmoothDraw.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace picture {

void drawImageSmooth(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source) {
    if (image.isNull() || target.isEmpty() || source.width() <= 0 || source.height() <= 0)
        return;
    // Source rectangles may run past the pixels (the HIMETRIC round trip adds a pixel or so); clip
    // them to the image and shrink the target in proportion.
    const QRectF clipped = source.intersected(QRectF(0, 0, image.width(), image.height()));
    if (clipped.isEmpty())
        return;
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    const QRectF dest(target.left() + (clipped.left() - source.left()) * sx,
                      target.top() + (clipped.top() - source.top()) * sy, clipped.width() * sx, clipped.height() * sy);

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Device pixels, with the screen's density: on a 2x screen the picture shrinks to twice the size.
    const QTransform& xf = painter.deviceTransform();
    const QRectF device = xf.mapRect(dest);
    const int deviceWidth = static_cast<int>(std::ceil(device.width()));
    const int deviceHeight = static_cast<int>(std::ceil(device.height()));
    const QRect pixels = clipped.toAlignedRect().intersected(image.rect());
    const bool shrinking = deviceWidth < pixels.width() || deviceHeight < pixels.height();
    if (shrinking && xf.type() <= QTransform::TxScale && deviceWidth > 0 && deviceHeight > 0) {
        // QImage's smooth scaling averages every source pixel into the smaller image (a box filter);
        // QPainter's own filter only samples four neighbours, which aliases badly at 1/10 and below.
        const QImage part = pixels == image.rect() ? image : image.copy(pixels);
        const QImage scaled =
            part.scaled(std::min(deviceWidth, pixels.width()), std::min(deviceHeight, pixels.height()),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRectF alignedDest(target.left() + (pixels.left() - source.left()) * sx,
                                 target.top() + (pixels.top() - source.top()) * sy, pixels.width() * sx,
                                 pixels.height() * sy);
        if (alignedDest != dest)
            painter.setClipRect(dest, Qt::IntersectClip);
        painter.drawImage(alignedDest, scaled);
    } else {
        painter.drawImage(dest, image, clipped);
    }
    painter.restore();
}

} // namespace picture
