// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderLoader.h"
#include "ThumbNailTestSupport.h"
#include "common/BackgroundWork.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ThumbnailCache.h"
#include "tests/support/FakePictureLoader.h"

#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;
using thumbnails::FolderLoader;

namespace {

// Builds `count` fake paths with three-digit zero-padded numbers, so index 7 gives
// "/pictures/007.jpg"; up to 1000 paths, their text order matches their number order.
QStringList numberedPaths(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/pictures/%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    return paths;
}

// How many files the loader may start past the first file not yet taken: `kAheadPerThread` for
// each pool thread, so a pool of 8 threads allows 8 × `kAheadPerThread`. The tests compare started
// indexes against this bound.
int window() {
    return FolderLoader::kAheadPerThread * FolderLoader::pool()->maxThreadCount();
}

} // namespace

// A hung first file must not stop the files in view from loading, yet results are still handed out
// strictly by index once the gate opens.
TEST(FolderLoaderTest, FilesInViewGoFirstAndResultsAreTakenInFileOrder) {
    GateHandle loader;
    const QStringList paths = numberedPaths(100);
    // The loader records each path it starts in `order()`, and a held path blocks its load until
    // `open()`. So file 0 stays unfinished and none of the others can be taken in file order.
    loader->hold(paths[0]); // nothing is taken while the first file hangs
    FolderLoader folder(loader);
    folder.start(paths, QSize(20, 20), Qt::white);
    // The range is set after `start()` and is treated as inclusive, matching the 80..89 loop
    // below.
    folder.setVisibleRange(80, 89); // the user scrolled down

    for (int i = 80; i <= 89; ++i)
        ASSERT_SOON(folder.isReady(i));
    // Nothing beyond the window ahead of the first file was started, except what is in view.
    for (const QString& path : loader->order()) {
        const auto index = paths.indexOf(path);
        EXPECT_TRUE(index < window() || (index >= 80 && index <= 89)) << path.toStdString();
    }
    // File 0 is still held, so it cannot be ready, even though later files are.
    EXPECT_FALSE(folder.isReady(0));

    // Releasing the gate lets file 0 finish and everything queued behind it proceed.
    loader->open();
    for (int i = 0; i < 100; ++i) {
        ASSERT_SOON(folder.isReady(i));
        // `take()` is called in index order to check that each result comes back whole: a picture,
        // an image of the asked size, and no error.
        const thumbnails::LoadedFile file = folder.take(i);
        ASSERT_TRUE(file.picture) << i;
        EXPECT_EQ(file.image.size(), QSize(20, 20));
        EXPECT_FALSE(file.error);
    }
    // Exactly 100 starts shows that the files loaded early for the view were not decoded a second
    // time when the head caught up.
    EXPECT_EQ(loader->order().size(), 100) << "each file is decoded once";
}

// A failed file still becomes ready in its own slot and carries its error. A good file gives 0
// here, so the list reads {0, invalid picture, not found} for the three paths.
TEST(FolderLoaderTest, ErrorsComeBackWithTheirFile) {
    auto loader = std::make_shared<FakePictureLoader>();
    const QStringList paths = numberedPaths(3);
    loader->setBroken(paths[1]);
    loader->setMissing(paths[2]);
    FolderLoader folder(loader);
    folder.start(paths, QSize(20, 20), Qt::white);
    QList<int> errors;
    for (int i = 0; i < 3; ++i) {
        ASSERT_SOON(folder.isReady(i));
        const auto file = folder.take(i);
        errors << (file.error ? file.error->number() : 0);
    }
    EXPECT_EQ(errors, QList<int>({0, errors::kInvalidPicture, errors::kFileNotFound}));
    // The pool is shared by all tests, so waiting lets no task of this test still run when the
    // next one starts.
    FolderLoader::pool()->waitForDone();
}

