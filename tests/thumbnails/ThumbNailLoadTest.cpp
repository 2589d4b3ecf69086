// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThumbNailTestSupport.h"
#include "common/AppError.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/LoadFailures.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "tests/support/FakePictureLoader.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

/// Records the list's load events as text, in the order they arrive.
struct EventLog {
    // One entry per signal, in arrival order, so a test can compare the whole sequence at once.
    QStringList events;

    // The tag is put in front of every entry, to tell lists apart when more than one is attached.
    void attach(ctlThumbNailList& list, const QString& tag = {}) {
        QObject::connect(&list, &ctlThumbNailList::BeforeLoadFromPath, [this, tag](const QString& path, int total) {
            // Only the folder's last component is logged, with the number of files to load.
            events << QStringLiteral("%1Before %2 %3").arg(tag, QDir(path).dirName()).arg(total);
        });
        QObject::connect(
            &list, &ctlThumbNailList::LoadFromPath,
            [this, tag](const QString&, const QString& name, int index, int loaded, int total) {
                // The index counts from 0, loaded is the number of pictures done so far, and total
                // is the file count.
                events << QStringLiteral("%1Load %2 %3 %4 %5").arg(tag, name).arg(index).arg(loaded).arg(total);
            });
        QObject::connect(&list, &ctlThumbNailList::AfterLoadFromPath, [this, tag](const QString&, int total) {
            events << QStringLiteral("%1After %2").arg(tag).arg(total);
        });
    }
};

class LoadTest : public testing::Test {
protected:
    std::shared_ptr<FakePictureLoader> loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    // Held by unique_ptr so a test can destroy the list in the middle of a load.
    std::unique_ptr<ctlThumbNailList> list = std::make_unique<ctlThumbNailList>(loader, reporter);
    EventLog log;

    void SetUp() override {
        list->resize(417, 317); // a 400 x 300 viewport
        list->ReadProperties(ctlThumbNailList::BrowserProperties());
        log.attach(*list);
    }
};

} // namespace

TEST_F(LoadTest, ListsMatchingFilesInNameOrderAndRaisesEveryEvent) {
    // kBrowserPattern takes a.jpg, B.GIF and c.bmp; d.png, notes.txt, .hidden.jpg and album.jpg/
    // are not listed.
    const PictureFolder folder({"c.bmp", "a.jpg", "B.GIF", "d.png", "notes.txt", ".hidden.jpg", "album.jpg/"});
    EXPECT_TRUE(list->LoadPicturesFromPath(folder.path(), kBrowserPattern));
    const QString dir = QDir(folder.path()).dirName();
    // Names are sorted without regard to case (a, B, c). Event indexes count from 0, while cells
    // count from 1.
    EXPECT_EQ(log.events, QStringList({"Before " + dir + " 3", "Load a.jpg 0 1 3", "Load B.GIF 1 2 3",
                                       "Load c.bmp 2 3 3", "After 3"}));
    ASSERT_EQ(list->ItemCount(), 3);
    EXPECT_EQ(list->Item(1)->FilePath(), folder.file("a.jpg"));
    EXPECT_EQ(list->Item(2)->FileName(), QStringLiteral("B.GIF"));
    EXPECT_TRUE(list->Item(3)->Picture());
    EXPECT_TRUE(list->Item(3)->Visible());
    // Drawn at the template's picture area: 105 x 113 cells without a picture border.
    EXPECT_EQ(list->Item(1)->pictureImage().size(), QSize(97, 82));
    EXPECT_EQ(list->Columns(), 3);
    // Cell 3 is in column 2, so x = 5 + 2 × 110.
    EXPECT_EQ(list->Item(3)->rect().topLeft(), QPoint(225, 5));
}

TEST_F(LoadTest, TrailingSeparatorIsNotDoubled) {
    const PictureFolder folder({"a.jpg"});
    list->LoadPicturesFromPath(folder.path() + QLatin1Char('/'), kBrowserPattern);
    // The path is joined with a single separator.
    EXPECT_EQ(list->Item(1)->FilePath(), folder.file("a.jpg"));
}

