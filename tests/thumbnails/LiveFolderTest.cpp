// SPDX-License-Identifier: GPL-2.0-or-later
// The grid follows its folder: files that come, go, are renamed or written anew while the folder is
// shown reach the grid, with the check marks, the selection and the view kept. Real files in a
// temporary folder, the platform's file notices, the fake picture loader.
#include "ThumbNailTestSupport.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/FolderLoader.h"
#include "framella/thumbnails/ThumbNailModel.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "tests/support/FakePictureLoader.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

using thumbnails::FolderLoader;

namespace {

void writeFile(const QString& path, const QByteArray& content = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    file.write(content);
}

class LiveFolderTest : public testing::Test {
protected:
    std::shared_ptr<FakePictureLoader> loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    ctlThumbNailList list{loader, reporter};

    void SetUp() override {
        list.ReadProperties(ctlThumbNailList::BrowserProperties());
        list.resize(417, 317); // a 400 x 300 viewport: 3 columns, about 2.5 rows in view
        list.show();
    }
    /// The names the grid shows, place by place.
    QStringList names() const {
        QStringList shown;
        for (int place = 0; place < list.existingItemCount(); ++place)
            shown << list.Item(list.indexAtPlace(place))->FileName();
        return shown;
    }
    ThumbNailCell* cellOf(const QString& name) const {
        for (int i = 1; i <= list.ItemCount(); ++i)
            if (ThumbNailCell* cell = list.itemOrNull(i); cell && cell->FileName() == name)
                return cell;
        return nullptr;
    }
};

} // namespace

TEST_F(LiveFolderTest, FilesThatComeGoAreRenamedOrWrittenAnewReachTheGridWithTheirMarksKept) {
    const PictureFolder folder({"b.jpg", "d.jpg", "f.jpg", "h.jpg", "notes.txt"});
    ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    ASSERT_EQ(names(), QStringList({"b.jpg", "d.jpg", "f.jpg", "h.jpg"}));
    list.Item(1)->SetChecked(1); // b
    list.Item(4)->SetChecked(2); // h, grey
    list.setCurrent(3);          // f
    QSignalSpy changed(&list, &ctlThumbNailList::FolderChanged);

    // New files: new indexes after the highest, places in name order, pictures of their own.
    writeFile(folder.file("a.jpg"));
    writeFile(folder.file("e.JPG"));
    writeFile(folder.file("readme.md")); // not a picture
    ASSERT_SOON(names() == QStringList({"a.jpg", "b.jpg", "d.jpg", "e.JPG", "f.jpg", "h.jpg"}));
    EXPECT_EQ(list.ItemCount(), 6);
    EXPECT_EQ(cellOf("a.jpg")->index() + cellOf("e.JPG")->index(), 5 + 6);
    EXPECT_EQ(cellOf("a.jpg")->FilePath(), folder.file("a.jpg"));
    ASSERT_SOON(cellOf("a.jpg")->Picture() && cellOf("e.JPG")->Picture());
    EXPECT_EQ(changed.last().at(0).toString(), folder.path());
    EXPECT_EQ(changed.last().at(1).toInt(), 6);

    // A file goes: its cell goes, its index stays empty, nothing is renumbered.
    ASSERT_TRUE(QFile::remove(folder.file("d.jpg")));
    ASSERT_SOON(names() == QStringList({"a.jpg", "b.jpg", "e.JPG", "f.jpg", "h.jpg"}));
    EXPECT_EQ(list.itemOrNull(2), nullptr);
    EXPECT_EQ(list.ItemCount(), 6);
    EXPECT_EQ(changed.last().at(1).toInt(), 5);

    // Renamed: the same cell, with its check mark, moves to its new name's place; its picture is
    // read again from the new path.
    const int loadsBefore = loader->loadCount();
    ASSERT_TRUE(QFile::rename(folder.file("b.jpg"), folder.file("g.jpg")));
    ASSERT_SOON(names() == QStringList({"a.jpg", "e.JPG", "f.jpg", "g.jpg", "h.jpg"}));
    EXPECT_EQ(cellOf("g.jpg"), list.Item(1));
    EXPECT_EQ(list.Item(1)->FilePath(), folder.file("g.jpg"));
    EXPECT_EQ(list.Item(1)->Checked(), 1);
    EXPECT_SOON(loader->loadCount() > loadsBefore);

    // Written anew in place (a folder's own notices do not tell; the file in view is watched): the
    // cell's picture is made again; its grey mark stays.
    loader->setSizeFor(folder.file("h.jpg"), QSize(20, 60));
    writeFile(folder.file("h.jpg"), "more");
    ASSERT_SOON(list.Item(4)->Picture() &&
                list.Item(4)->Picture()->widthHimetric() < list.Item(4)->Picture()->heightHimetric());
    EXPECT_EQ(list.Item(4)->Checked(), 2);

    // Through it all the selection stayed on f, and every cell stands at its grid place.
    EXPECT_EQ(list.SelectedItem(), list.Item(3));
    for (int place = 0; place < list.existingItemCount(); ++place)
        EXPECT_EQ(list.itemRect(list.indexAtPlace(place)).topLeft(),
                  QPoint(5 + 110 * (place % 3), 5 + 118 * (place / 3)) + list.surfaceGeometry().topLeft())
            << place;
}

