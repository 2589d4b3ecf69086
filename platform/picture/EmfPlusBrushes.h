// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlusObjects.h"

#include <optional>

namespace picture::plus {

/// A brush object: a solid colour, a hatch (its 8 x 8 pattern on device pixels), a texture (an
/// image object, its tiles flipped as its wrap mode says), a linear gradient or a path gradient
/// (a radial gradient inside its path). Nothing for a kind not drawn here or data that does not fit.
std::optional<Brush> readBrush(EmfByteReader& r, const ImageReading& reading);

} // namespace picture::plus
