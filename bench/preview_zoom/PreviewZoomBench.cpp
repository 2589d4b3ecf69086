// SPDX-License-Identifier: GPL-2.0-or-later
// The zoomable preview on a large photo in a 683 x 508 preview window, offscreen: the time from
// ShowPreview to the first finished paint, one slider step while dragging (apply the zoom and paint)
// over the whole range 10..5000 %, one scroll step at several zooms, and the resident memory as the
// zoom changes and a second window opens on the same picture.
//
//   preview_zoom_bench [PHOTO.jpg] [--runs N] [--grab DIR] [--scale R]
//   preview_zoom_bench --metafile FILE.emf [--runs N] [--scale R]
// The first paint of the photo comes from its thumbnail (the size a 2x cell draws, as the View
// command hands it over); the time until the photo itself is on screen is printed beside it.
// --metafile shows a (heavy) metafile and zooms it with the slider: the first paint, the time until
// it is sharp, and every frame while the slider is dragged and the playing in the background
// comes back (write one with `write_test_emf FILE heavy 200`).
// --scale R measures on a screen of R device pixels per pixel (2 for a high-density monitor).
// --grab saves DIR/preview.png and DIR/properties.png, the two windows on the photo, and stops.
// Without a photo, a 4000 x 3000 JPEG with gradients, shapes and grain is written to the temporary
// folder once and reused.
#include "bench/support/PhotoLike.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/ScreenScale.h"
#include "framella/viewing/PreviewRenderer.h"
#include "framella/viewing/ctlImagePreview.h"
#include "framella/viewing/frmImagePreview.h"
#include "framella/viewing/frmImageProperties.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/MemoryTuning.h"
#include "platform/picture/PictureLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

double residentMB() {
    return processMemoryMb("VmRSS:");
}

QString makePhoto() {
    const QString path = QDir::temp().filePath(QStringLiteral("framella-preview-bench-4000x3000.jpg"));
    if (QFile::exists(path))
        return path;
    photoLikeImage(4000, 3000, 0, QSizeF(1.0 / 9, 1.0 / 7)).save(path, "JPEG", 90);
    return path;
}

struct Stats {
    double median = 0;
    double worst = 0;
    double p95 = 0;
};

Stats stats(std::vector<double> ms) {
    Stats s;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.worst = ms.back();
    s.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    return s;
}

// Lets the event loop run as it does between mouse moves: the preview's idle work goes on.
void idle(int slices) {
    for (int i = 0; i < slices; ++i)
        QCoreApplication::processEvents();
}

double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

