// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/ImagePicture.h"

#include "common/Units.h"
#include "platform/picture/SmoothDraw.h"

#include <QPainter>

// The HIMETRIC sizes are fixed here from the image's pixel size; m_image is declared first, so it
// is already moved in when they are computed.
ImagePicture::ImagePicture(QImage image, PictureKind kind)
    : m_image(std::move(image)),
      m_kind(kind),
      m_widthHimetric(units::himetricFromPixels(m_image.width())),
      m_heightHimetric(units::himetricFromPixels(m_image.height())) {}

void ImagePicture::draw(QPainter& painter, const QRectF& target, const QRectF& source) const {
    // `source` is in the image's own pixels, because this picture always draws from its one
    // full-size image.
    picture::drawImageSmooth(painter, target, m_image, source);
}
