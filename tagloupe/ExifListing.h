// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tagloupe/metadata/PictureMetadata.h"

#include <QString>
#include <QStringList>

/// The tag list's line of one EXIF property item: its name, a blank, and its value formatted by its
/// type (text, decimal numbers, numerator/denominator pairs, hexadecimal bytes, or for the other
/// types the type code and the byte length). Raises the item's AppError if a value can't be read.
QString exifTagLine(const metadata::PropertyItem& item);

/// The lines of every item of `image`, in item order.
QStringList exifTagLines(const metadata::MetadataImage& image);
