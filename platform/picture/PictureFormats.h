// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <span>

namespace picture {

/// The picture file formats the loader reads, recognised by content whatever the file is called.
enum class FileFormat {
    Unknown,
    Jpeg,
    Png,
    Gif,
    Bmp, ///< a bitmap file ("BM"), or a bare bitmap header without the file header (a DIB)
    Ico,
    Pcx,
    Emf,
    WebP,
    Tiff,
    Heif, ///< HEIC and other HEIF pictures
    Avif,
};

/// How many bytes of a file's beginning sniffFormat looks at.
constexpr qsizetype kSniffBytes = 128;

/// The format a file's first bytes (at least kSniffBytes of them when the file is that long) show.
FileFormat sniffFormat(std::span<const std::byte> head);

/// The Qt image reader that decodes the format, or empty for formats with a decoder of our own.
QByteArray qtReaderName(FileFormat format);
/// The MIME type the desktop's thumbnail cache records ("image/jpeg"), empty for Unknown and Emf.
QString mimeType(FileFormat format);
/// The raster format of a MIME type recorded by mimeType, or Unknown.
FileFormat formatOfMimeType(const QString& type);
/// The name shown to the user ("JPEG", "PNG", "HEIF", ...).
QString formatName(FileFormat format);

} // namespace picture
