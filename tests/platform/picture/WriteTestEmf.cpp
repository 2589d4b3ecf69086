// SPDX-License-Identifier: GPL-2.0-or-later
// write_test_emf <file> [width height | rich | chart-dual | chart-emfplus | sampler | heavy N]:
// writes the shapes metafile of the picture tests (sizes in HIMETRIC), the one with many kinds of
// records, the EMF+ fixtures (a chart with and without plain records, many EMF+ features in one
// picture), for seeding the metafile fuzz corpus and for the fixtures in tests/data/pictures, or a
// heavy one of N x N filled rectangles (for the preview benchmark).
#include "tests/platform/picture/EmfPlusWriter.h"
#include "tests/platform/picture/EmfWriter.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: write_test_emf <file> [width height | rich | chart-dual | chart-emfplus | "
                             "sampler | heavy N]\n");
        return 2;
    }
    if (argc == 4 && QString::fromLocal8Bit(argv[2]) == QLatin1String("heavy"))
        return writeHeavyTestEmf(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]).toInt()) ? 0 : 1;
    if (argc == 3) {
        const QString file = QString::fromLocal8Bit(argv[1]);
        const QByteArray kind(argv[2]);
        if (kind == "rich")
            return writeRichTestEmf(file) ? 0 : 1;
        QByteArray emf;
        if (kind == "chart-dual")
            emf = emfplus::chart(emfplus::Kind::Dual);
        else if (kind == "chart-emfplus")
            emf = emfplus::chart(emfplus::Kind::PlusOnly);
        else if (kind == "sampler")
            emf = emfplus::sampler();
        else
            return 2;
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(emf) == emf.size() ? 0 : 1;
    }
    const int w = argc == 4 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    const int h = argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 3000;
    return writeTestEmf(QString::fromLocal8Bit(argv[1]), w, h) ? 0 : 1;
}
