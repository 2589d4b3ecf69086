// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/printer/PaperSize.h"

#include "common/Units.h"

#include <QSizeF>

namespace printer {

QPageSize pageSizeForTwips(int widthTwips, int heightTwips) {
    // Twips are 1/20 point, so the fuzzy match of points sees the size exactly as it was given.
    const QSizeF points(widthTwips / 20.0, heightTwips / 20.0);
    const QPageSize matched(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    if (matched.id() != QPageSize::Custom)
        return matched;
    const QSizeF inches(widthTwips / double(units::kTwipsPerInch), heightTwips / double(units::kTwipsPerInch));
    return QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

QString mediaNameForTwips(int widthTwips, int heightTwips) {
    const QPageSize size = pageSizeForTwips(widthTwips, heightTwips);
    if (size.id() != QPageSize::Custom)
        return QPageSize::key(size.id());
    const auto inches = [](int twips) { return QString::number(twips / double(units::kTwipsPerInch), 'g', 10); };
    return QStringLiteral("Custom.%1x%2in").arg(inches(widthTwips), inches(heightTwips));
}

} // namespace printer