// The recorder notes the nice value of whichever pool thread runs each decode.
TEST(FolderLoaderTest, DecodingRunsBelowTheWindowsPriority) {
    // The window's thread must get a core to draw while the pool decodes on every core.
    class NiceRecorder final : public PictureLoader {
    public:
        PicturePtr LoadPicture(const QString& path) const override {
            errno = 0;
            // With `PRIO_PROCESS` and a thread id from `gettid`, `getpriority` on Linux reports
            // that one thread's nice value. Because -1 is a valid result, `errno` is cleared first
            // and checked after.
            const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
            QMutexLocker lock(&mutex);
            // A failed query is stored as -100, below any real nice value, so the comparison at
            // the end fails rather than passing silently.
            seen.append(errno == 0 ? nice : -100);
            // The lock is dropped before loading so recording does not make the pool's decodes
            // wait on each other.
            lock.unlock();
            return pictures.LoadPicture(path);
        }
        FakePictureLoader pictures;
        mutable QMutex mutex;
        mutable QList<int> seen;
    };
    auto loader = std::make_shared<NiceRecorder>();
    errno = 0;
    // The test thread stands in for the window's thread; its nice value is the baseline.
    const int windowNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    ASSERT_EQ(errno, 0);
    FolderLoader folder(loader);
    folder.start(numberedPaths(4), QSize(20, 20), Qt::white);
    for (int i = 0; i < 4; ++i) {
        ASSERT_SOON(folder.isReady(i));
        folder.take(i);
    }
    FolderLoader::pool()->waitForDone();
    ASSERT_EQ(loader->seen.size(), 4);
    for (const int nice : loader->seen)
        EXPECT_GT(nice, windowNice);
}

// After `cancel()`, files that finish later must neither emit `fileReady` nor become ready.
TEST(FolderLoaderTest, AbandonedRunReportsNothingMore) {
    GateHandle loader;
    const QStringList paths = numberedPaths(4);
    loader->hold(paths[0]);
    FolderLoader folder(loader);
    QList<int> ready;
    QObject::connect(&folder, &FolderLoader::fileReady, [&](int index) { ready << index; });
    folder.start(paths, QSize(10, 10), Qt::white);
    // Cancelled while file 0 is still held, so at least that load completes only after the cancel.
    folder.cancel();
    loader->open();
    FolderLoader::pool()->waitForDone();
    // Any `fileReady` queued across threads is delivered here, so an empty list really means
    // nothing was sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ready.isEmpty());
    EXPECT_FALSE(folder.isReady(0));
}

namespace {

class ListLoadTest : public testing::Test {
protected:
    CountingReporter reporter;

    // The size gives a fixed grid: three columns with three rows in view, per the comments in
    // these tests. The browser properties fix the cell layout the expected coordinates rely on.
    static void prepare(ctlThumbNailList& list) {
        list.resize(417, 317); // a 400 x 300 viewport: 3 columns
        list.ReadProperties(ctlThumbNailList::BrowserProperties());
    }
};

} // namespace

