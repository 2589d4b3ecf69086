// SPDX-License-Identifier: GPL-2.0-or-later
// print_spool_bench PHOTO [RUNS]: prints PHOTO through the real printer service to the CUPS server
// in CUPS_SERVER (run.sh starts a private one) and reports, per run, the time from Print to the job
// being accepted by CUPS, and the peak memory of the process.
#include "common/AppError.h"
#include "framella/printing/PrintJob.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/printer/CupsPrinterService.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>

namespace {

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    printer::CupsPrinterService service;
    const QStringList printers = service.printerNames();
    if (printers.isEmpty()) {
        std::fprintf(stderr, "no printer: start a CUPS server first (bench/print_spool/run.sh)\n");
        return 1;
    }
    printing::PageFields fields;
    fields.colour = true;
    fields.marginLeft = fields.marginRight = QStringLiteral("0.5");
    fields.pictureWidth = QStringLiteral("7.5");
    fields.pictureHeight = QStringLiteral("5.63");
    std::printf("printer %s, peak before loading %.1f MiB\n", qPrintable(printers.front()), peakMiB());
    for (int i = 0; i < runs; ++i) {
        // A fresh loader and picture each run, as the print window gets it: only a small rendition
        // is decoded yet, and no earlier run's full decode is in the cache.
        FilePictureLoader loader;
        const PicturePtr picture = loader.LoadPicture(QString::fromLocal8Bit(argv[1]));
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        try {
            const QString job = printing::printImage(service, fields, printers.front(), picture);
            std::printf("run %d: %s accepted after %.3f s (%.3f s of CPU), peak %.1f MiB\n", i + 1, qPrintable(job),
                        timer.nsecsElapsed() / 1e9, cpuSeconds() - cpuBefore, peakMiB());
        } catch (const AppError& e) {
            std::fprintf(stderr, "run %d failed: %s\n", i + 1, qPrintable(e.description()));
            return 1;
        }
    }
    return 0;
}
