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

/// The same photos carrying a wide-gamut profile (colord's Adobe RGB, in APP2 segments after the
/// start marker), as cameras set to that space write them. Empty when the profile is not installed.
const QStringList& taggedFolder() {
    static const QStringList files = [] {
        QFile profile(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
        if (!profile.open(QIODevice::ReadOnly))
            return QStringList();
        const QByteArray icc = profile.readAll();
        QByteArray app2;
        constexpr qsizetype kChunk = 60000;
        const int chunks = static_cast<int>((icc.size() + kChunk - 1) / kChunk);
        for (int i = 0; i < chunks; ++i) {
            const QByteArray body =
                QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(chunks) + icc.mid(i * kChunk, kChunk);
            app2 += QByteArray("\xFF\xE2", 2) + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
        }
        QStringList list;
        for (const QString& plain : jpegFolder()) {
            const QString path = plain.chopped(4) + QStringLiteral("-adobe-rgb.jpg");
            if (!QFile::exists(path)) {
                QFile in(plain);
                QFile out(path);
                if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                    return QStringList();
                QByteArray bytes = in.readAll();
                out.write(bytes.insert(2, app2));
            }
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

/// Through the loader, as every view gets its pixels: argument 0 the untagged photos, 1 the same
/// photos tagged with a wide-gamut profile, whose pixels are converted to sRGB.
const QStringList& photosOf(benchmark::State& state) {
    const QStringList& files = state.range(0) == 0 ? jpegFolder() : taggedFolder();
    if (files.isEmpty())
        state.SkipWithError("no tagged photos (colord-data is not installed)");
    return files;
}

/// What the thumbnail list does, through LoadThumbnail without a disk cache (a 1/8 decode).
void BM_LoaderThumbnail(benchmark::State& state) {
    const QStringList& files = photosOf(state);
    resetPeak();
    const double baseline = residentMb();
    for (auto _ : state) {
        const FilePictureLoader loader(std::make_shared<picture::PixelCache>(), {}, nullptr);
        for (const QString& file : files)
            benchmark::DoNotOptimize(loader.LoadThumbnail(file, {97, 82}).image.bits());
    }
    reportMemory(state, baseline);
}

/// The whole picture (the preview at 100 %, printing, the clipboard), with the allocator tuned.
void BM_LoaderFullImage(benchmark::State& state) {
    const QStringList& files = photosOf(state);
    picture::tuneAllocatorForLargeImages();
    resetPeak();
    const double baseline = residentMb();
    for (auto _ : state) {
        const FilePictureLoader loader(std::make_shared<picture::PixelCache>(), {}, nullptr);
        for (const QString& file : files)
            benchmark::DoNotOptimize(loader.LoadPicture(file)->fullImage().bits());
    }
    reportMemory(state, baseline);
}

} // namespace

BENCHMARK(BM_ThumbnailPixels)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FullDecodesKept)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FullDecodes_DefaultAllocator)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FullDecodes_TunedAllocator)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoaderThumbnail)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_LoaderFullImage)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(2);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    jpegFolder();
    taggedFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