/// CPU time of this thread in ms: what a step costs when the machine is shared, without the waits.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/// Runs the event loop until the preview shows its picture sharp (at most 30 s); the elapsed ms.
double untilSharp(ctlImagePreview& preview, const QElapsedTimer& since) {
    while (!preview.showsPictureSharp() && since.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    preview.frameWidget()->repaint();
    return elapsedMs(since);
}

/// The metafile measures (see --metafile above).
int measureMetafile(const QString& path, int runs) {
    std::vector<double> firstMs;
    std::vector<double> sharpMs;
    for (int run = 0; run < runs; ++run) {
        FilePictureLoader loader;
        const PictureThumbnail thumbnail = loader.LoadThumbnail(path, QSize(194, 164));
        auto* window = new frmImagePreview;
        QElapsedTimer t;
        t.start();
        window->ShowPreview(thumbnail.picture, thumbnail.image);
        window->preview()->frameWidget()->repaint();
        firstMs.push_back(elapsedMs(t));
        sharpMs.push_back(untilSharp(*window->preview(), t));
        delete window;
        QCoreApplication::processEvents();
    }
    const Stats first = stats(firstMs);
    const Stats sharp = stats(sharpMs);
    std::printf("metafile: %s (%lld bytes)\nShowPreview to first paint: median %.1f ms, worst %.1f ms; sharp after "
                "median %.1f ms, worst %.1f ms (%d runs)\n",
                qPrintable(path), static_cast<long long>(QFileInfo(path).size()), first.median, first.worst,
                sharp.median, sharp.worst, runs);

    FilePictureLoader loader;
    auto* window = new frmImagePreview;
    window->ShowPreview(loader.LoadPicture(path));
    ctlImagePreview* preview = window->preview();
    QElapsedTimer shown;
    shown.start();
    untilSharp(*preview, shown);
    // A slider drag from 100 % to 800 % and back, a step per frame (16 ms); every frame is timed,
    // the event loop's own turns between them too (the background playing comes back then).
    QSlider* slider = preview->zoomSlider();
    std::vector<double> frames;
    std::vector<double> frameCpu;
    int steps = 0;
    QElapsedTimer all;
    all.start();
    slider->setSliderDown(true);
    std::vector<int> values;
    for (int z = 100; z <= 800; z += 10)
        values.push_back(z);
    for (int z = 800; z >= 100; z -= 10)
        values.push_back(z);
    for (int z : values) {
        QElapsedTimer frame;
        frame.start();
        const double cpu = cpuMs();
        slider->setValue(z);
        preview->frameWidget()->repaint();
        frames.push_back(elapsedMs(frame));
        frameCpu.push_back(cpuMs() - cpu);
        ++steps;
        QElapsedTimer turn;
        turn.start();
        while (turn.elapsed() < 16) {
            QElapsedTimer one;
            one.start();
            const double turnCpu = cpuMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const double ms = elapsedMs(one);
            if (ms > 0.5) {
                frames.push_back(ms);
                frameCpu.push_back(cpuMs() - turnCpu);
            }
        }
    }
    slider->setSliderDown(false);
    QElapsedTimer release;
    release.start();
    const double settled = untilSharp(*preview, release);
    const Stats f = stats(frames);
    std::printf("slider drag 100..800..100 %% (%d steps): frames median %.2f ms, p95 %.2f ms, worst %.2f ms; "
                "%d plays of the metafile; sharp %.1f ms after the release\n",
                steps, f.median, f.p95, f.worst, preview->renderer().metafilePlays(), settled);
    const Stats c = stats(frameCpu);
    std::printf("  CPU: median %.2f ms, p95 %.2f ms, worst %.2f ms\n", c.median, c.p95, c.worst);
    delete window;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    picture::tuneAllocatorForLargeImages(); // as the program does at start-up
    if (!takeScaleOption(argc, argv)) {
        std::fprintf(stderr, "usage: preview_zoom_bench [PHOTO.jpg] [--runs N] [--grab DIR] [--scale R]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QString photo;
    QString metafile;
    int runs = 5;
    QString grabDir;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--runs") && i + 1 < argc)
            runs = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (arg == QLatin1String("--grab") && i + 1 < argc)
            grabDir = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--metafile") && i + 1 < argc)
            metafile = QString::fromLocal8Bit(argv[++i]);
        else
            photo = arg;
    }
    if (!metafile.isEmpty()) {
        std::printf("device pixel ratio: %.2f\n", app.devicePixelRatio());
        return measureMetafile(metafile, runs);
    }
    if (photo.isEmpty())
        photo = makePhoto();
    std::printf("photo: %s\ndevice pixel ratio: %.2f\n", qPrintable(photo), app.devicePixelRatio());
    if (!grabDir.isEmpty()) {
        FilePictureLoader loader;
        const PicturePtr picture = loader.LoadPicture(photo);
        frmImagePreview preview;
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        preview.ShowPreview(picture);
        preview.preview()->SetZoom(25);
        QElapsedTimer decoding;
        decoding.start();
        untilSharp(*preview.preview(), decoding);
        idle(400);
        preview.grab().save(QDir(grabDir).filePath(QStringLiteral("preview.png")));
        frmImageProperties properties;
        properties.setAttribute(Qt::WA_DeleteOnClose, false);
        properties.ShowProperties(picture, QFileInfo(photo).absoluteFilePath());
        idle(400);
        properties.grab().save(QDir(grabDir).filePath(QStringLiteral("properties.png")));
        return 0;
    }
    const double rssStart = residentMB();

    // ShowPreview to the first finished paint, from the thumbnail a cell holds (the loader's, at the
    // size a 2x cell draws), and to the photo itself on screen (its full decode is made in the
    // background); each run with a fresh loader, as a picture whose full pixels nobody has asked for.
    std::vector<double> showMs;
    std::vector<double> showCpu;
    std::vector<double> sharpMs;
    for (int run = 0; run < runs; ++run) {
        FilePictureLoader loader;
        const PictureThumbnail thumbnail = loader.LoadThumbnail(photo, QSize(194, 164));
        auto* window = new frmImagePreview;
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        window->ShowPreview(thumbnail.picture, thumbnail.image);
        window->preview()->frameWidget()->repaint();
        showMs.push_back(elapsedMs(t));
        showCpu.push_back(cpuMs() - c0);
        sharpMs.push_back(untilSharp(*window->preview(), t));
        delete window;
        app.processEvents();
    }
    const Stats show = stats(showMs);
    const Stats showC = stats(showCpu);
    const Stats sharp = stats(sharpMs);
    std::printf("ShowPreview to first paint (the thumbnail): median %.1f ms, worst %.1f ms (%d runs); CPU median "
                "%.1f ms, worst %.1f ms\nShowPreview to the photo on screen: median %.1f ms, worst %.1f ms\n",
                show.median, show.worst, runs, showC.median, showC.worst, sharp.median, sharp.worst);

    FilePictureLoader loader;
    const PicturePtr picture = loader.LoadPicture(photo);
    auto* window = new frmImagePreview;
    window->ShowPreview(picture);
    ctlImagePreview* preview = window->preview();
    QWidget* frame = preview->frameWidget();
    QElapsedTimer decoding;
    decoding.start();
    untilSharp(*preview, decoding);
    idle(400);
    const double rssShown = residentMB();

    // A drag of the slider thumb from one end to the other and back: the slider is 60 % of the
    // window wide, so each pixel of mouse movement is about a dozen percent.
    QSlider* slider = preview->zoomSlider();
    const int travel = std::max(1, slider->width());
    std::vector<int> values;
    for (int i = 0; i <= travel; ++i)
        values.push_back(10 + static_cast<int>((5000 - 10) * static_cast<double>(i) / travel));
    for (int i = travel; i >= 0; --i)
        values.push_back(10 + static_cast<int>((5000 - 10) * static_cast<double>(i) / travel));
    // Fine steps at the low end, where the pictures are largest on screen relative to their pixels.
    for (int z = 10; z <= 200; ++z)
        values.push_back(z);
    std::vector<double> stepMs;
    std::vector<double> stepCpu;
    std::vector<std::pair<double, int>> slowest;
    double rssMin = 1e9, rssMax = 0;
    slider->setSliderDown(true);
    for (int z : values) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        slider->setValue(z);
        frame->repaint();
        stepMs.push_back(elapsedMs(t));
        stepCpu.push_back(cpuMs() - c0);
        idle(1);
        slowest.emplace_back(stepMs.back(), z);
        const double rss = residentMB();
        rssMin = std::min(rssMin, rss);
        rssMax = std::max(rssMax, rss);
    }
    slider->setSliderDown(false);
    std::sort(slowest.rbegin(), slowest.rend());
    std::printf("slowest slider steps:");
    for (std::size_t i = 0; i < std::min<std::size_t>(5, slowest.size()); ++i)
        std::printf(" %.1f ms at %d %%;", slowest[i].first, slowest[i].second);
    std::printf("\n");
    const Stats step = stats(stepMs);
    std::printf("slider step while dragging (%zu steps, 10..5000 %%): median %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                stepMs.size(), step.median, step.p95, step.worst);
    const Stats stepC = stats(stepCpu);
    std::printf("  CPU: median %.2f ms, p95 %.2f ms, worst %.2f ms\n", stepC.median, stepC.p95, stepC.worst);
    std::printf("resident memory while dragging: %.0f .. %.0f MB (%.0f MB before the first preview, %.0f MB "
                "with it shown)\n",
                rssMin, rssMax, rssStart, rssShown);

    // Scroll steps: one pixel and one wheel notch (60 pixels) at a time, across the picture.
    for (int zoom : {100, 400, 5000}) {
        preview->SetZoom(zoom);
        frame->repaint();
        idle(100);
        for (int stride : {1, 60}) {
            std::vector<double> scrollMs;
            std::vector<double> scrollCpu;
            int drawnInSteps = 0;
            const int start = preview->horizontalBarState().value;
            for (int i = 1; i <= 200; ++i) {
                const int drawnBefore = preview->renderer().tilesDrawn();
                QElapsedTimer t;
                t.start();
                const double c0 = cpuMs();
                preview->scrollTo(start + i * stride, preview->verticalBarState().value + (i % 2 ? stride : 0));
                frame->repaint();
                scrollMs.push_back(elapsedMs(t));
                scrollCpu.push_back(cpuMs() - c0);
                drawnInSteps += preview->renderer().tilesDrawn() - drawnBefore;
                idle(2);
            }
            const Stats scroll = stats(scrollMs);
            std::printf("scroll step of %d px at %d %%: median %.3f ms, p95 %.3f ms, worst %.3f ms; %d tiles of %d px "
                        "drawn in 200 steps (in the steps; the rest in idle time)\n",
                        stride, zoom, scroll.median, scroll.p95, scroll.worst, drawnInSteps,
                        preview::PreviewRenderer::kTileSide);
            const Stats scrollC = stats(scrollCpu);
            std::printf("  CPU: median %.3f ms, worst %.3f ms\n", scrollC.median, scrollC.worst);
        }
    }

    const double rssBeforeSecond = residentMB();
    auto* second = new frmImagePreview;
    second->ShowPreview(picture);
    second->preview()->frameWidget()->repaint();
    app.processEvents();
    std::printf("second window on the same picture: +%.1f MB resident (%d pixel pyramid(s) alive)\n",
                residentMB() - rssBeforeSecond, preview::PixelPyramid::liveCount());
    std::printf("kept tiles: %.1f MB in the first window\n", preview->renderer().tileBytes() / 1048576.0);
    delete second;
    delete window;
    return 0;
}
