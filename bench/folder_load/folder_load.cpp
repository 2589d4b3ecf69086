// SPDX-License-Identifier: GPL-2.0-or-later
// Loads a folder through the thumbnail list offscreen and prints how long it took until every
// thumbnail was drawn, how long until the first one, and the process's peak memory.
//
//   folder_load DIR [--grab FILE] [--size WxH] [--pattern P] [--browser] [--scroll]
//                          [--grab-loading FILE]   (the list as the first screenful is drawn)
//                          [--scale R]             (a screen of R device pixels per pixel)
//
// It also prints when every cell of the first screenful had its picture (and the window thread's
// processor time until then), the longest time the
// window's event loop did not turn (it could take no input then) and when that began, and with
// --scroll the frame times of scrolling from top to bottom a wheel notch at a time while the folder
// loads and again after it has loaded (each frame: move the bar, repaint the viewport).
//   folder_load --cells N [--size WxH]      (N empty cells created and arranged, no pictures)
// --screenful-only: the load is stopped once the first screenful is drawn (for timing the start of
// a big folder without waiting for all of it).
//
// --live N: after the load, the folder changes while it is shown. First a file arrives alone, five
// times (each time a hard link of the folder's first picture, named to sort first, so its cell
// lands in view; removed again after): the time from its arrival to its cell drawn. Then N files
// arrive at once from another thread (a burst, also sorting first): the time until every one has
// its cell, the worst scroll frame while they come and the longest the window's event loop was
// kept from running (a tick every 16 ms that came late).
//
// The list has its default property set; --browser gives it the main window's values instead.
#include "bench/support/ScreenScale.h"
#include "common/AppError.h"
#include "common/BackgroundWork.h"
#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/ThumbNailGrid.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/MemoryTuning.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

class SilentReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override { return true; }
};

/// Peak resident memory of this process so far, in KiB (VmHWM).
long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

/// CPU time of this thread in ms: what a frame costs when the machine is shared, without the waits
/// for a core.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/// The CPU time of each frame measured with scrollFrame, in the same order.
std::vector<double> g_frameCpu;
/// --slow-frames MS: frames whose CPU time passes this are printed with their CLOCK_MONOTONIC start
/// and end, to line them up with a profile taken with that clock (perf record -k CLOCK_MONOTONIC).
double g_slowFrameMs = 0;

double monotonicS() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

/// Frame times in milliseconds: median and worst, wall and CPU (the frames since `firstCpu`).
void printFrames(const char* name, std::vector<double> frames, std::size_t firstCpu = 0) {
    if (firstCpu < g_frameCpu.size()) {
        std::vector<double> cpu(g_frameCpu.begin() + static_cast<std::ptrdiff_t>(firstCpu), g_frameCpu.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("%s_frame_cpu_median_ms %.2f\n%s_frame_cpu_max_ms %.2f\n", name, cpu[cpu.size() / 2], name,
                    cpu.back());
    }
    if (frames.empty())
        return;
    const auto worst = std::max_element(frames.begin(), frames.end());
    const long worstAt = worst - frames.begin();
    const long over16 = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.0; });
    std::sort(frames.begin(), frames.end());
    std::printf("%s_frames %zu\n%s_frame_median_ms %.2f\n%s_frame_max_ms %.2f\n%s_frame_max_at %ld\n"
                "%s_frames_over_16ms %ld\n",
                name, frames.size(), name, frames[frames.size() / 2], name, frames.back(), name, worstAt, name, over16);
}

/// Whether every cell that stands in the viewport shows its picture (looking at those cells only).
bool screenfulDrawn(const ctlThumbNailList& list) {
    const QRect view = list.viewport()->rect();
    const thumbnails::PlaceRange places = list.grid().placesMeeting(view.translated(-list.surfaceOrigin()));
    if (places.isEmpty())
        return false;
    for (int p = places.first; p <= places.last; ++p) {
        const int index = list.indexAtPlace(p);
        if (index == 0 || !list.itemRect(index).intersects(view))
            continue;
        if (!list.Item(index)->hasPictureImage())
            return false;
    }
    return true;
}

