// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPageSize>
#include <QString>

namespace printer {

/// The paper of a portrait-sense size in twips: the standard size it matches (8.5 x 11 in is
/// Letter, 8.27 x 11.69 in is A4, within a few points) or a custom size of exactly those measures.
/// Pure; the size must be positive.
QPageSize pageSizeForTwips(int widthTwips, int heightTwips);

/// The printer system's name for that paper: the standard size's key ("Letter", "A4") or
/// "Custom.<w>x<h>in" with the measures in inches.
QString mediaNameForTwips(int widthTwips, int heightTwips);

} // namespace printer