TEST_F(LoadTest, FolderWithoutMatchesEmptiesTheGridAndKeepsItsSize) {
    const PictureFolder pictures({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg"});
    const PictureFolder empty({"readme.txt"});
    list->LoadPicturesFromPath(pictures.path(), kBrowserPattern);
    const QRect surface = list->surfaceGeometry();
    log.events.clear();
    EXPECT_TRUE(list->LoadPicturesFromPath(empty.path(), kBrowserPattern));
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(list->ItemCount(), 0);
    // Rows, surface and scroll maximum stay as the seven-cell load left them.
    EXPECT_EQ(list->Rows(), 3);
    EXPECT_EQ(list->surfaceGeometry(), surface);
    EXPECT_EQ(list->verticalMaximum(), 59);
}

TEST_F(LoadTest, MissingFolderFailsAfterClearingWithoutEvents) {
    const PictureFolder pictures({"a.jpg"});
    list->LoadPicturesFromPath(pictures.path(), kBrowserPattern);
    log.events.clear();
    try {
        list->LoadPicturesFromPath(pictures.path() + QStringLiteral("/gone"), kBrowserPattern);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errors::kPathNotFound);
    }
    // The list is emptied before the folder fails, and no Before event is raised.
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(LoadFailures, TheReportNamesTheFirstFewFilesThenCountsTheRest) {
    std::vector<AppError> failures;
    for (int i = 1; i <= 7; ++i)
        failures.emplace_back(errors::kInvalidPicture,
                              QStringLiteral("Invalid picture: /p/%1.bmp (damaged header)").arg(i));
    // Seven failures out of 9 files.
    const AppError all = thumbnails::loadFailureError(failures, 9);
    EXPECT_EQ(all.number(), errors::kInvalidPicture);
    const QStringList lines = all.description().split(QStringLiteral("\r\n"));
    // Five named lines and one counting line, joined by "\r\n".
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Invalid picture: /p/1.bmp (damaged header)"));
    EXPECT_EQ(lines[4], QStringLiteral("Invalid picture: /p/5.bmp (damaged header)"));
    // 7 − 5 = 2 failures are counted but not named.
    EXPECT_EQ(lines[5], QStringLiteral("and 2 more (7 of 9 files could not be read)"));
    const AppError one = thumbnails::loadFailureError({failures[0]}, 9);
    EXPECT_EQ(one.description(),
              QStringLiteral("Invalid picture: /p/1.bmp (damaged header) (1 of 9 files could not be read)"));
}

TEST_F(LoadTest, UnreadablePicturesDoNotStopTheLoad) {
    const PictureFolder folder({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    // Decoding b.jpg fails and e.jpg is reported missing; the load goes on past both.
    loader->setBroken(folder.file("b.jpg"));
    loader->setMissing(folder.file("e.jpg"));
    try {
        list->LoadPicturesFromPath(folder.path(), kBrowserPattern);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errors::kInvalidPicture); // the first unreadable file's error
        EXPECT_TRUE(e.description().contains(folder.file("b.jpg")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("2 of 5 files could not be read")));
        // Each unreadable file is named with its reason.
        EXPECT_TRUE(
            e.description().startsWith(QStringLiteral("Invalid picture: %1 (damaged header)\r\nFile not found: %2")
                                           .arg(folder.file("b.jpg"), folder.file("e.jpg"))))
            << e.description().toStdString();
    }
    // The failed cell shows the broken-picture mark (its red cross) instead of a white picture, and
    // says why in its tooltip; a readable cell has no such text.
    EXPECT_TRUE(list->Item(2)->loadFailure().contains(QStringLiteral("(damaged header)")));
    EXPECT_TRUE(list->Item(1)->loadFailure().isEmpty());
    const QImage shot = list->viewport()->grab().toImage();
    // Counts strongly red pixels in an area of the grab: red above 150, green and blue below 80.
    const auto reds = [&shot](QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    // More than 5 such pixels in the failed cell and none in cell 1.
    EXPECT_GT(reds(list->itemRect(2)), 5);
    EXPECT_EQ(reds(list->itemRect(1)), 0);
    EXPECT_EQ(log.events.size(), 7); // Before, five loads, After
    EXPECT_EQ(log.events.last(), QStringLiteral("After 5"));
    ASSERT_EQ(list->ItemCount(), 5);
    EXPECT_FALSE(list->Item(2)->Picture());
    EXPECT_EQ(list->Item(2)->FileName(), QStringLiteral("b.jpg"));
    EXPECT_TRUE(list->Item(3)->Picture());
    // Arranged, not piled up at the template's place.
    EXPECT_EQ(list->Item(5)->rect().topLeft(), QPoint(115, 123));
}

TEST_F(LoadTest, SecondLoadStopsTheRunningOne) {
    // Each picture takes 20 ms, so the first load is still running when a2's event arrives.
    loader->setDelay(20ms);
    const PictureFolder first({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg"});
    const PictureFolder second({"b1.jpg", "b2.jpg", "b3.jpg"});
    bool nested = false;
    bool nestedResult = false;
    QObject::connect(list.get(), &ctlThumbNailList::LoadFromPath,
                     [&](const QString&, const QString& name, int, int, int) {
                         if (name == QStringLiteral("a2.jpg") && !nested) {
                             nested = true; // the user picks another folder while the first loads
                             log.events << QStringLiteral("-- second folder");
                             // This runs inside the first load's own event handler, so the first
                             // load must notice the new one and stop.
                             nestedResult = list->LoadPicturesFromPath(second.path(), kBrowserPattern);
                         }
                     });
    // The stopped outer load returns false; the nested one returns true.
    EXPECT_FALSE(list->LoadPicturesFromPath(first.path(), kBrowserPattern));
    EXPECT_TRUE(nestedResult);
    const int cut = static_cast<int>(log.events.indexOf(QStringLiteral("-- second folder")));
    ASSERT_GE(cut, 0);
    // After the second load nothing more came from the first.
    EXPECT_EQ(log.events.mid(cut + 1),
              QStringList({"Before " + QDir(second.path()).dirName() + " 3", "Load b1.jpg 0 1 3", "Load b2.jpg 1 2 3",
                           "Load b3.jpg 2 3 3", "After 3"}));
    ASSERT_EQ(list->ItemCount(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(list->Item(i)->FilePath().startsWith(second.path()));
    // Three cells fit in one row.
    EXPECT_EQ(list->Rows(), 1);
}

TEST_F(LoadTest, SecondLoadWhileWaitingForAPicture) {
    loader->setDelay(40ms);
    const PictureFolder first({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg", "a7.jpg", "a8.jpg"});
    const PictureFolder second({"b1.jpg"});
    bool nestedResult = false;
    // The timer fires 10 ms in, while the first load is still waiting for its first 40 ms picture.
    // The list is the timer's context.
    QTimer::singleShot(10ms, list.get(),
                       [&] { nestedResult = list->LoadPicturesFromPath(second.path(), kBrowserPattern); });
    EXPECT_FALSE(list->LoadPicturesFromPath(first.path(), kBrowserPattern));
    EXPECT_TRUE(nestedResult);
    EXPECT_EQ(list->ItemCount(), 1);
    EXPECT_EQ(log.events.last(), QStringLiteral("After 1"));
    // No file from the first folder was ever reported.
    EXPECT_FALSE(log.events.join(QLatin1Char('|')).contains(QStringLiteral("Load a")));
}

TEST_F(LoadTest, DestroyingTheListDuringALoadIsSafe) {
    loader->setDelay(20ms);
    const PictureFolder folder({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg"});
    QObject::connect(list.get(), &ctlThumbNailList::LoadFromPath,
                     [&](const QString&, const QString& name, int, int, int) {
                         if (name == QStringLiteral("a2.jpg"))
                             list.reset(); // the window closes while the folder loads
                     });
    // The raw pointer is kept because the handler resets list during the call.
    ctlThumbNailList* raw = list.get();
    // The call returns false without touching the destroyed list.
    EXPECT_FALSE(raw->LoadPicturesFromPath(folder.path(), kBrowserPattern));
    EXPECT_EQ(list, nullptr);
    // Nothing is reported after a2, not even After.
    EXPECT_EQ(log.events.size(), 3); // Before, a1, a2
}

TEST_F(LoadTest, DestroyingTheListWhileWaitingForAPictureIsSafe) {
    loader->setDelay(40ms);
    const PictureFolder folder({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg", "a7.jpg", "a8.jpg"});
    // The timer has no context object, so it fires at 60 ms whether or not the list still exists.
    QTimer::singleShot(60ms, [&] { list.reset(); });
    ctlThumbNailList* raw = list.get();
    EXPECT_FALSE(raw->LoadPicturesFromPath(folder.path(), kBrowserPattern));
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(log.events.join(QLatin1Char('|')).contains(QStringLiteral("After")));
}

TEST_F(LoadTest, PicturesAreDecodedAtMostTwoPerThreadAhead) {
    loader->setDelay(5ms);
    const PictureFolder folder({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg", "a7.jpg", "a8.jpg",
                                "a9.jpg", "b1.jpg", "b2.jpg", "b3.jpg", "b4.jpg", "b5.jpg", "b6.jpg", "b7.jpg"});
    int maxAhead = 0;
    QObject::connect(list.get(), &ctlThumbNailList::LoadFromPath,
                     [&](const QString&, const QString&, int, int loaded, int) {
                         // The loader's count minus the pictures already reported shows how far
                         // decoding runs ahead of the cells.
                         maxAhead = std::max(maxAhead, loader->loadCount() - loaded);
                     });
    list->LoadPicturesFromPath(folder.path(), kBrowserPattern);
    // Each of the 16 files is loaded exactly once.
    EXPECT_EQ(loader->loadCount(), 16);
    // The lead never passes two pictures per ideal thread.
    EXPECT_LE(maxAhead, 2 * QThread::idealThreadCount());
}
