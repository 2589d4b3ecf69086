// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing a chart-like dual metafile (axes, gradient bars, title, legend) from its EMF+ records and
// from its plain records alone, at thumbnail size and 2000 pixels wide.
//
//   emf_draw_bench [--benchmark_filter=...] [--png DIR]
// --png DIR saves each rendering as DIR/chart-<stream>-<width>.png and exits, to look at them.
#include "platform/picture/EmfRenderer.h"
#include "tests/platform/picture/EmfPlusWriter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const QByteArray& chartEmf() {
    static const QByteArray emf = emfplus::chart(emfplus::Kind::Dual);
    return emf;
}

// The chart fitted into a `width` x `height` picture, as a cell or a preview draws it.
QImage draw(int width, int height, picture::EmfStream stream) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const double scale = std::min(width / 320.0, height / 240.0);
    const QRectF frame((width - 320 * scale) / 2, (height - 240 * scale) / 2, 320 * scale, 240 * scale);
    const QByteArray& emf = chartEmf();
    picture::playEmf({reinterpret_cast<const std::byte*>(emf.constData()), static_cast<std::size_t>(emf.size())},
                     painter, frame, {}, {}, stream);
    return image;
}

void BM_Chart(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width == 97 ? 82 : width * 3 / 4;
    const auto stream = state.range(1) ? picture::EmfStream::PlainOnly : picture::EmfStream::Automatic;
    for (auto _ : state)
        benchmark::DoNotOptimize(draw(width, height, stream));
    state.SetLabel(stream == picture::EmfStream::Automatic ? "EMF+ records" : "plain records");
}

} // namespace

BENCHMARK(BM_Chart)
    ->ArgNames({"width", "plain"})
    ->Args({97, 0})
    ->Args({97, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0) {
            const QDir dir(QString::fromLocal8Bit(argv[i + 1]));
            for (int width : {97, 640, 2000})
                for (auto stream : {picture::EmfStream::Automatic, picture::EmfStream::PlainOnly})
                    draw(width, width == 97 ? 82 : width * 3 / 4, stream)
                        .save(dir.filePath(QStringLiteral("chart-%1-%2.png")
                                               .arg(stream == picture::EmfStream::Automatic ? "emfplus" : "plain")
                                               .arg(width)));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
