// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/PixelCache.h"

#include <gtest/gtest.h>

using picture::PixelCache;

namespace {
QImage image(int w, int h) {
    // RGB32 takes 4 bytes per pixel. The budgets below are therefore width x height x 4.
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(Qt::black);
    return i;
}
} // namespace

TEST(PixelCache, FindsTheSmallestRenditionThatIsLargeEnough) {
    PixelCache cache(1024 * 1024);
    cache.insert(1, image(100, 50));
    cache.insert(1, image(20, 10));
    cache.insert(2, image(400, 200));
    // Key 1 holds 100 x 50 and 20 x 10. The smallest rendition covering both dimensions wins: 15 x
    // 8 gets 20 x 10, and a width of 21 needs 100 x 50.
    EXPECT_EQ(cache.find(1, QSize(15, 8)).size(), QSize(20, 10));
    EXPECT_EQ(cache.find(1, QSize(21, 8)).size(), QSize(100, 50));
    // A width of 101 exceeds every rendition of key 1, and key 3 was never inserted: both give a
    // null image.
    EXPECT_TRUE(cache.find(1, QSize(101, 8)).isNull());
    EXPECT_TRUE(cache.find(3, QSize(1, 1)).isNull());
}

TEST(PixelCache, EvictsTheLeastRecentlyUsedBeyondItsBudget) {
    // The budget is exactly three 100 x 100 RGB32 images, 120000 bytes.
    PixelCache cache(3 * 100 * 100 * 4);
    cache.insert(1, image(100, 100));
    cache.insert(2, image(100, 100));
    cache.insert(3, image(100, 100));
    EXPECT_FALSE(cache.find(1, QSize(1, 1)).isNull()); // 1 is now the most recently used
    // The fourth image overflows the budget. The least recently used entry, 2, is evicted, because
    // the find above refreshed 1.
    cache.insert(4, image(100, 100));
    EXPECT_TRUE(cache.find(2, QSize(1, 1)).isNull());
    EXPECT_FALSE(cache.find(1, QSize(1, 1)).isNull());
    EXPECT_EQ(cache.usedBytes(), 3 * 100 * 100 * 4);

    // A 1000 x 1000 image is 4000000 bytes, over the entire 120000-byte budget.
    cache.insert(5, image(1000, 1000)); // larger than the whole budget: not kept, nothing evicted
    EXPECT_TRUE(cache.find(5, QSize(1, 1)).isNull());
    EXPECT_FALSE(cache.find(3, QSize(1, 1)).isNull());

    cache.forget(1);
    cache.forget(3);
    cache.forget(4);
    // Keys 1, 3 and 4 are all that remained after 2 was evicted, so forgetting them returns usage
    // to 0.
    EXPECT_EQ(cache.usedBytes(), 0);
}
