// SPDX-License-Identifier: GPL-2.0-or-later
// Metafiles drawn from EMF+ records, in the grid: a folder of them loaded through the real loader.
#include "ThumbNailTestSupport.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "platform/picture/FilePictureLoader.h"
#include "tests/platform/picture/EmfPlusWriter.h"

#include <gtest/gtest.h>

namespace {

int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

} // namespace

TEST(EmfPlusThumbnails, ChartsAndSamplerShowInTheirCells) {
    QTemporaryDir folder;
    ASSERT_TRUE(emfplus::writeFixtures(folder.path()));
    auto loader =
        std::make_shared<FilePictureLoader>(std::make_shared<picture::PixelCache>(), picture::DecodeLimits{}, nullptr);
    CountingReporter reporter;
    ctlThumbNailList list(loader, reporter);
    list.resize(417, 317);
    list.ReadProperties(ctlThumbNailList::BrowserProperties());
    list.show();
    ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    ASSERT_EQ(list.ItemCount(), 3);
    EXPECT_EQ(reporter.asked, 0);
    // Cells are drawn as their pictures arrive from the loading threads.
    const auto grab = [&list] { return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    (void)QTest::qWaitFor(
        [&] {
            const QImage image = grab();
            return countNear(image, list.itemRect(2), emfplus::chartPoints()[3].colour, 40) >= 6 &&
                   countNear(image, list.itemRect(3), Qt::red, 60) >= 6;
        },
        5000);
    const QImage shot = grab();
    // In name order: chart-dual, chart-emfplus, sampler. Each chart cell shows all four bars.
    for (int index : {1, 2}) {
        SCOPED_TRACE(list.Item(index)->FileName().toStdString());
        const QRect cell = list.itemRect(index);
        for (const emfplus::ChartPoint& p : emfplus::chartPoints()) {
            if (p.colour == Qt::white)
                continue;
            EXPECT_GE(countNear(shot, cell, p.colour, 40), 6) << p.colour.name().toStdString();
        }
    }
    // The sampler's hatch, path gradient and quadrant bitmap.
    const QRect sampler = list.itemRect(3);
    EXPECT_GE(countNear(shot, sampler, Qt::red, 60), 6);
    EXPECT_GE(countNear(shot, sampler, Qt::blue, 60), 6);
    EXPECT_GE(countNear(shot, sampler, Qt::green, 60), 3);
}
