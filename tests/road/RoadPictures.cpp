// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/road/RoadPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace road {
namespace {

// The test data root, formed by joining the FRAMELLA_TESTS_DIR macro and "/data" into one string
// literal.
QString dataFolder() {
    return QStringLiteral(FRAMELLA_TESTS_DIR "/data");
}

} // namespace

// Absolute names are kept as they are, which lets clipboardPngOf point a picture at a temporary
// file. Relative names are resolved under the data folder, so "road/bmp_24bit.bmp" becomes <tests
// dir>/data/road/bmp_24bit.bmp.
QString RoadPicture::path() const {
    return QDir::isAbsolutePath(file) ? file : dataFolder() + QLatin1Char('/') + file;
}

QString RoadPicture::name() const {
    return QFileInfo(file).fileName();
}

std::vector<RoadPicture> roadPictures() {
    std::vector<RoadPicture> pictures;
    QFile table(QStringLiteral(FRAMELLA_TESTS_DIR "/road/pictures.tsv"));
    // ADD_FAILURE marks the calling test as failed but lets it go on, and an empty list is
    // returned; Road::SetUp then stops on its own non-empty assertion.
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << table.fileName().toStdString();
        return pictures;
    }
    int number = 0;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        // Every physical line is counted, blank and '#' lines included, so a reported line number
        // matches the line in the file.
        ++number;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool numeric = false;
        RoadPicture picture;
        // A line without exactly four tab-separated fields leaves numeric false, so the check
        // below rejects it along with lines whose tolerance is not a number.
        if (fields.size() == 4) {
            picture.file = fields[0];
            // SkipEmptyParts drops empty entries, so "a,,b" gives two readers and a lone "," gives
            // none, and the line is then rejected.
            picture.readers = fields[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
            picture.tolerance = fields[2].toInt(&numeric);
            picture.what = fields[3];
        }
        // A rejected line fails the test but parsing goes on, so one run reports every bad line.
        // The picture file must also exist.
        if (!numeric || picture.readers.isEmpty() || !QFileInfo::exists(picture.path())) {
            ADD_FAILURE() << "pictures.tsv line " << number
                          << " is not a picture, readers, tolerance and what: " << line.toStdString();
            continue;
        }
        pictures.push_back(picture);
    }
    return pictures;
}

// Runs reference.sh with the reader name, the input path and an output PNG path, then allows it
// 60000 ms. A timeout, a crash or a non-zero exit gives a null image with the script's stderr in
// why.
QImage outsideRendering(const RoadPicture& picture, const QString& reader, QString* why) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("reference.png"));
    QProcess process;
    process.start(QStringLiteral(FRAMELLA_TESTS_DIR "/road/reference.sh"), {reader, picture.path(), out});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *why = QStringLiteral("%1 refuses it: %2").arg(reader, QString::fromUtf8(process.readAllStandardError()));
        return {};
    }
    // The PNG is read into memory here, before the temporary folder and its file are removed at
    // return.
    QImage image(out);
    if (image.isNull())
        *why = QStringLiteral("%1 wrote nothing readable").arg(reader);
    // A null image stays null through the conversion, so the caller can still tell failure by
    // isNull.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// RGB32 carries no alpha. The painter's default source-over blending mixes translucent pixels with
// the filled background, and fully transparent ones leave the background showing.
QImage over(const QImage& image, const QColor& background) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

// Both images are converted to premultiplied form, so fully transparent pixels compare as all zero
// whatever colour they hide.
Difference difference(const QImage& mine, const QImage& theirs, const QRect& area) {
    const QImage a = mine.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = theirs.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference most;
    if (a.size() != b.size()) {
        // 256 is above any possible channel difference (at most 255), and describe reads it as a
        // size mismatch.
        most.largest = 256;
        return most;
    }
    // An empty area means the whole image; any other area is clipped to the image.
    const QRect region = area.isEmpty() ? a.rect() : area & a.rect();
    for (int y = region.top(); y <= region.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = region.left(); x <= region.right(); ++x) {
            // d is the largest single-channel gap. For example, (200,10,10,255) against
            // (190,12,10,255) gives 10.
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            // Only a strictly larger gap replaces the record, so the first such pixel in row order
            // is reported. Identical images keep largest 0 and an at of (0, 0).
            if (d > most.largest) {
                most.largest = d;
                most.at = {x, y};
                most.mine = p[x];
                most.theirs = q[x];
            }
        }
    }
    return most;
}

QString Difference::describe() const {
    if (largest > 255)
        return QStringLiteral("the sizes differ");
    // The pixels are printed as eight zero-padded hex digits in QRgb order, alpha first.
    return QStringLiteral("%1 at (%2, %3): #%4 against #%5")
        .arg(largest)
        .arg(at.x())
        .arg(at.y())
        .arg(mine, 8, 16, QLatin1Char('0'))
        .arg(theirs, 8, 16, QLatin1Char('0'));
}

} // namespace road
