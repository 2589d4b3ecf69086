// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/LoadedPictures.h"

#include "common/AppError.h"
#include "common/Rounding.h"
#include "common/Units.h"
#include "platform/picture/EmfRenderer.h"
#include "platform/picture/FileReading.h"
#include "platform/picture/Metafile.h"
#include "platform/picture/SmoothDraw.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace picture {

// Each picture takes its own owner key from the shared cache. Its HIMETRIC size comes from the
// upright size, the size after any rotation, so a turned photo reports turned dimensions.
RasterFilePicture::RasterFilePicture(RasterSource source, PictureKind kind, std::shared_ptr<PixelCache> cache,
                                     DecodeLimits limits, const QImage& firstRendition)
    : m_source(std::move(source)),
      m_kind(kind),
      m_cache(std::move(cache)),
      m_limits(limits),
      m_owner(PixelCache::newOwner()),
      m_widthHimetric(units::himetricFromPixels(m_source.uprightSize.width())),
      m_heightHimetric(units::himetricFromPixels(m_source.uprightSize.height())) {
    // A rendition made while loading is stored so that the first draw does not decode the file
    // again. A null image means there is none, and nothing is stored.
    if (!firstRendition.isNull())
        m_cache->insert(m_owner, firstRendition);
}

RasterFilePicture::~RasterFilePicture() {
    // The owner key ends with the picture, so the cache is told to drop what it keeps under it.
    m_cache->forget(m_owner);
}

QImage RasterFilePicture::renditionAtLeast(QSize wanted) const {
    // The request is clamped to the picture and to at least one pixel. For a 4000x3000 picture,
    // 8000x0 becomes 4000x1.
    wanted = wanted.boundedTo(m_source.uprightSize).expandedTo(QSize(1, 1));
    QImage image = m_cache->find(m_owner, wanted);
    // On a miss the file is decoded at the clamped size and the result is stored for later draws.
    // The returned image's size is read back by draw, so it need not equal `wanted`.
    if (image.isNull()) {
        image = decodeRaster(m_source, wanted, m_limits);
        m_cache->insert(m_owner, image);
    }
    return image;
}

void RasterFilePicture::draw(QPainter& painter, const QRectF& target, const QRectF& source) const {
    const QSize full = m_source.uprightSize;
    if (target.isEmpty() || source.width() <= 0 || source.height() <= 0 || full.isEmpty())
        return;
    // Pixels needed: the whole picture at the scale the source rectangle is drawn on the device.
    const QRectF device = painter.worldTransform().mapRect(target);
    // Device pixels per source pixel in each direction. `source` is in pixels of the full upright
    // picture, so a 400-wide source drawn 100 device pixels wide gives 0.25.
    const double sx = device.width() / source.width();
    const double sy = device.height() / source.height();
    // The 1e-6 keeps a product such as 500.0000001 from rounding up to 501. The result is never
    // above the full size and never below 1. At 0.25, 4000 px needs 1000; at 1.2 it needs all
    // 4000.
    const auto need = [](int pixels, double scale) {
        const double n = std::ceil(pixels * scale - 1e-6);
        return n >= pixels ? pixels : static_cast<int>(std::max(n, 1.0));
    };
    const QImage image = renditionAtLeast(QSize(need(full.width(), sx), need(full.height(), sy)));
    // These factors move the source rectangle from full-picture pixels into the rendition's
    // pixels. For a 1000-wide rendition of a 4000-wide picture, kx is 0.25, so a source x of 400
    // becomes 100.
    const double kx = static_cast<double>(image.width()) / full.width();
    const double ky = static_cast<double>(image.height()) / full.height();
    drawImageSmooth(painter, target, image,
                    QRectF(source.x() * kx, source.y() * ky, source.width() * kx, source.height() * ky));
}

QImage RasterFilePicture::fullImage() const {
    return renditionAtLeast(m_source.uprightSize);
}

