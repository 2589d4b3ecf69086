// SPDX-License-Identifier: GPL-2.0-or-later
// write_test_emf <file> [width height | rich | heavy N]: writes the shapes metafile of the picture
// tests (sizes in HIMETRIC), the one with many kinds of records (for seeding the metafile fuzz
// corpus), or a heavy one of N x N filled rectangles (for the preview benchmark).
#include "tests/platform/picture/EmfWriter.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: write_test_emf <file> [width height | rich | heavy N]\n");
        return 2;
    }
    if (argc == 3)
        return writeRichTestEmf(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    if (argc == 4 && QString::fromLocal8Bit(argv[2]) == QLatin1String("heavy"))
        return writeHeavyTestEmf(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]).toInt()) ? 0 : 1;
    const int w = argc == 4 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    const int h = argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 3000;
    return writeTestEmf(QString::fromLocal8Bit(argv[1]), w, h) ? 0 : 1;
}