double scrollFrame(ctlThumbNailList& list);

/// Runs the event loop until `done` holds (checked every millisecond), at most `limitMs`; false
/// when it never did.
template <typename Done> bool waitFor(Done done, int limitMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

/// The cell showing `path`, or null.
const ThumbNailCell* cellOf(const ctlThumbNailList& list, const QString& path) {
    for (int p = 0; p < std::min(list.existingItemCount(), 200); ++p) {
        const ThumbNailCell* cell = list.Item(list.indexAtPlace(p));
        if (cell->FilePath() == path)
            return cell;
    }
    return nullptr;
}

/// The folder changing while it is shown (see --live above).
void measureLiveFolder(ctlThumbNailList& list, const QString& folder, int burst) {
    const QString first = list.Item(list.indexAtPlace(0))->FilePath();
    const QByteArray source = QFile::encodeName(first);
    std::vector<double> arrivals;
    list.verticalScrollBar()->setValue(0);
    for (int round = 0; round < 5; ++round) {
        const QString path = QDir(folder).filePath(QStringLiteral("!arrived%1.jpg").arg(round));
        QElapsedTimer clock;
        clock.start();
        if (::link(source.constData(), QFile::encodeName(path).constData()) != 0)
            return;
        const bool drawn = waitFor([&] {
            const ThumbNailCell* cell = cellOf(list, path);
            return cell && cell->hasPictureImage();
        });
        list.viewport()->repaint();
        arrivals.push_back(drawn ? clock.nsecsElapsed() / 1e6 : -1);
        QFile::remove(path);
        waitFor([&] { return !cellOf(list, path); });
    }
    std::sort(arrivals.begin(), arrivals.end());
    std::printf("live_arrival_to_drawn_median_ms %.1f\nlive_arrival_to_drawn_max_ms %.1f\n",
                arrivals[arrivals.size() / 2], arrivals.back());
    if (burst <= 0)
        return;

    const int before = list.existingItemCount();
    std::vector<double> frames;
    double worstStall = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(16);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worstStall = std::max(worstStall, sinceTick.nsecsElapsed() / 1e6 - 16.0);
        sinceTick.restart();
        QScrollBar* bar = list.verticalScrollBar();
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        frames.push_back(scrollFrame(list));
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    const std::size_t burstFrom = g_frameCpu.size();
    tick.start();
    // Another program copies the files in.
    std::thread copier([&] {
        for (int i = 0; i < burst; ++i) {
            const QString path = QDir(folder).filePath(QStringLiteral("!burst%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            ::link(source.constData(), QFile::encodeName(path).constData());
        }
    });
    const bool all = waitFor([&] { return list.existingItemCount() == before + burst; });
    const double allIn = clock.nsecsElapsed() / 1e6;
    copier.join();
    tick.stop();
    std::printf("live_burst_files %d\nlive_burst_all_cells_ms %.1f%s\n", burst, allIn, all ? "" : " (not all came)");
    printFrames("live_burst", frames, burstFrom);
    std::printf("live_burst_loop_stall_max_ms %.1f\n", worstStall);
    for (int i = 0; i < burst; ++i)
        QFile::remove(QDir(folder).filePath(QStringLiteral("!burst%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
    waitFor([&] { return list.existingItemCount() == before; });
}

/// One frame of scrolling: a wheel notch down, then what that left to paint painted, as the
/// window's next update does (the part still in view is moved, the uncovered strip drawn).
double scrollFrame(ctlThumbNailList& list) {
    QElapsedTimer frame;
    frame.start();
    const double startS = monotonicS();
    const double cpu = threadCpuMs();
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->value() + 60);
    QCoreApplication::sendPostedEvents(list.window(), QEvent::UpdateRequest);
    g_frameCpu.push_back(threadCpuMs() - cpu);
    if (g_slowFrameMs > 0 && g_frameCpu.back() > g_slowFrameMs)
        std::fprintf(stderr, "slow_frame cpu_ms %.2f monotonic %.6f %.6f scroll %d\n", g_frameCpu.back(), startS,
                     monotonicS(), bar->value());
    return frame.nsecsElapsed() / 1e6;
}

int usage() {
    std::fprintf(stderr, "usage: folder_load DIR [--grab FILE] [--size WxH] [--pattern P] [--browser] [--scroll]\n"
                         "                        [--grab-loading FILE] [--scale R] [--live N] [--screenful-only]\n"
                         "                        [--slow-frames MS]\n"
                         "       folder_load --cells N [--size WxH] [--scale R]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!takeScaleOption(argc, argv))
        return usage();
    picture::tuneAllocatorForLargeImages(); // as the program does at start-up
    QApplication app(argc, argv);
    // As the program ends: the list has gone, and the reads and decodes still running finish before
    // the application does.
    qAddPostRoutine([] { background::shutdown(std::chrono::seconds(10)); });
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QString folder;
    QString grabFile;
    QString grabLoadingFile;
    QString pattern = QStringLiteral("*.BMP;*.EMF;*.JPG;*.GIF;*.PCX");
    QSize size(800, 600);
    std::optional<int> cells;
    std::optional<int> live;
    bool browser = false;
    bool scroll = false;
    bool screenfulOnly = false;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--browser")) {
            browser = true;
        } else if (a == QLatin1String("--slow-frames") && hasValue) {
            g_slowFrameMs = args.at(++i).toDouble();
        } else if (a == QLatin1String("--screenful-only")) {
            screenfulOnly = true;
        } else if (a == QLatin1String("--scroll")) {
            scroll = true;
        } else if (a == QLatin1String("--grab-loading") && hasValue) {
            grabLoadingFile = args.at(++i);
        } else if (a == QLatin1String("--grab") && hasValue) {
            grabFile = args.at(++i);
        } else if (a == QLatin1String("--pattern") && hasValue) {
            pattern = args.at(++i);
        } else if (a == QLatin1String("--live") && hasValue) {
            live = args.at(++i).toInt();
        } else if (a == QLatin1String("--cells") && hasValue) {
            cells = args.at(++i).toInt();
        } else if (a == QLatin1String("--size") && hasValue) {
            const QStringList wh = args.at(++i).split(QLatin1Char('x'));
            if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0)
                return usage();
            size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (!a.startsWith(QLatin1String("--")) && folder.isEmpty()) {
            folder = a;
        } else {
            return usage();
        }
    }
    if (folder.isEmpty() && !cells)
        return usage();

    auto loader = std::make_shared<FilePictureLoader>();
    SilentReporter reporter;
    ctlThumbNailList list(loader, reporter);
    list.ReadProperties(browser ? ctlThumbNailList::BrowserProperties() : PropertyBag{});
    list.resize(size);
    list.show();
    QApplication::processEvents();
    // The main window has drawn text (its folder tree, its status bar) before a folder is chosen, so
    // the first screenful there does not load the font database; the empty list draws none.
    (void)QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("picture.jpg"));
    const long baseline = peakKiB();

    QElapsedTimer clock;
    if (cells) {
        clock.start();
        for (int i = 0; i < *cells; ++i)
            list.AddItem(nullptr, QStringLiteral("/pictures/picture%1.jpg").arg(i + 1), 0, true);
        list.ArrangeItems(false);
        list.viewport()->repaint();
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::printf("cells %d\ncreate_and_arrange_s %.4f\n", *cells, seconds);
    } else {
        std::optional<qint64> listedAt;
        std::optional<qint64> firstAt;
        QObject::connect(&list, &ctlThumbNailList::BeforeLoadFromPath,
                         [&](const QString&, int) { listedAt = clock.nsecsElapsed(); });
        QObject::connect(&list, &ctlThumbNailList::LoadFromPath, [&](const QString&, const QString&, int, int, int) {
            if (!firstAt) {
                list.viewport()->repaint(); // the first thumbnail on screen
                firstAt = clock.nsecsElapsed();
            }
        });
        std::optional<qint64> screenfulAt;
        double screenfulCpuMs = 0; // the window thread's processor time until then
        double startCpuMs = 0;
        std::vector<double> framesDuring;
        // The longest the window went without a turn of its event loop (no input, no paint), from
        // choosing the folder until every picture is drawn: the longest gap between two ticks.
        // With the window thread's processor time in that gap: a gap with little of it was a wait
        // (for the processor, or the virtual machine stopped by its host), not the window's work.
        qint64 lastTick = 0;
        double lastTickCpuMs = 0;
        qint64 longestStall = 0;
        qint64 longestStallAt = 0;
        double longestStallCpuMs = 0;
        const auto tick = [&] {
            const qint64 now = clock.nsecsElapsed();
            const double cpuMs = threadCpuMs();
            if (now - lastTick > longestStall) {
                longestStall = now - lastTick;
                longestStallAt = lastTick;
                longestStallCpuMs = cpuMs - lastTickCpuMs;
            }
            lastTick = now;
            lastTickCpuMs = cpuMs;
        };
        QTimer watch;
        watch.setInterval(16); // a frame at 60 Hz
        QObject::connect(&watch, &QTimer::timeout, [&] {
            tick();
            if (!screenfulAt && screenfulDrawn(list)) {
                list.viewport()->repaint();
                screenfulAt = clock.nsecsElapsed();
                screenfulCpuMs = threadCpuMs() - startCpuMs;
                if (!grabLoadingFile.isEmpty())
                    list.grab().save(grabLoadingFile); // the grid while the folder still loads
                if (screenfulOnly)
                    list.cancelLoad();
            }
            if (scroll && screenfulAt && list.verticalScrollBar()->value() < list.verticalScrollBar()->maximum())
                framesDuring.push_back(scrollFrame(list));
        });
        int failed = 0;
        watch.start();
        startCpuMs = threadCpuMs();
        lastTickCpuMs = startCpuMs;
        clock.start();
        try {
            list.LoadPicturesFromPath(folder, pattern);
        } catch (const AppError& e) {
            failed = 1;
            std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        }
        watch.stop();
        list.viewport()->repaint();
        tick();
        const double total = clock.nsecsElapsed() / 1e9;
        if (!screenfulAt && screenfulDrawn(list))
            screenfulAt = clock.nsecsElapsed();
        std::printf("pictures %d\ndevice_pixel_ratio %.2f\n", list.ItemCount(), list.devicePixelRatioF());
        std::printf("all_drawn_s %.4f\n", total);
        if (listedAt && firstAt)
            std::printf("first_after_listing_s %.4f\n", (*firstAt - *listedAt) / 1e9);
        if (screenfulAt)
            std::printf("first_screenful_s %.4f\n", *screenfulAt / 1e9);
        if (screenfulCpuMs > 0)
            std::printf("window_cpu_to_screenful_ms %.1f\n", screenfulCpuMs);
        std::printf("longest_stall_ms %.1f\nlongest_stall_at_s %.3f\nlongest_stall_cpu_ms %.1f\n", longestStall / 1e6,
                    longestStallAt / 1e9, longestStallCpuMs);
        if (failed)
            std::printf("unreadable yes\n");
        if (scroll) {
            printFrames("scroll_during_load", framesDuring);
            const std::size_t afterFrom = g_frameCpu.size();
            std::vector<double> framesAfter;
            list.verticalScrollBar()->setValue(0);
            while (list.verticalScrollBar()->value() < list.verticalScrollBar()->maximum()) {
                framesAfter.push_back(scrollFrame(list));
                QApplication::processEvents(); // the redrawn thumbnails arrive
            }
            printFrames("scroll_after_load", framesAfter, afterFrom);
        }
        if (live)
            measureLiveFolder(list, folder, *live);
    }
    const long peak = peakKiB();
    std::printf("baseline_peak_kib %ld\npeak_kib %ld\npeak_above_empty_mib %.1f\n", baseline, peak,
                (peak - baseline) / 1024.0);
    if (!grabFile.isEmpty() && !list.grab().save(grabFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(grabFile));
        return 1;
    }
    return 0;
}
