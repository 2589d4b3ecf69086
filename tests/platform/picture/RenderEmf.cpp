// SPDX-License-Identifier: GPL-2.0-or-later
// render_emf <in.emf> <out.png> [width] [plain]: draws a metafile as the program does (from its EMF+
// records where it has them; "plain" for its plain records alone) on white, `width` pixels wide
// (default 640), for comparing with other renderers.
#include "platform/picture/EmfRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: render_emf <in.emf> <out.png> [width] [plain]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray emf = in.readAll();
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(emf.constData()),
                                           static_cast<std::size_t>(emf.size()));
    const QString problem = picture::checkEmf(bytes);
    const auto frame = picture::emfFrameHimetric(bytes);
    if (!problem.isEmpty() || !frame) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(problem.isEmpty() ? QStringLiteral("no frame") : problem));
        return 1;
    }
    const int width = argc >= 4 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 640;
    const int height = std::max(1, static_cast<int>(static_cast<double>(width) * frame->height() / frame->width()));
    const bool plain = argc == 5 && std::strcmp(argv[4], "plain") == 0;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture::playEmf(bytes, painter, QRectF(0, 0, width, height), {}, {},
                     plain ? picture::EmfStream::PlainOnly : picture::EmfStream::Automatic);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
