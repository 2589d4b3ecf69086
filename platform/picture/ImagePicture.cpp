// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/ImagePicture.h"

#include "common/Units.h"

#include <QPainter>

ImagePicture::ImagePicture(QImage image, PictureKind kind)
    : m_image(std::move(image)),
      m_kind(kind),
      m_widthHimetric(units::himetricFromPixels(m_image.width())),
      m_heightHimetric(units::himetricFromPixels(m_image.height())) {}

void ImagePicture::draw(QPainter& painter, const QRectF& target, const QRectF& source) const {
    if (m_image.isNull() || target.isEmpty())
        return;
    // Source rectangles may run past the pixels (the HIMETRIC round trip adds a pixel or so); clip
    // them to the image and shrink the target in proportion.
    const QRectF bounds(0, 0, m_image.width(), m_image.height());
    const QRectF clipped = source.intersected(bounds);
    if (clipped.isEmpty() || source.width() <= 0 || source.height() <= 0)
        return;
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    const QRectF dest(target.left() + (clipped.left() - source.left()) * sx,
                      target.top() + (clipped.top() - source.top()) * sy, clipped.width() * sx, clipped.height() * sy);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(dest, m_image, clipped);
    painter.restore();
}
