// SPDX-License-Identifier: GPL-2.0-or-later
// Producing thumbnail-size pixels versus full decodes for a folder of large JPEGs: time per picture
// and the peak resident memory each way, and what reusing large buffers (the allocator tuning done
// at start-up) does to full decodes.
//
//   picture_decode_bench [--benchmark_filter=...]
// Environment: FRAMELLA_BENCH_JPEGS (pictures in the folder, default 8), FRAMELLA_BENCH_WIDTH and
// FRAMELLA_BENCH_HEIGHT (default 4000 x 3000, 12 megapixels). The folder is generated once in the
// temporary folder and reused.
#include "bench/support/PhotoLike.h"
#include "bench/support/ProcessMemory.h"
#include "common/ErrorReport.h"
#include "framella/viewing/modGraphics.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/MemoryTuning.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <fstream>
#include <string>

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

const QStringList& jpegFolder() {
    static const QStringList files = [] {
        const int count = envInt("FRAMELLA_BENCH_JPEGS", 8);
        const int w = envInt("FRAMELLA_BENCH_WIDTH", 4000);
        const int h = envInt("FRAMELLA_BENCH_HEIGHT", 3000);
        const QString folder = QDir::temp().filePath(QStringLiteral("framella-bench-jpegs-%1x%2").arg(w).arg(h));
        QDir().mkpath(folder);
        QStringList list;
        for (int i = 0; i < count; ++i) {
            const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            if (!QFile::exists(path))
                photoLikeImage(w, h, i, QSizeF(0.1, 1.0 / 12)).save(path, "JPEG", 90);
            list << path;
        }
        return list;
    }();
    return files;
}

/// Resident-memory high-water mark since the last reset, in MB (Linux; 0 elsewhere).
double peakResidentMb() {
    return processMemoryMb("VmHWM:");
}

double residentMb() {
    return processMemoryMb("VmRSS:");
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class RecordingReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override {
        ++reports;
        return true;
    }
    int reports = 0;
};

void reportMemory(benchmark::State& state, double baseline) {
    state.counters["peak_MB"] = benchmark::Counter(peakResidentMb() - baseline);
    state.counters["pictures"] = benchmark::Counter(static_cast<double>(jpegFolder().size()));
    state.SetItemsProcessed(state.iterations() * jpegFolder().size());
}

/// What the thumbnail list does: load every picture and draw it fitted into a 97 x 82 cell.
void BM_ThumbnailPixels(benchmark::State& state) {
    const QStringList& files = jpegFolder();
    resetPeak();
    const double baseline = residentMb();
    RecordingReporter reporter;
    for (auto _ : state) {
        FilePictureLoader loader; // a fresh cache each round: nothing decoded before
        std::vector<PicturePtr> pictures;
        QImage cell(97, 82, QImage::Format_RGB32);
        for (const QString& file : files) {
            pictures.push_back(loader.LoadPicture(file));
            modGraphics::DrawFittedPicture(pictures.back(), cell, Qt::white, reporter);
        }
        benchmark::DoNotOptimize(cell.bits());
    }
    reportMemory(state, baseline);
}

/// The naive way: decode every picture whole and keep it, as one full decode per cell would.
void BM_FullDecodesKept(benchmark::State& state) {
    const QStringList& files = jpegFolder();
    resetPeak();
    const double baseline = residentMb();
    for (auto _ : state) {
        std::vector<QImage> images;
        for (const QString& file : files) {
            QImageReader reader(file);
            reader.setAllocationLimit(0);
            images.push_back(reader.read());
        }
        benchmark::DoNotOptimize(images.back().bits());
    }
    reportMemory(state, baseline);
}

/// Full decodes one after another (preview at high zoom, printing, copying), without and with the
/// allocator keeping large buffers for reuse. Without, each 46 MB buffer goes back to the system and
/// the next one is faulted in page by page.
void fullDecodesOneByOne(benchmark::State& state) {
    const QStringList& files = jpegFolder();
    resetPeak();
    const double baseline = residentMb();
    for (auto _ : state) {
        for (const QString& file : files) {
            QImageReader reader(file);
            reader.setAllocationLimit(0);
            QImage image = reader.read();
            benchmark::DoNotOptimize(image.bits());
        }
    }
    reportMemory(state, baseline);
}

void BM_FullDecodes_DefaultAllocator(benchmark::State& state) {
#if defined(__GLIBC__)
    // glibc's start-up values: buffers above 128 KB are mapped and unmapped each time.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
#endif
    fullDecodesOneByOne(state);
}

void BM_FullDecodes_TunedAllocator(benchmark::State& state) {
    state.counters["tuned"] = picture::tuneAllocatorForLargeImages() ? 1 : 0;
    fullDecodesOneByOne(state);
}

} // namespace

BENCHMARK(BM_ThumbnailPixels)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FullDecodesKept)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FullDecodes_DefaultAllocator)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FullDecodes_TunedAllocator)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    jpegFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
