// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"
#include "platform/picture/DecodeLimits.h"
#include "platform/picture/PixelCache.h"
#include "platform/picture/RasterDecoding.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <memory>

namespace picture {

/// A bitmap or icon read from a file. It keeps only its file name and size; pixels are decoded at
/// the size they are drawn and kept in the loader's shared PixelCache, so a folder of large photos
/// never holds a full decode per picture. Immutable and thread-safe.
class RasterFilePicture final : public Picture {
public:
    RasterFilePicture(RasterSource source, PictureKind kind, std::shared_ptr<PixelCache> cache, DecodeLimits limits,
                      const QImage& firstRendition);
    ~RasterFilePicture() override;

    PictureKind kind() const override { return m_kind; }
    int widthHimetric() const override { return m_widthHimetric; }
    int heightHimetric() const override { return m_heightHimetric; }
    void draw(QPainter& painter, const QRectF& target, const QRectF& source) const override;
    QImage fullImage() const override;

    const RasterSource& source() const { return m_source; }

private:
    QImage renditionAtLeast(QSize wanted) const;

    RasterSource m_source;
    PictureKind m_kind;
    std::shared_ptr<PixelCache> m_cache;
    DecodeLimits m_limits;
    std::uint64_t m_owner;
    int m_widthHimetric;
    int m_heightHimetric;
};

/// An enhanced metafile, kept as its own bytes and drawn by playing its records onto the painter, so
/// it is sharp at any size and prints as vectors. Immutable and thread-safe.
class MetafilePicture final : public Picture {
public:
    MetafilePicture(QByteArray emf, QSize himetric, DecodeLimits limits);

    PictureKind kind() const override { return PictureKind::Metafile; }
    int widthHimetric() const override { return m_himetric.width(); }
    int heightHimetric() const override { return m_himetric.height(); }
    void draw(QPainter& painter, const QRectF& target, const QRectF& source) const override;
    /// Rendered at the metafile's own size in pixels (HIMETRIC / 26.4375) on white.
    QImage fullImage() const override;

    const QByteArray& emfData() const { return m_emf; }
    /// The same drawing as an SVG document, made when asked for.
    QByteArray svgData() const;

private:
    QByteArray m_emf;
    QSize m_himetric;
    DecodeLimits m_limits;
};

} // namespace picture
