// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QImage>

/// A bitmap picture over pixels already in memory (clipboard contents, tests, generated pictures).
/// Reports round(px * 2540 / 96) HIMETRIC like any raster picture.
class ImagePicture final : public Picture {
public:
    explicit ImagePicture(QImage image, PictureKind kind = PictureKind::Bitmap);

    PictureKind kind() const override { return m_kind; }
    int widthHimetric() const override { return m_widthHimetric; }
    int heightHimetric() const override { return m_heightHimetric; }
    void draw(QPainter& painter, const QRectF& target, const QRectF& source) const override;
    QImage fullImage() const override { return m_image; }

    static PicturePtr make(QImage image) { return std::make_shared<const ImagePicture>(std::move(image)); }

private:
    QImage m_image;
    PictureKind m_kind;
    int m_widthHimetric;
    int m_heightHimetric;
};
