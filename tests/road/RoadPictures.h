// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

/// The pictures of tests/road/pictures.tsv and how outside readers show them, shared by the tests
/// that take them down every road to the screen and the comparison with outside readers.
namespace road {

/// One line of the table.
struct RoadPicture {
    QString file;        ///< under tests/data ("road/bmp_24bit.bmp")
    QStringList readers; ///< outside readers of reference.sh, or "=FILE"; the first is the one held to
    int tolerance = 0;   ///< largest difference of one channel at full size
    QString what;

    QString path() const;
    QString name() const; ///< the file name without its folder
};

/// Every line of the table, in its order. A table that cannot be read fails the calling test.
std::vector<RoadPicture> roadPictures();

/// How `reader` shows the picture: premultiplied ARGB32 in sRGB, or a null image with the reader's
/// complaint in `why`.
QImage outsideRendering(const RoadPicture& picture, const QString& reader, QString* why);

/// The image drawn over an opaque background, as a window or a printed page shows it.
QImage over(const QImage& image, const QColor& background);

/// Where two images differ most, over `area` (the whole of `a` when empty); sizes must match.
struct Difference {
    int largest = 0;
    QPoint at;
    QRgb mine = 0;
    QRgb theirs = 0;

    QString describe() const;
};
Difference difference(const QImage& mine, const QImage& theirs, const QRect& area = {});

} // namespace road
