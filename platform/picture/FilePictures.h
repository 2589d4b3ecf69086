// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"
#include "platform/picture/DecodeLimits.h"
#include "platform/picture/PictureFormats.h"
#include "platform/picture/PixelCache.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

class QFile;
class QIODevice;

namespace picture {

/// Where a raster picture's pixels come from and how they are turned upright.
struct RasterSource {
    QString path;
    FileFormat format = FileFormat::Bmp;
    /// Pixel size of the upright picture (after the JPEG's EXIF orientation).
    QSize uprightSize;
};

/// A raster file opened and measured. Formats whose decoder reads the whole file at once (BMP, PCX)
/// come with their pixels; so does a HEIF picture whose own thumbnail serves the box asked for.
struct OpenedRaster {
    RasterSource source;
    /// JPEG: the picture is stored a quarter turn off upright (its stored size is uprightSize turned).
    bool quarterTurned = false;
    /// Upright sRGB pixels (the whole picture, or at least what the box needs), or null.
    QImage pixels;
};

/// Measures the raster picture file open in `file` (read from its start), of `format` as
/// sniffFormat found it. The grid, the previews, printing, the clipboard and the EXIF viewer all
/// come through here, so a file that one of them refuses, every one refuses with the same reason.
/// Throws AppError 481 with a reason when it cannot be read. With a valid `box`, a HEIF picture
/// hands out pixels that draw it fitted into `box`, through its own thumbnail when that serves.
/// Thread-safe for different files.
OpenedRaster openRaster(QFile& file, FileFormat format, const DecodeLimits& limits, QSize box = {});
/// The same for a file's bytes open in `device` (read from memory), `path` naming the file.
OpenedRaster openRaster(QIODevice& device, const QString& path, FileFormat format, const DecodeLimits& limits,
                        QSize box = {});

/// Decodes the picture at `source` at (about) `wanted` pixels, upright, in sRGB: JPEGs decode at
/// 1/2, 1/4 or 1/8 scale when that is enough, other formats decode whole and are shrunk smoothly.
/// Throws AppError 53 when the file has gone and 481 when it cannot be decoded. Thread-safe.
QImage decodeRaster(const RasterSource& source, QSize wanted, const DecodeLimits& limits);
/// Decodes the picture for drawing at no more than `atLeast` pixels, leaving the one shrinking step
/// to the caller (two in a row would blur fine detail): a JPEG at the smallest of the decoder's
/// own reductions (1/2, 1/4, 1/8) that still covers `atLeast`, a HEIF picture through its own
/// thumbnail when that covers it, other formats whole. Upright, sRGB; throws as decodeRaster does.
/// `held`, when not empty, is the whole file already read into memory: it is decoded instead of
/// the file. Thread-safe.
QImage decodeRasterCovering(const RasterSource& source, QSize atLeast, const DecodeLimits& limits,
                            const QByteArray& held = {});

/// Decodes a whole picture held in memory (`format` as sniffFormat found it) as the views decode a
/// file: the same decoders, the same salvage of damaged JPEG data, the same sRGB conversion and the
/// same reasons. With `upright` false a JPEG stays as stored, whatever its EXIF orientation. Throws
/// InvalidPicture (AppError 481) naming `name`, with the reason apart. Thread-safe.
QImage decodePictureBytes(const QByteArray& bytes, const QString& name, FileFormat format, const DecodeLimits& limits,
                          bool upright = true);

/// Turns freshly decoded pixels into what every view draws: RGB32 (ARGB32 premultiplied with
/// alpha), no larger than `atMost` (when valid), converted from their colour space to sRGB.
QImage drawablePixels(QImage image, QSize atMost = {});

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
