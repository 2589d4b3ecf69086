// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/RasterDecoding.h"

#include "common/AppError.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/ColourProfiles.h"
#include "platform/picture/FileReading.h"
#include "platform/picture/HeifDecoder.h"
#include "platform/picture/JpegSalvage.h"
#include "platform/picture/PcxDecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <cmath>
#include <functional>
#include <new>

namespace picture {
namespace {

int allocationLimitMb(const DecodeLimits& limits) {
    return static_cast<int>(std::min<std::int64_t>(limits.maxBytes >> 20, 1 << 30));
}

// A JPEG whose picture data is damaged is shown as far as it decodes, the rest grey, as viewers do;
// the strict reader gives nothing for it, so it reads the intact part closed with an end marker.
QImage readDamagedJpeg(const QByteArray& bytes, QSize scaledSize, const DecodeLimits& limits, bool upright) {
    for (QByteArray& salvaged : salvagedJpegs(bytes)) {
        QBuffer buffer(&salvaged);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setDecideFormatFromContent(false);
        reader.setAllocationLimit(allocationLimitMb(limits));
        reader.setAutoTransform(upright);
        if (scaledSize.isValid())
            reader.setScaledSize(scaledSize);
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return {};
}

/// A Qt reader on an opened picture file, measured: the same checks and reasons for every view.
struct MeasuredReader {
    QSize stored;
    bool quarterTurned = false;
};
MeasuredReader measure(QImageReader& reader, const QString& path, FileFormat format, const DecodeLimits& limits,
                       bool upright = true) {
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(allocationLimitMb(limits));
    MeasuredReader measured;
    measured.stored = reader.size();
    if (!measured.stored.isValid() || measured.stored.isEmpty())
        throwInvalidPicture(path, QStringLiteral("damaged header"));
    if (!fitsLimits(measured.stored.width(), measured.stored.height(), 4, limits))
        throwInvalidPicture(path, QStringLiteral("too large for memory"));
    // Only JPEGs are turned upright by their EXIF orientation, as cameras mean them to be.
    reader.setAutoTransform(upright && format == FileFormat::Jpeg);
    if (upright && format == FileFormat::Jpeg)
        measured.quarterTurned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    return measured;
}

// Pictures read by our own decoders are decoded whole, whatever size is wanted (a HEIF picture
// through its own thumbnail when that covers `atLeast`).
QImage decodeOwn(const QByteArray& bytes, const QString& path, FileFormat format, const DecodeLimits& limits,
                 QSize atLeast = {}) {
    DecodedImage decoded;
    if (format == FileFormat::Bmp)
        decoded = decodeBmp(asBytes(bytes), limits);
    else if (format == FileFormat::Pcx)
        decoded = decodePcx(asBytes(bytes), limits);
    else
        decoded = decodeHeif(asBytes(bytes), limits, atLeast);
    if (!decoded.ok())
        throwInvalidPicture(path, decoded.error);
    return std::move(decoded.image);
}

bool isHeif(FileFormat format) {
    return format == FileFormat::Heif || format == FileFormat::Avif;
}

/// Reads a picture of a format Qt decodes from `device` at (about) `wanted` pixels (whole when not
/// valid). `wholeFile` gives the file's bytes for salvaging damaged JPEG data.
QImage readWithQt(QIODevice& device, const QString& name, FileFormat format, QSize wanted, const DecodeLimits& limits,
                  bool upright, const std::function<QByteArray()>& wholeFile) {
    // Qt makes a PNG's gamma chunks a colour space too; other readers go by an embedded profile only.
    const bool profiled = format == FileFormat::Jpeg || format == FileFormat::Tiff || format == FileFormat::WebP ||
                          (format == FileFormat::Png && pngHasIccProfile(device));
    QImageReader reader(&device, qtReaderName(format));
    const MeasuredReader measured = measure(reader, name, format, limits, upright);
    // The JPEG reader scales in the file's own orientation, before turning the picture upright.
    if (format == FileFormat::Jpeg && wanted.isValid() &&
        (wanted.width() < measured.stored.width() || wanted.height() < measured.stored.height()))
        reader.setScaledSize(measured.quarterTurned ? wanted.transposed() : wanted);
    QImage image = reader.read();
    if (image.isNull() && format == FileFormat::Jpeg)
        image = readDamagedJpeg(wholeFile(), reader.scaledSize(), limits, upright);
    if (image.isNull())
        throwInvalidPicture(name, QStringLiteral("damaged picture data"));
    if (!profiled)
        image.setColorSpace(QColorSpace());
    return image;
}

QImage decodeUnchecked(const RasterSource& source, QSize wanted, const DecodeLimits& limits,
                       const QByteArray& held = {}) {
    if (qtReaderName(source.format).isEmpty())
        return drawablePixels(decodeOwn(held.isEmpty() ? readPictureFile(source.path, limits.maxBytes) : held,
                                        source.path, source.format, limits, wanted),
                              wanted);
    if (!held.isEmpty()) {
        QByteArray data = held; // shared, not copied: the buffer only reads
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        return drawablePixels(
            readWithQt(buffer, source.path, source.format, wanted, limits, true, [&] { return held; }), wanted);
    }
    QFile file(source.path);
    openPictureFile(file);
    return drawablePixels(readWithQt(file, source.path, source.format, wanted, limits, true,
                                     [&] { return readPictureFile(source.path, limits.maxBytes); }),
                          wanted);
}

} // namespace

QImage drawablePixels(QImage image, QSize atMost) {
    const QColorSpace space = image.colorSpace();
    // Palettes and one-bit pixels are expanded into a format that draws and scales quickly.
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    if (image.isNull())
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    if (atMost.isValid() && (image.width() > atMost.width() || image.height() > atMost.height()))
        image = image.scaled(atMost.boundedTo(image.size()).expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    // Shrunk first: converting the colours of a thumbnail costs next to nothing.
    image.setColorSpace(space);
    convertToSrgb(image);
    return image;
}

OpenedRaster openRaster(QFile& file, FileFormat format, const DecodeLimits& limits, QSize box) {
    return openRaster(file, file.fileName(), format, limits, box);
}

OpenedRaster openRaster(QIODevice& file, const QString& path, FileFormat format, const DecodeLimits& limits,
                        QSize box) {
    try {
        OpenedRaster opened;
        opened.source = RasterSource{path, format, {}};
        if (format == FileFormat::Bmp || format == FileFormat::Pcx) {
            opened.pixels =
                drawablePixels(decodeOwn(readOpenedPictureFile(file, path, limits.maxBytes), path, format, limits));
            opened.source.uprightSize = opened.pixels.size();
            return opened;
        }
        if (isHeif(format)) {
            const QByteArray bytes = readOpenedPictureFile(file, path, limits.maxBytes);
            const HeifSize size = heifSize(asBytes(bytes), limits);
            if (!size.error.isEmpty())
                throwInvalidPicture(path, size.error);
            opened.source.uprightSize = size.size;
            if (box.isValid()) {
                const QSize need = size.size.scaled(box, Qt::KeepAspectRatio).boundedTo(size.size).expandedTo({1, 1});
                DecodedImage decoded = decodeHeif(asBytes(bytes), limits, need);
                if (!decoded.ok())
                    throwInvalidPicture(path, decoded.error);
                opened.pixels = drawablePixels(std::move(decoded.image));
            }
            return opened;
        }
        if (qtReaderName(format).isEmpty() || !file.seek(0))
            throwInvalidPicture(path, QStringLiteral("not a picture format we read"));
        QImageReader reader(&file, qtReaderName(format));
        const MeasuredReader measured = measure(reader, path, format, limits);
        opened.quarterTurned = measured.quarterTurned;
        opened.source.uprightSize = measured.quarterTurned ? measured.stored.transposed() : measured.stored;
        return opened;
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    }
}

namespace {

QImage decodeRasterHeld(const RasterSource& source, QSize wanted, const DecodeLimits& limits, const QByteArray& held) {
    wanted = wanted.boundedTo(source.uprightSize).expandedTo(QSize(1, 1));
    try {
        return decodeUnchecked(source, wanted, limits, held);
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    }
}

} // namespace

QImage decodeRaster(const RasterSource& source, QSize wanted, const DecodeLimits& limits) {
    return decodeRasterHeld(source, wanted, limits, {});
}

QImage decodeRasterCovering(const RasterSource& source, QSize atLeast, const DecodeLimits& limits,
                            const QByteArray& held) {
    const QSize full = source.uprightSize;
    if (isHeif(source.format) && !full.isEmpty()) {
        // Its own thumbnail when that covers the size, handed out unshrunk.
        try {
            return drawablePixels(decodeOwn(held.isEmpty() ? readPictureFile(source.path, limits.maxBytes) : held,
                                            source.path, source.format, limits, atLeast));
        } catch (const std::bad_alloc&) {
            throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
        }
    }
    if (source.format != FileFormat::Jpeg || full.isEmpty())
        return decodeRasterHeld(source, full, limits, held);
    // The reader picks its reduction by whole divisions of the stored size, so asking for exactly
    // the reduced size (rounded down) gets the decoder's own output without a further scaling.
    for (const int n : {8, 4, 2}) {
        const QSize reduced(full.width() / n, full.height() / n);
        if (reduced.width() >= atLeast.width() && reduced.height() >= atLeast.height())
            return decodeRasterHeld(source, reduced, limits, held);
    }
    return decodeRasterHeld(source, full, limits, held);
}

QImage decodePictureBytes(const QByteArray& bytes, const QString& name, FileFormat format, const DecodeLimits& limits,
                          bool upright) {
    try {
        if (bytes.size() > limits.maxBytes)
            throwInvalidPicture(name, QStringLiteral("too large for memory"));
        if (format == FileFormat::Unknown || format == FileFormat::Emf)
            throwInvalidPicture(name, QStringLiteral("not a picture format we read"));
        if (qtReaderName(format).isEmpty())
            return drawablePixels(decodeOwn(bytes, name, format, limits));
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        return drawablePixels(readWithQt(buffer, name, format, {}, limits, upright, [&] { return bytes; }));
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    }
}

} // namespace picture
