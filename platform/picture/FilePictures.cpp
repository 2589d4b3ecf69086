// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/FilePictures.h"

#include "common/AppError.h"
#include "common/Rounding.h"
#include "common/Units.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/EmfRenderer.h"
#include "platform/picture/JpegSalvage.h"
#include "platform/picture/Metafile.h"
#include "platform/picture/PcxDecoder.h"
#include "platform/picture/PictureFiles.h"
#include "platform/picture/SmoothDraw.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>
#include <new>

namespace picture {
namespace {

// Maps a raster format to the format name QImageReader is given; PCX has no Qt reader and yields
// an empty name, which decodeUnchecked never uses because it decodes PCX itself.
QByteArray qtFormatName(RasterFormat format) {
    switch (format) {
    case RasterFormat::Jpeg:
        return QByteArrayLiteral("jpeg");
    case RasterFormat::Png:
        return QByteArrayLiteral("png");
    case RasterFormat::Gif:
        return QByteArrayLiteral("gif");
    case RasterFormat::Bmp:
        return QByteArrayLiteral("bmp");
    case RasterFormat::Ico:
        return QByteArrayLiteral("ico");
    case RasterFormat::Pcx:
        break;
    }
    return {};
}

// Pixels in a format that draws and scales quickly; palettes and one-bit pixels are expanded.
QImage drawable(QImage image) {
    // Pictures with alpha become premultiplied ARGB32 and all others RGB32, so palette, grey and
    // one-bit images are expanded once here rather than on every draw.
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    return image;
}

// A JPEG whose picture data is damaged is shown as far as it decodes, the rest grey, as viewers do;
// the strict reader gives nothing for it, so it reads the intact part closed with an end marker.
QImage readDamagedJpeg(const QString& path, QSize scaledSize, const DecodeLimits& limits) {
    // The whole file is read, up to limits.maxBytes, and each salvaged candidate is tried in turn;
    // the first one that decodes is returned, and null means none did.
    const QByteArray bytes = readPictureFile(path, limits.maxBytes);
    for (QByteArray& salvaged : salvagedJpegs(bytes)) {
        QBuffer buffer(&salvaged);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setDecideFormatFromContent(false);
        // Qt's allocation limit is in megabytes, so maxBytes is shifted down by 20 (256 MiB gives
        // 256) and capped at 1 << 30 to keep the int cast in range.
        reader.setAllocationLimit(static_cast<int>(std::min<std::int64_t>(limits.maxBytes >> 20, 1 << 30)));
        reader.setAutoTransform(true);
        // An invalid size means the strict read asked for no scaling, so the salvaged picture is
        // read at full size.
        if (scaledSize.isValid())
            reader.setScaledSize(scaledSize);
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return {};
}

// Decodes at most `wanted` pixels. decodeRaster has already bounded `wanted` to the upright size
// and to at least 1x1, and any error becomes an invalid-picture exception.
QImage decodeUnchecked(const RasterSource& source, QSize wanted, const DecodeLimits& limits) {
    QImage image;
    // BMP and PCX are read whole into memory and go through their own decoders; every other format
    // is streamed from the file by QImageReader.
    if (source.format == RasterFormat::Pcx || source.format == RasterFormat::Bmp) {
        const QByteArray bytes = readPictureFile(source.path, limits.maxBytes);
        DecodedImage decoded =
            source.format == RasterFormat::Bmp ? decodeBmp(asBytes(bytes), limits) : decodePcx(asBytes(bytes), limits);
        if (!decoded.ok())
            throwInvalidPicture(source.path, decoded.error);
        image = std::move(decoded.image);
    } else {
        QFile file(source.path);
        openPictureFile(file);
        QImageReader reader(&file, qtFormatName(source.format));
        // The sniffed format decides the reader, not the reader's own guess from the content.
        reader.setDecideFormatFromContent(false);
        reader.setAllocationLimit(static_cast<int>(std::min<std::int64_t>(limits.maxBytes >> 20, 1 << 30)));
        const QSize stored = reader.size();
        // reader.size() reads only the header and gives the stored size, before any EXIF turn; an
        // invalid size means the header could not be parsed.
        if (!stored.isValid())
            throwInvalidPicture(source.path, QStringLiteral("damaged header"));
        // The stored size is checked at four bytes a pixel before any pixel memory is allocated.
        if (!fitsLimits(stored.width(), stored.height(), 4, limits))
            throwInvalidPicture(source.path, QStringLiteral("too large for memory"));
        if (source.format == RasterFormat::Jpeg) {
            reader.setAutoTransform(true);
            if (wanted.width() < stored.width() || wanted.height() < stored.height()) {
                // The reader scales in the file's own orientation, before turning the picture upright.
                const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
                reader.setScaledSize(turned ? wanted.transposed() : wanted);
            }
        } else {
            // Only JPEG is turned upright; the other formats keep their stored pixels.
            reader.setAutoTransform(false);
        }
        image = reader.read();
        if (image.isNull() && source.format == RasterFormat::Jpeg)
            image = readDamagedJpeg(source.path, reader.scaledSize(), limits);
        if (image.isNull())
            throwInvalidPicture(source.path, QStringLiteral("damaged picture data"));
    }
    image = drawable(std::move(image));
    // A null image after conversion is treated as failed allocation.
    if (image.isNull())
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    // A last smooth scale is done only when the decoder returned more than `wanted`. Bounding to
    // the image size means this never enlarges, and IgnoreAspectRatio makes each side land exactly
    // on its bound.
    if (image.width() > wanted.width() || image.height() > wanted.height())
        image = image.scaled(wanted.boundedTo(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// Clamps `wanted` to between 1x1 and the upright size, and turns std::bad_alloc from decoding into
// the application's out-of-memory error.
QImage decodeRaster(const RasterSource& source, QSize wanted, const DecodeLimits& limits) {
    wanted = wanted.boundedTo(source.uprightSize).expandedTo(QSize(1, 1));
    try {
        return decodeUnchecked(source, wanted, limits);
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    }
}

// For JPEG, takes the coarsest reduction of 1/8, 1/4 or 1/2 that still covers `atLeast`. For
// example, 4000x3000 with atLeast 256x192 decodes at 500x375, and with 600x450 at 1000x750; a
// non-JPEG picture, or one with no size, decodes in full.
QImage decodeRasterCovering(const RasterSource& source, QSize atLeast, const DecodeLimits& limits) {
    const QSize full = source.uprightSize;
    if (source.format != RasterFormat::Jpeg || full.isEmpty())
        return decodeRaster(source, full, limits);
    // The reader picks its reduction by whole divisions of the stored size, so asking for exactly
    // the reduced size (rounded down) gets the decoder's own output without a further scaling.
    for (const int n : {8, 4, 2}) {
        const QSize reduced(full.width() / n, full.height() / n);
        if (reduced.width() >= atLeast.width() && reduced.height() >= atLeast.height())
            return decodeRaster(source, reduced, limits);
    }
    // No reduction covers `atLeast`, so the JPEG decodes at full size.
    return decodeRaster(source, full, limits);
}

// Each picture gets its own owner key in the shared PixelCache, and its himetric extent comes from
// the upright pixel size. A non-null first rendition is stored so that the first draw or thumbnail
// needs no decode.
RasterFilePicture::RasterFilePicture(RasterSource source, PictureKind kind, std::shared_ptr<PixelCache> cache,
                                     DecodeLimits limits, const QImage& firstRendition)
    : m_source(std::move(source)),
      m_kind(kind),
      m_cache(std::move(cache)),
      m_limits(limits),
      m_owner(PixelCache::newOwner()),
      m_widthHimetric(units::himetricFromPixels(m_source.uprightSize.width())),
      m_heightHimetric(units::himetricFromPixels(m_source.uprightSize.height())) {
    if (!firstRendition.isNull())
        m_cache->insert(m_owner, firstRendition);
}

RasterFilePicture::~RasterFilePicture() {
    // Drops every rendition cached under this picture's owner key, so the shared budget is not
    // held by pictures that no longer exist.
    m_cache->forget(m_owner);
}

QImage RasterFilePicture::renditionAtLeast(QSize wanted) const {
    wanted = wanted.boundedTo(m_source.uprightSize).expandedTo(QSize(1, 1));
    QImage image = m_cache->find(m_owner, wanted);
    // On a cache miss, decodes at the clamped size and stores the result under this picture's
    // owner for later draws.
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
    const double sx = device.width() / source.width();
    const double sy = device.height() / source.height();
    const auto need = [](int pixels, double scale) {
        // The small epsilon keeps floating error from asking one pixel too many: for a full width
        // of 4000 drawn at 0.125, 500.0000001 would otherwise round up to 501. The result stays
        // between 1 and the full size.
        const double n = std::ceil(pixels * scale - 1e-6);
        return n >= pixels ? pixels : static_cast<int>(std::max(n, 1.0));
    };
    const QImage image = renditionAtLeast(QSize(need(full.width(), sx), need(full.height(), sy)));
    // The rendition may be smaller than the picture, so the source rectangle is rescaled into the
    // rendition's own pixels before drawing.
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
    if (target.isEmpty() || source.width() <= 0 || source.height() <= 0 || m_himetric.isEmpty())
        return;
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    // Places the whole frame so that the source rectangle falls on the target. For example, source
    // x 10 drawn at scale 2 starts the frame 20 units left of the target.
    const QRectF whole(target.x() - source.x() * sx, target.y() - source.y() * sy,
                       units::pixelsFromHimetric(m_himetric.width()) * sx,
                       units::pixelsFromHimetric(m_himetric.height()) * sy);
    // Save and restore keep the clip to the target from reaching the caller's later painting.
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    playEmf(asBytes(m_emf), painter, whole, m_limits);
    painter.restore();
}

QByteArray MetafilePicture::svgData() const {
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    // The SVG is drawn at the frame's size in pixels; the generator's integer size is at least
    // 1x1, while the view box keeps the exact fractional size.
    const QSizeF size(units::pixelsFromHimetric(m_himetric.width()), units::pixelsFromHimetric(m_himetric.height()));
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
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
    const double maxSide = std::min(m_limits.maxWidth, m_limits.maxHeight);
    const double maxPixels =
        std::min<double>(static_cast<double>(m_limits.maxPixels), static_cast<double>(m_limits.maxBytes) / 4.0);
    // The scale only ever shrinks. For example, a frame of 20000x10000 pixels with a largest side
    // of 10000 renders at 0.5, and the square root keeps the pixel count within both maxPixels and
    // maxBytes at four bytes a pixel.
    scale = std::min(
        {scale, maxSide / std::max(w, 1.0), maxSide / std::max(h, 1.0), std::sqrt(maxPixels / std::max(w * h, 1.0))});
    const int pw = std::max(1, rounding::roundToInt(w * scale));
    const int ph = std::max(1, rounding::roundToInt(h * scale));
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    // The buffer is filled white first, so areas the metafile leaves unpainted come out white
    // rather than transparent.
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, pw, ph), QRectF(0, 0, w, h));
    return image;
}

// Only metafile pictures carry EMF and SVG data; every other picture gives nullopt.
std::optional<MetafileData> metafileData(const Picture& picture) {
    if (const auto* metafile = dynamic_cast<const MetafilePicture*>(&picture))
        return MetafileData{metafile->emfData(), metafile->svgData()};
    return std::nullopt;
}

std::optional<QString> fileFormatName(const Picture& picture) {
    // A metafile is checked first; a picture that is neither a metafile nor a raster file picture
    // has no file format name.
    if (dynamic_cast<const MetafilePicture*>(&picture))
        return QStringLiteral("EMF");
    const auto* raster = dynamic_cast<const RasterFilePicture*>(&picture);
    if (!raster)
        return std::nullopt;
    switch (raster->source().format) {
    case RasterFormat::Jpeg:
        return QStringLiteral("JPEG");
    case RasterFormat::Png:
        return QStringLiteral("PNG");
    case RasterFormat::Gif:
        return QStringLiteral("GIF");
    case RasterFormat::Bmp:
        return QStringLiteral("BMP");
    case RasterFormat::Ico:
        return QStringLiteral("ICO");
    case RasterFormat::Pcx:
        return QStringLiteral("PCX");
    }
    return std::nullopt;
}

} // namespace picture