TEST_F(LiveFolderTest, ABurstOfAThousandComesInBatchesAndTheViewStaysWhereItWas) {
    QStringList start;
    for (int i = 0; i < 30; ++i)
        start << QStringLiteral("m%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    const PictureFolder folder(start);
    ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    list.verticalScrollBar()->setValue(250);
    const int anchor = list.indexAt(QPoint(60, 60));
    ASSERT_GT(anchor, 0);
    const QRect anchorBefore = list.itemRect(anchor);
    list.Item(anchor)->SetChecked(1);
    QSignalSpy changed(&list, &ctlThumbNailList::FolderChanged);

    // Half of them sort before the cells in view, half after.
    for (int i = 0; i < 500; ++i) {
        writeFile(folder.file(QStringLiteral("a%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        writeFile(folder.file(QStringLiteral("z%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    }
    ASSERT_SOON(list.existingItemCount() == 1030);
    EXPECT_GE(changed.size(), 4) << "1,000 new cells come at most 256 a turn";
    const QStringList shown = names();
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);
    // What the user looked at stays at its height (500 cells before it may move it along its row).
    EXPECT_EQ(list.itemRect(anchor).top(), anchorBefore.top());
    EXPECT_EQ(list.Item(anchor)->Checked(), 1);
    EXPECT_EQ(list.verticalScrollBar()->value(), -list.surfaceGeometry().top());
    EXPECT_EQ(list.verticalScrollBar()->maximum(), list.verticalMaximum());

    // More come while nobody scrolled (251 before it: a count that moves a cell two places along
    // its row): the same cell still stands where the user saw it.
    for (int i = 0; i < 251; ++i)
        writeFile(folder.file(QStringLiteral("b%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    ASSERT_SOON(list.existingItemCount() == 1281);
    EXPECT_EQ(list.itemRect(anchor).top(), anchorBefore.top());
    EXPECT_EQ(list.verticalScrollBar()->value(), -list.surfaceGeometry().top());
}

TEST_F(LiveFolderTest, AFolderThatGoesTakesItsCellsWithIt) {
    auto folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->path();
    for (const char* name : {"a.jpg", "b.jpg"})
        writeFile(folder->filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(list.LoadPicturesFromPath(path, kBrowserPattern));
    QSignalSpy changed(&list, &ctlThumbNailList::FolderChanged);
    folder.reset();
    ASSERT_SOON(list.existingItemCount() == 0);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(1).toInt(), 0);
    EXPECT_EQ(list.SelectedItem(), nullptr);
}

TEST_F(LiveFolderTest, ClearingOrLoadingAnotherFolderStopsFollowingTheFirst) {
    const PictureFolder first({"a.jpg"});
    const PictureFolder second({"b.jpg"});
    ASSERT_TRUE(list.LoadPicturesFromPath(first.path(), kBrowserPattern));
    ASSERT_TRUE(list.LoadPicturesFromPath(second.path(), kBrowserPattern));
    EXPECT_EQ(list.shownFolder(), second.path());
    QSignalSpy changed(&list, &ctlThumbNailList::FolderChanged);
    writeFile(first.file("c.jpg"));
    writeFile(second.file("d.jpg"));
    ASSERT_SOON(list.existingItemCount() == 2);
    EXPECT_EQ(names(), QStringList({"b.jpg", "d.jpg"}));
    list.Clear();
    EXPECT_TRUE(list.shownFolder().isEmpty());
    writeFile(second.file("e.jpg"));
    EXPECT_FALSE(changed.wait(3 * thumbnails::LoadSession::kSettleMs)) << "a cleared list follows no folder";
    EXPECT_EQ(list.existingItemCount(), 0);
}

TEST(CellStyleTest, CellsOfALoadShareOneStyleUntilOneChanges) {
    auto loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    ctlThumbNailList list(loader, reporter);
    list.ReadProperties(ctlThumbNailList::BrowserProperties());
    const PictureFolder folder({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    EXPECT_TRUE(list.Item(1)->sharesStyleWith(*list.Item(3)));
    EXPECT_TRUE(list.Item(1)->sharesStyleWith(*list.Item(0)));
    list.SetExternalViewer(QStringLiteral("viewer %FILENAME%")); // the template's own from now on
    EXPECT_FALSE(list.Item(1)->sharesStyleWith(*list.Item(0)));
    EXPECT_TRUE(list.Item(1)->ExternalViewer().isEmpty());
    list.Item(2)->SetCheckBox(false); // one cell of its own, the others still share
    EXPECT_FALSE(list.Item(2)->sharesStyleWith(*list.Item(1)));
    EXPECT_TRUE(list.Item(1)->sharesStyleWith(*list.Item(3)));
    EXPECT_FALSE(list.Item(2)->CheckBox());
    EXPECT_TRUE(list.Item(3)->CheckBox());
}

TEST(FolderLoaderJobsTest, DrawingsTheViewNoLongerNeedsAreDroppedBeforeTheyStart) {
    GateHandle loader;
    FolderLoader folder(loader);
    folder.start({}, QSize(20, 20), Qt::white);
    QStringList redrawn;
    QObject::connect(&folder, &FolderLoader::redrawn, [&](const QString& path, const QImage&) { redrawn << path; });
    const int threads = FolderLoader::pool()->maxThreadCount();
    std::vector<thumbnails::RedrawRequest> wanted;
    for (int i = 0; i < threads; ++i) {
        wanted.push_back({QStringLiteral("/p/held%1.jpg").arg(i), QSize(20, 20)});
        loader->hold(wanted.back().path);
    }
    for (int i = 0; i < 10; ++i)
        wanted.push_back({QStringLiteral("/p/r%1.jpg").arg(i), QSize(20, 20)});
    folder.setRedraws(wanted);
    ASSERT_SOON(loader->order().size() == threads); // every worker waits on a held file
    EXPECT_EQ(folder.pendingJobs(), 10);
    // The view moved on: only r5 is still wanted; a file that arrived must be loaded whatever the view.
    folder.setRedraws({{QStringLiteral("/p/r5.jpg"), QSize(20, 20)}});
    folder.load(QStringLiteral("/p/new.jpg"), QSize(20, 20));
    EXPECT_EQ(folder.pendingJobs(), 2);
    thumbnails::LoadedFile arrived;
    QObject::connect(&folder, &FolderLoader::loaded,
                     [&](const QString&, const thumbnails::LoadedFile& file) { arrived = file; });
    loader->open();
    ASSERT_SOON(redrawn.contains(QStringLiteral("/p/r5.jpg")) && arrived.picture);
    EXPECT_EQ(arrived.image.size(), QSize(20, 20));
    FolderLoader::pool()->waitForDone();
    for (const QString& path : loader->order())
        EXPECT_TRUE(path.contains(QLatin1String("held")) || path.endsWith(QLatin1String("r5.jpg")) ||
                    path.endsWith(QLatin1String("new.jpg")))
            << path.toStdString() << " was drawn though the view had moved on";
}