MetafilePicture::MetafilePicture(QByteArray emf, QSize himetric, DecodeLimits limits)
    : m_emf(std::move(emf)), m_himetric(himetric), m_limits(limits) {}

void MetafilePicture::draw(QPainter& painter, const QRectF& target, const QRectF& source) const {
    // An empty target, a source without area or a metafile without size draws nothing.
    if (target.isEmpty() || source.width() <= 0 || source.height() <= 0 || m_himetric.isEmpty())
        return;
    // `whole` is where the entire metafile would land so that `source`, given in pixels of the
    // metafile's own size, falls on `target`. With target x 100, source x 10 and sx 2, the
    // metafile starts at 80.
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    const QRectF whole(target.x() - source.x() * sx, target.y() - source.y() * sy,
                       units::pixelsFromHimetric(m_himetric.width()) * sx,
                       units::pixelsFromHimetric(m_himetric.height()) * sy);
    painter.save();
    // The clip keeps the parts of `whole` outside the target unpainted. The save and restore give
    // the caller back its own clip.
    painter.setClipRect(target, Qt::IntersectClip);
    playEmf(asBytes(m_emf), painter, whole, m_limits);
    painter.restore();
}

QByteArray MetafilePicture::svgData() const {
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    const QSizeF size(units::pixelsFromHimetric(m_himetric.width()), units::pixelsFromHimetric(m_himetric.height()));
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // The output size is rounded and kept at least 1x1, while the view box keeps the fractional
    // size in pixels.
    generator.setSize(size.toSize().expandedTo(QSize(1, 1)));
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    QPainter painter(&generator);
    draw(painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    painter.end();
    return svg;
}

QImage MetafilePicture::fullImage() const {
    const double w = units::pixelsFromHimetric(m_himetric.width());
    const double h = units::pixelsFromHimetric(m_himetric.height());
    // A frame of metres would make a buffer of gigabytes: shrink what is rendered to the limits.
    double scale = 1.0;
    // A pixel of ARGB32 takes 4 bytes, so the byte limit also caps the pixel count. Scale starts
    // at 1, so small metafiles render at their own size. With a max side of 10000, a 20000x5000 px
    // frame gets at most 0.5.
    const double maxSide = std::min(m_limits.maxWidth, m_limits.maxHeight);
    const double maxPixels =
        std::min<double>(static_cast<double>(m_limits.maxPixels), static_cast<double>(m_limits.maxBytes) / 4.0);
    scale = std::min(
        {scale, maxSide / std::max(w, 1.0), maxSide / std::max(h, 1.0), std::sqrt(maxPixels / std::max(w * h, 1.0))});
    const int pw = std::max(1, rounding::roundToInt(w * scale));
    const int ph = std::max(1, rounding::roundToInt(h * scale));
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    // A null image means the buffer could not be allocated.
    if (image.isNull())
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    // A new QImage's pixels are not set, so the white background has to be painted before playing.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The source is the whole frame in its own pixels and the target is the scaled image, so draw
    // shrinks the playback to fit.
    draw(painter, QRectF(0, 0, pw, ph), QRectF(0, 0, w, h));
    return image;
}

std::optional<MetafileData> metafileData(const Picture& picture) {
    // svgData renders a fresh SVG on each call; only metafile pictures have data here.
    if (const auto* metafile = dynamic_cast<const MetafilePicture*>(&picture))
        return MetafileData{metafile->emfData(), metafile->svgData()};
    return std::nullopt;
}

std::optional<QString> fileFormatName(const Picture& picture) {
    if (dynamic_cast<const MetafilePicture*>(&picture))
        return formatName(FileFormat::Emf);
    // Raster pictures report the format their source was recognised as; any other picture, such as
    // an in-memory one, reports nothing.
    const auto* raster = dynamic_cast<const RasterFilePicture*>(&picture);
    if (!raster)
        return std::nullopt;
    return formatName(raster->source().format);
}

} // namespace picture
