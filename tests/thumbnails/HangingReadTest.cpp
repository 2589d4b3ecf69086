// SPDX-License-Identifier: GPL-2.0-or-later
// A folder on a share that stops answering: the reads of its pictures never return. Stopping the
// load, the list going away and the end of the program's background work must not wait for them.
#include "ThumbNailTestSupport.h"
#include "common/BackgroundWork.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "tests/support/HangingPictureLoader.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

TEST(HangingReadTest, NeitherTheListNorTheEndOfBackgroundWorkWaitsForAReadThatNeverReturns) {
    const PictureFolder folder({"a.jpg", "b.jpg", "c.jpg"});
    auto loader = std::make_shared<HangingPictureLoader>();
    const std::weak_ptr<const PictureLoader> held = loader;
    CountingReporter reporter;
    auto list = std::make_unique<ctlThumbNailList>(loader, reporter);
    list->resize(417, 317);
    list->show();

    // The user gives up on the folder once its reads hang.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (loader->hanging() > 0) {
            poll.stop();
            list->cancelLoad();
        }
    });
    poll.start(5);
    EXPECT_FALSE(list->LoadPicturesFromPath(folder.path(), kBrowserPattern)) << "the load was stopped";
    EXPECT_GT(loader->hanging(), 0) << "stopping it did not wait for the hung read";
    list.reset();
    HangingPictureLoader* const raw = loader.get();
    loader.reset();
    ASSERT_FALSE(held.expired()) << "the hung worker still holds the loader it is reading through";
    EXPECT_GT(raw->hanging(), 0);

    // What main() does after the window closed: the end reports the worker it cannot join.
    EXPECT_FALSE(background::shutdown(50ms));

    // The share comes back: the worker ends, lets go of the loader last, and nothing is reported.
    raw->release();
    EXPECT_TRUE(background::shutdown(10s));
    EXPECT_TRUE(held.expired()) << "the last holder, a worker, destroyed the loader";
    EXPECT_EQ(reporter.asked, 0);
}
