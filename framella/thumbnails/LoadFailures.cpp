// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/LoadFailures.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>

namespace thumbnails {

AppError loadFailureError(const std::vector<AppError>& failures, int total) {
    const int count = static_cast<int>(failures.size());
    // For 7 failures of 40 files, the first five descriptions are listed, then "and 2 more", and "
    // (7 of 40 files could not be read)" is appended to that last line.
    const QString counted = count == 1 ? QStringLiteral(" (1 of %1 files could not be read)").arg(total)
                                       : QStringLiteral(" (%1 of %2 files could not be read)").arg(count).arg(total);
    QStringList lines;
    for (int i = 0; i < std::min(count, kFailuresNamed); ++i)
        lines << failures[static_cast<std::size_t>(i)].description();
    if (count > kFailuresNamed)
        lines << QStringLiteral("and %1 more").arg(count - kFailuresNamed);
    // front() needs at least one failure; its number and source stand for the whole report.
    const AppError& first = failures.front();
    return AppError(first.number(), lines.join(QStringLiteral("\r\n")) + counted, first.source());
}

void paintBrokenPictureMark(QPainter& painter, const QRect& area) {
    // The mark is at most 24 pixels and leaves 2 pixels on each side: a 20×30 area gives 16. Below
    // 8 nothing is drawn.
    const int side = std::min({24, area.width() - 4, area.height() - 4});
    if (side < 8)
        return;
    const QRectF page(area.center().x() - side * 0.4, area.center().y() - side * 0.5, side * 0.8, side);
    // The cut-off top-right corner is a quarter of the side.
    const double fold = side * 0.25;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    // The painter's pen, brush and hints are restored for the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(96, 96, 96), 1.0));
    painter.setBrush(QColor(240, 240, 240));
    painter.drawPath(outline);
    // The cross sits a third of the fold below the page centre, away from the cut corner.
    const QPointF c = page.center() + QPointF(0, fold / 3);
    const double r = side * 0.18;
    painter.setPen(QPen(QColor(200, 0, 0), std::max(1.5, side / 12.0), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    painter.restore();
}

} // namespace thumbnails
