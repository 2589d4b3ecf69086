// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/PictureFormats.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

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

} // namespace picture
