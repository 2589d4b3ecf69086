// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <cstddef>
#include <span>

class QIODevice;

namespace picture {

/// Converts pixels that carry a colour space other than sRGB (from the picture's embedded profile)
/// to sRGB, and leaves every image without a colour space: a picture without a profile is taken as
/// sRGB everywhere, so untagged and sRGB-tagged pictures cost nothing here. A profile Qt cannot
/// apply (a lookup-table profile, a CMYK one) leaves the pixels as they are. Thread-safe.
void convertToSrgb(QImage& image);

/// The colour space of an embedded ICC profile, or an invalid one when the profile is missing or
/// cannot be applied.
QColorSpace colourSpaceOfProfile(const QByteArray& icc);

/// The ICC profile a JPEG carries in its APP2 "ICC_PROFILE" segments, put together in their
/// sequence order, or empty (none, or a chunk missing). Reads only the segments before the picture
/// data; every length is checked against `jpeg`.
QByteArray jpegIccProfile(std::span<const std::byte> jpeg);

/// Whether the PNG read from `device` embeds an ICC profile (an iCCP chunk before its picture
/// data). Qt's reader also makes a colour space of gAMA and cHRM chunks, which other readers ignore;
/// only an embedded profile counts. Leaves the device where it was.
bool pngHasIccProfile(QIODevice& device);

} // namespace picture