// The grid, names and paths of all cells must exist before the first picture is reported, not be
// built up as pictures arrive.
TEST_F(ListLoadTest, TheGridStandsBeforeThePicturesArrive) {
    auto loader = std::make_shared<FakePictureLoader>();
    // Each picture takes 5 ms, so the pictures clearly arrive after the grid is built.
    loader->setDelay(5ms);
    ctlThumbNailList list(loader, reporter);
    prepare(list);
    const PictureFolder folder({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg"});
    bool checked = false;
    // `LoadFromPath` fires once per file during the load, with the file's 0-based index. The
    // checks run only on the first report.
    QObject::connect(&list, &ctlThumbNailList::LoadFromPath, [&](const QString&, const QString&, int index, int, int) {
        if (index != 0)
            return;
        checked = true;
        // Every cell is in its grid place with its name while the first file is reported.
        ASSERT_EQ(list.ItemCount(), 7);
        // Items are numbered from 1, so `Item(7)` is g.jpg. Seven cells in 3 columns make rows of
        // 3, 3 and 1, so g.jpg opens the third row at (5, 241).
        EXPECT_EQ(list.Item(7)->rect().topLeft(), QPoint(5, 241));
        EXPECT_EQ(list.Item(7)->FileName(), QStringLiteral("g.jpg"));
        EXPECT_EQ(list.Item(7)->FilePath(), folder.file("g.jpg"));
        EXPECT_EQ(list.Rows(), 3);
    });
    // The call returns only after the whole load, so `checked` and every picture can be examined
    // right after it.
    EXPECT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    EXPECT_TRUE(checked);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_TRUE(list.Item(i)->Picture()) << i;
        EXPECT_EQ(list.Item(i)->FilePath(), folder.file(list.Item(i)->FileName())) << i;
    }
}

// Scrolling while the load waits at file 1 must get the cells newly in view decoded ahead of the
// load's own order.
TEST_F(ListLoadTest, ScrollingDuringALoadDecodesWhatIsNowInView) {
    GateHandle loader;
    ctlThumbNailList list(loader, reporter);
    prepare(list);
    QStringList names;
    for (int i = 0; i < 120; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    const PictureFolder folder(names);
    loader->hold(folder.file(names[1])); // the load waits at the second file
    bool scrolled = false;
    int reportedWhenShown = -1;
    int reported = 0;
    // The first report scrolls to the end and waits there until cell 120 has its picture; only
    // then is the gate opened. Later reports just count.
    QObject::connect(&list, &ctlThumbNailList::LoadFromPath, [&](const QString&, const QString&, int, int, int) {
        ++reported;
        if (scrolled)
            return;
        scrolled = true;
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        // Cell 120 is file 119, far past the held file 1; it gets a picture while the count of
        // reports is still 1.
        ASSERT_SOON(list.Item(120)->Picture()); // the last cell is drawn while the load is still at file 1
        reportedWhenShown = reported;
        loader->open();
    });
    EXPECT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    // One report when cell 120 showed means the view's decode did not wait for the load to
    // advance.
    EXPECT_EQ(reportedWhenShown, 1);
    EXPECT_EQ(reported, 120);
    // The view must stay scrolled down after the load ends, not jump back to the top.
    EXPECT_GT(list.verticalScrollBar()->value(), 0) << "the end of the load keeps the view where it was";
}

// Destroying the list mid-load must let `LoadPicturesFromPath` return at once, without waiting for
// a decode that never ends.
TEST_F(ListLoadTest, ClosingDuringALoadDoesNotWaitForAHungFile) {
    GateHandle loader;
    auto list = std::make_unique<ctlThumbNailList>(loader, reporter);
    prepare(*list);
    const PictureFolder folder({"a.jpg", "b.jpg", "c.jpg"});
    loader->hold(folder.file("b.jpg"));
    // A raw pointer keeps the call possible because `list` is null by the time it returns.
    ctlThumbNailList* raw = list.get();
    QObject::connect(raw, &ctlThumbNailList::LoadFromPath, [&](const QString&, const QString&, int index, int, int) {
        if (index != 0)
            return;
        // The deletion is set off only once b.jpg has really started decoding and hangs.
        ASSERT_SOON(loader->order().contains(folder.file("b.jpg")));
        // A zero timer runs the reset from the event loop after the signal handler has returned,
        // not from inside the handler.
        QTimer::singleShot(0, [&] { list.reset(); }); // the window closes while b.jpg hangs
    });
    EXPECT_FALSE(raw->LoadPicturesFromPath(folder.path(), kBrowserPattern));
    // A null `list` proves the widget was destroyed during the load.
    EXPECT_EQ(list, nullptr);
    // Returned while b.jpg still hangs: the gate opens only when the test ends.
}

// Each cell keeps its decoded picture, but only cells near the view keep a drawn image. Scrolling
// moves that set along.
TEST_F(ListLoadTest, OnlyCellsNearTheViewKeepTheirDrawings) {
    auto loader = std::make_shared<FakePictureLoader>();
    ctlThumbNailList list(loader, reporter);
    prepare(list); // 3 columns, 3 rows in view
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    const PictureFolder folder(names);
    list.LoadPicturesFromPath(folder.path(), kBrowserPattern);
    // Lists the 1-based cells whose drawn image is currently held.
    const auto drawn = [&] {
        QList<int> cells;
        for (int i = 1; i <= list.ItemCount(); ++i)
            if (!list.Item(i)->pictureImage().isNull())
                cells << i;
        return cells;
    };
    EXPECT_EQ(drawn().first(), 1);
    // 300 files in 3 columns make 100 rows. Fewer than 60 drawn cells is a few screens around the
    // top, not the whole folder.
    EXPECT_LT(drawn().size(), 60) << "a few screenfuls, not the folder";
    for (int i = 1; i <= 300; ++i)
        ASSERT_TRUE(list.Item(i)->Picture()) << "every cell keeps its picture";

    // After a scroll to the bottom, the last cell is drawn and the first one's drawing is let go,
    // so the count stays bounded.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_SOON(!list.Item(300)->pictureImage().isNull()); // drawn again for the view
    EXPECT_TRUE(list.Item(1)->pictureImage().isNull());
    EXPECT_LT(drawn().size(), 60);
}

// A second load of the same folder must use stored thumbnail records without reading their pixel
// data, and draw a cell from its file only when the cell comes into view.
TEST_F(ListLoadTest, ARevisitReadsOnlyTheRecordsOfCellsOutOfViewAndDrawsThemWhenTheyComeIntoView) {
    QTemporaryDir cacheHome;
    const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");
    // The thumbnail cache is pointed at a temporary directory so the test starts empty and leaves
    // no entries. The guard restores the old value even if an assertion returns early.
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", savedCacheHome); });
    QStringList names;
    for (int i = 0; i < 120; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    const PictureFolder folder(names);
    // All files are the same solid red JPEG, so a correct drawing is recognisable by its colour.
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    for (const QString& name : names)
        ASSERT_TRUE(red.save(folder.file(name), "JPEG"));
    auto loader = std::make_shared<FilePictureLoader>(std::make_shared<picture::PixelCache>(), picture::DecodeLimits{},
                                                      std::make_shared<picture::ThumbnailCache>());
    const picture::ThumbnailCache cache;
    // Returns the cache entry path for a file at side 128, else 256, or an empty string if neither
    // exists.
    const auto entryOf = [&](const QString& name) {
        for (const int side : {128, 256})
            if (QFileInfo::exists(cache.entryPath(folder.file(name), side)))
                return cache.entryPath(folder.file(name), side);
        return QString();
    };
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    {
        ctlThumbNailList list(loader, reporter);
        prepare(list);
        ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
        for (const QString& name : names)
            ASSERT_FALSE(entryOf(name).isEmpty())
                << "every file is decoded and its thumbnail stored: " << name.toStdString();
        EXPECT_TRUE(list.Item(120)->Picture());
        EXPECT_TRUE(list.Item(120)->pictureImage().isNull()) << "out of view: not drawn";
    }
    // The last file's stored pixels are damaged: only reading its entry whole would show it.
    const QString lastEntry = entryOf(names.last());
    QByteArray damaged = bytesOf(lastEntry);
    // "IDAT" is a PNG image data chunk type. Overwriting 8 bytes just after it spoils the
    // compressed pixels and leaves the data before the chunk intact.
    const qsizetype pixels = damaged.indexOf("IDAT");
    // `indexOf` returns -1 when absent; the check makes sure the entry has that chunk before it is
    // altered.
    ASSERT_GT(pixels, 0);
    damaged.replace(pixels + 4, 8, QByteArray(8, '\x5A'));
    {
        QFile file(lastEntry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
    }

    ctlThumbNailList list(loader, reporter);
    prepare(list);
    ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    // No error was reported to the user during the revisit.
    EXPECT_EQ(reporter.asked, 0);
    EXPECT_FALSE(list.Item(1)->pictureImage().isNull()) << "in view: drawn";
    ASSERT_TRUE(list.Item(120)->Picture());
    EXPECT_TRUE(list.Item(120)->loadFailure().isEmpty());
    // The entry is byte-for-byte still the damaged one: its pixels were not read, so the damage
    // went unnoticed and nothing was rewritten.
    EXPECT_EQ(bytesOf(lastEntry), damaged) << "the entry's record served; its pixels were not read";

    // Scrolling brings cell 120 into view, and only then is it drawn from the picture.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_SOON(!list.Item(120)->pictureImage().isNull());
    const QImage drawing = list.Item(120)->pictureImage();
    const QRgb centre = drawing.pixel(drawing.width() / 2, drawing.height() / 2);
    // The thresholds leave room for JPEG loss while still telling red apart from anything else.
    EXPECT_TRUE(qRed(centre) > 200 && qGreen(centre) < 60 && qBlue(centre) < 60) << std::hex << centre;
    // Drawing from the picture also stored a fresh entry, replacing the damaged bytes.
    EXPECT_NE(bytesOf(lastEntry), damaged) << "made again from the picture";
    EXPECT_TRUE(list.Item(120)->loadFailure().isEmpty());
}

/// Thumbnails that come with an image, as a camera photo's do, and one file held at a gate.
class GatedThumbnails final : public PictureLoader {
public:
    // `LoadThumbnail` returns a green image at the asked size together with the picture. Loading
    // the held path waits until `open()`; other paths pass straight through.
    explicit GatedThumbnails(QString held) : m_held(std::move(held)) {}
    PicturePtr LoadPicture(const QString& path) const override { return m_pictures.LoadPicture(path); }
    PictureThumbnail LoadThumbnail(const QString& path, QSize minSize) const override {
        QMutexLocker lock(&m_mutex);
        // Each start is recorded before any wait, so `started()` is true while the held file is
        // still blocked.
        m_started << path;
        // Waiting in a loop guards against spurious wake-ups.
        while (path == m_held && !m_open)
            m_opened.wait(&m_mutex);
        // The lock is released before the image is built, so other threads can start or call
        // `open()` meanwhile.
        lock.unlock();
        QImage image(minSize, QImage::Format_RGB32);
        image.fill(Qt::green);
        return {m_pictures.LoadPicture(path), image};
    }
    bool started(const QString& path) const {
        QMutexLocker lock(&m_mutex);
        return m_started.contains(path);
    }
    void open() {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        m_opened.wakeAll();
    }

private:
    FakePictureLoader m_pictures;
    QString m_held;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_opened;
    mutable QStringList m_started;
    bool m_open = false;
};

// A file taken for loading while far out of view must still be drawn if the view reaches its cell
// before the load finishes.
TEST_F(ListLoadTest, AFileLoadedOutOfViewIsDrawnWhenTheViewCameToItMeanwhile) {
    QStringList names;
    for (int i = 0; i < 120; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    const PictureFolder folder(names);
    const QString held = folder.file(names[60]);
    auto loader = std::make_shared<GatedThumbnails>(held);
    // Opening the gate and draining the pool on any exit keeps no worker blocked on this loader
    // after the test.
    const auto opened = qScopeGuard([&] {
        loader->open();
        FolderLoader::pool()->waitForDone();
    });
    ctlThumbNailList list(loader, reporter);
    prepare(list); // 9 cells in view, 27 keep their drawings
    bool scrolled = false;
    // At the report for index 57, file 60 is expected to be loading already. The view is moved so
    // cell 61 (file 60) is at the top, and then the gate opens.
    QObject::connect(&list, &ctlThumbNailList::LoadFromPath, [&](const QString&, const QString&, int index, int, int) {
        if (index != 57 || scrolled)
            return;
        scrolled = true;
        // File 60 was taken while far out of view; the view comes to it while it is loading.
        ASSERT_SOON(loader->started(held));
        list.verticalScrollBar()->setValue(list.Item(61)->rect().top());
        loader->open();
    });
    ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    ASSERT_TRUE(scrolled);
    ASSERT_SOON(!list.Item(61)->pictureImage().isNull());
    // Green shows the drawing came from the thumbnail image the loader returned for file 60.
    EXPECT_EQ(list.Item(61)->pictureImage().pixel(list.Item(61)->pictureImage().rect().center()),
              QColor(Qt::green).rgb());
}

// A cell whose file is gone when it comes back into view shows a broken mark with no old picture.
// It is tried again on a later return once the file exists.
TEST_F(ListLoadTest, ADrawingThatFailsShowsTheMarkAndIsTriedAgainWhenItsCellComesBack) {
    auto loader = std::make_shared<FakePictureLoader>();
    ctlThumbNailList list(loader, reporter);
    prepare(list);
    // The list is shown so the viewport grab below renders real pixels.
    list.show();
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    const PictureFolder folder(names);
    ASSERT_TRUE(list.LoadPicturesFromPath(folder.path(), kBrowserPattern));
    ThumbNailCell* first = list.Item(1);
    ASSERT_FALSE(first->pictureImage().isNull());
    // What the first cell's picture area shows.
    const auto pictureArea = [&] {
        return areaPixels(list.viewport()->grab().toImage(),
                          first->pictureInnerRect().translated(list.itemRect(1).topLeft()),
                          ThumbNailCell::pictureBackground());
    };
    EXPECT_LT(pictureArea().percentOfColour, 50) << "the picture fills most of the area";

    // Scrolled far away, the cell lets its drawing go; meanwhile its file goes.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    // Scrolling far away frees the first cell's drawing, so returning has to decode again.
    ASSERT_SOON(first->pictureImage().isNull());
    loader->setMissing(folder.file("p000.jpg"));
    list.verticalScrollBar()->setValue(0);
    // The failed redraw records a failure text that names the file.
    ASSERT_SOON(!first->loadFailure().isEmpty());
    EXPECT_TRUE(first->loadFailure().contains(folder.file("p000.jpg"))) << first->loadFailure().toStdString();
    const AreaPixels broken = pictureArea();
    EXPECT_GT(broken.percentOfColour, 50) << "no stale picture";
    EXPECT_GT(broken.markRed, 10) << "the broken-picture mark";
    EXPECT_EQ(reporter.asked, 0) << "drawing opens no message box";

    // The file comes back: the cell is drawn again once it is back in view, and the mark goes.
    loader->setReadable(folder.file("p000.jpg"));
    // After the file returns, a trip to the bottom and back is needed: the retry happens only when
    // the cell comes back into view. Waiting for cell 300 makes sure the view really left.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_SOON(!list.Item(300)->pictureImage().isNull());
    list.verticalScrollBar()->setValue(0);
    ASSERT_SOON(!first->pictureImage().isNull());
    EXPECT_TRUE(first->loadFailure().isEmpty());
    EXPECT_LT(pictureArea().percentOfColour, 50);
}

namespace {

/// A loader that reads ahead, as the real one does: its reads wait at a gate (a share that has not
/// answered yet); it counts the reads and decodes in flight and checks that each decode gets the
/// bytes read for its own file.
class ReadAheadLoader final : public PictureLoader {
public:
    // Carries the path it was read for, so a decode can check that it got its own file's bytes.
    struct Fetched final : ThumbnailSource {
        explicit Fetched(QString p) : path(std::move(p)) {}
        qint64 heldBytes() const override { return 128 * 1024; }
        QString path;
    };

    PicturePtr LoadPicture(const QString& path) const override { return pictures.LoadPicture(path); }
    // Declaring read-ahead makes the loader call `ReadThumbnail` and `DecodeThumbnail` separately
    // instead of a single load.
    bool readsAhead() const override { return true; }
    ThumbnailSourcePtr ReadThumbnail(const QString& path, QSize) const override {
        QMutexLocker lock(&mutex);
        reads << path;
        // The in-flight count rises before the gate wait, so reads blocked at the gate count as in
        // flight.
        mostReading = std::max(mostReading, ++reading);
        while (!open)
            opened.wait(&mutex);
        if (delayMs > 0) {
            // The delay runs unlocked so other reads can enter and be counted at the same time;
            // holding the lock would make them queue and hide the true count.
            lock.unlock();
            QThread::msleep(static_cast<unsigned long>(delayMs));
            lock.relock();
        }
        --reading;
        return std::make_unique<Fetched>(path);
    }
    PictureThumbnail DecodeThumbnail(const QString& path, QSize minSize, ThumbnailSourcePtr source) const override {
        {
            QMutexLocker lock(&mutex);
            const auto* fetched = dynamic_cast<const Fetched*>(source.get());
            // A missing source, or one read for another path, records the path in `unread`.
            if (!fetched || fetched->path != path)
                unread << path;
            decodes << path;
            mostDecoding = std::max(mostDecoding, ++decoding);
        }
        // The decode itself runs outside the lock, so concurrent decodes overlap and
        // `mostDecoding` measures real parallelism.
        PictureThumbnail result = pictures.LoadThumbnail(path, minSize);
        QMutexLocker lock(&mutex);
        --decoding;
        return result;
    }
    void openGate() {
        QMutexLocker lock(&mutex);
        open = true;
        opened.wakeAll();
    }
    int readCount() const {
        QMutexLocker lock(&mutex);
        return static_cast<int>(reads.size());
    }
    int readingNow() const {
        QMutexLocker lock(&mutex);
        return reading;
    }

    FakePictureLoader pictures;
    mutable QMutex mutex;
    mutable QWaitCondition opened;
    bool open = false;
    int delayMs = 0; // how long each read waits once the gate is open
    mutable QStringList reads, decodes, unread;
    mutable int reading = 0, mostReading = 0, decoding = 0, mostDecoding = 0;
};

} // namespace

// With the share flag set, reads may run well ahead of the decodes, but the reads in flight stay
// capped and the decodes stay at the pool's size.
TEST(FolderLoaderReadAheadTest, ManyReadsInFlightAheadOfTheDecodesWhichKeepToTheCores) {
    auto loader = std::make_shared<ReadAheadLoader>();
    const QStringList paths = numberedPaths(300);
    FolderLoader folder(loader);
    // The fifth argument marks the folder as on a network share.
    folder.start(paths, QSize(20, 20), Qt::white, {}, true); // a folder on a network share
    // The share has not answered: as many reads wait as one folder may keep in flight, no more.
    ASSERT_SOON(loader->readingNow() == FolderLoader::kReadsInFlight);
    // Exactly `kReadsInFlight` reads were started, none queued beyond them.
    EXPECT_EQ(loader->readCount(), FolderLoader::kReadsInFlight);

    // It answers, each read after a few milliseconds: reading goes as far ahead of the file waited
    // for as it may, decoding follows.
    loader->delayMs = 5;
    loader->openGate();
    // Nothing is taken yet, so reading can get only as far as `kReadAhead` files; the last of them
    // becoming ready means all were read.
    ASSERT_SOON(folder.isReady(FolderLoader::kReadAhead - 1));
    background::readPool()->waitForDone();
    FolderLoader::pool()->waitForDone();
    // Both pools are drained first so any read that might overshoot would already be counted.
    EXPECT_EQ(loader->readCount(), FolderLoader::kReadAhead) << "nothing is read beyond the files ahead";
    for (int i = 0; i < 300; ++i) {
        ASSERT_SOON(folder.isReady(i)) << i;
        const thumbnails::LoadedFile file = folder.take(i);
        ASSERT_TRUE(file.picture) << i;
        EXPECT_EQ(file.image.size(), QSize(20, 20));
    }
    background::readPool()->waitForDone();
    FolderLoader::pool()->waitForDone();
    QMutexLocker lock(&loader->mutex);
    // Taking files moved the window forward until all 300 were read; each only once.
    EXPECT_EQ(loader->reads.size(), 300) << "each file is read once";
    EXPECT_EQ(loader->decodes.size(), 300) << "each file is decoded once";
    EXPECT_TRUE(loader->unread.isEmpty())
        << "decoded without its own bytes: " << loader->unread.join(' ').toStdString();
    EXPECT_LE(loader->mostDecoding, FolderLoader::pool()->maxThreadCount()) << "decoding keeps to the cores";
    EXPECT_EQ(loader->mostReading, FolderLoader::kReadsInFlight);
}

// Cancelling returns at once, even with every read blocked. Reads answered later start nothing
// more, decode nothing and report nothing.
TEST(FolderLoaderReadAheadTest, CancellingDropsTheReadsNotYetAnsweredAndWaitsForNone) {
    auto loader = std::make_shared<ReadAheadLoader>();
    FolderLoader folder(loader);
    QList<int> ready;
    QObject::connect(&folder, &FolderLoader::fileReady, [&](int index) { ready << index; });
    folder.start(numberedPaths(300), QSize(20, 20), Qt::white, {}, true);
    ASSERT_SOON(loader->readingNow() == FolderLoader::kReadsInFlight);
    folder.cancel(); // returns while every read still waits
    EXPECT_EQ(loader->readingNow(), FolderLoader::kReadsInFlight);
    loader->openGate();
    background::readPool()->waitForDone();
    FolderLoader::pool()->waitForDone();
    QCoreApplication::processEvents();
    // The count stays at the reads already in flight when cancelled.
    EXPECT_EQ(loader->readCount(), FolderLoader::kReadsInFlight) << "no read started after the stop";
    QMutexLocker lock(&loader->mutex);
    EXPECT_TRUE(loader->decodes.isEmpty()) << "what the answered reads brought was decoded";
    EXPECT_TRUE(ready.isEmpty());
}

// Without the share flag, how many reads stay in flight depends on how long reads take.
TEST(FolderLoaderReadAheadTest, ReadsThatWaitAreKeptInFlightByTheDozenReadsThatDoNotGoWithTheDecodes) {
    // A folder not known to be on a share: reading starts with a few and follows how the reads go.
    struct Case {
        const char* name;
        int delayMs;
        int fewest, most; // reads in flight at the busiest
    } cases[] = {
        {"each read waits 10 ms (a share the program did not recognise)", 10, FolderLoader::kReadsInFlight,
         FolderLoader::kReadsInFlight},
        {"reads that cost only processor time (a local disk): read by the decoders", 0, 1,
         FolderLoader::pool()->maxThreadCount()},
    };
    for (const Case& c : cases) {
        auto loader = std::make_shared<ReadAheadLoader>();
        loader->delayMs = c.delayMs;
        // The gate opens before the start, so only `delayMs` shapes the reads.
        loader->openGate();
        FolderLoader folder(loader);
        folder.start(numberedPaths(300), QSize(20, 20), Qt::white);
        for (int i = 0; i < 300; ++i) {
            ASSERT_SOON(folder.isReady(i)) << c.name << " " << i;
            folder.take(i);
        }
        background::readPool()->waitForDone();
        FolderLoader::pool()->waitForDone();
        QMutexLocker lock(&loader->mutex);
        // `mostReading` is the highest number of reads in flight at once during the whole load.
        EXPECT_GE(loader->mostReading, c.fewest) << c.name;
        EXPECT_LE(loader->mostReading, c.most) << c.name;
    }
}
