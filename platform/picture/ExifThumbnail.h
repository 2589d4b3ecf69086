// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <optional>
#include <span>

namespace picture {

/// The small JPEG a camera embeds in a photo's EXIF block (IFD1), and the photo's orientation
/// (1 to 8, from IFD0; 1 when absent), which applies to the thumbnail as well.
struct EmbeddedThumbnail {
    QByteArray jpeg;
    int orientation = 1;
};

/// Finds the embedded thumbnail in the first bytes of a JPEG file (its APP1 "Exif" segment comes
/// before the picture data). No file I/O; never throws; every offset is checked against the bytes.
std::optional<EmbeddedThumbnail> findEmbeddedThumbnail(std::span<const std::byte> jpegHead);

/// Whether an embedded thumbnail of `thumbnail` pixels may stand in for a picture of `picture`
/// pixels (both as stored, before orientation) in a thumbnail box of `box` pixels: it must have the
/// picture's aspect ratio (a letterboxed or turned thumbnail does not) and cover what the picture
/// fitted into the box needs.
bool acceptEmbeddedThumbnail(QSize thumbnail, QSize picture, QSize box);

/// Turns pixels stored with an EXIF orientation (1 to 8) upright.
QImage uprightImage(const QImage& stored, int orientation);

} // namespace picture
