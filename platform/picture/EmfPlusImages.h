// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlusObjects.h"

namespace picture::plus {

/// An image object: a bitmap written as pixels or as a compressed file (BMP, PNG, JPEG, GIF...),
/// decoded within the reading's limits, or an enhanced metafile that passes its checks, kept to be
/// drawn. Windows metafiles and whatever does not decode give an image that is not usable.
Image readImage(EmfByteReader& r, const ImageReading& reading);

} // namespace picture::plus
