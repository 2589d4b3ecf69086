// SPDX-License-Identifier: GPL-2.0-or-later
// Metafiles as real producers write them (EmfQuirks.h), loaded from files as the program loads them
// and drawn small and large: each must show what GDI shows, never nothing.
#include "platform/picture/FilePictureLoader.h"

#include "common/AppError.h"
#include "tests/platform/picture/EmfQuirks.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// True when each of red, green and blue lies within `tolerance` of the expected colour; alpha is
// ignored.
bool near(QRgb a, QColor b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The picture drawn over the whole of a `scale` x (320 x 240) image.
QImage draw(const Picture& picture, int scale) {
    QImage image(320 * scale, 240 * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF source(0, 0, picture.widthHimetric() / 26.4375, picture.heightHimetric() / 26.4375);
    picture.draw(painter, QRectF(image.rect()), source);
    return image;
}

} // namespace

TEST(EmfQuirks, ProducerQuirksDrawAsGdiDraws) {
    QTemporaryDir dir;
    // Every quirk is written to disk first so the loader reads real files, as the program does; a
    // failed write stops the test.
    ASSERT_TRUE(emfquirks::writeQuirks(dir.path()));
    const FilePictureLoader loader;
    for (const emfquirks::Quirk& q : emfquirks::quirks()) {
        SCOPED_TRACE((q.name + QStringLiteral(": ") + q.what).toStdString());
        PicturePtr picture;
        try {
            picture = loader.LoadPicture(dir.filePath(q.name + QStringLiteral(".emf")));
        } catch (const AppError& e) {
            // A refused file counts as one failure, and the loop goes on to the next quirk.
            ADD_FAILURE() << "refused: " << e.description().toStdString();
            continue;
        }
        // Each picture is drawn at two sizes.
        for (int scale : {1, 5}) {
            SCOPED_TRACE(scale == 1 ? "320 x 240" : "1600 x 1200");
            const QImage image = draw(*picture, scale);
            for (const emfquirks::Probe& p : q.probes) {
                // A probe names a 320 x 240 pixel, so it is moved to the centre of its scale x
                // scale block: at scale 5, (10, 20) becomes (52, 102).
                const QPoint at = p.at * scale + QPoint(scale / 2, scale / 2);
                EXPECT_TRUE(near(image.pixel(at), p.colour, 40))
                    << p.at.x() << "," << p.at.y() << " is " << QColor(image.pixel(at)).name().toStdString() << ", not "
                    << p.colour.name().toStdString();
            }
            // Ink areas are given in 320 x 240 pixels, so they are counted only at scale 1.
            if (scale != 1)
                continue;
            for (const emfquirks::Ink& ink : q.ink) {
                int n = 0;
                for (int y = ink.area.top(); y <= ink.area.bottom(); ++y)
                    for (int x = ink.area.left(); x <= ink.area.right(); ++x)
                        n += near(image.pixel(x, y), ink.colour, 100);
                EXPECT_GE(n, ink.atLeast) << "in " << ink.area.x() << "," << ink.area.y() << " " << ink.area.width()
                                          << " x " << ink.area.height();
                // `atMost` defaults to INT_MAX, so unless a quirk sets it only the lower bound can
                // fail.
                EXPECT_LE(n, ink.atMost) << "in " << ink.area.x() << "," << ink.area.y() << " " << ink.area.width()
                                         << " x " << ink.area.height();
            }
        }
    }
}
