// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes through the metafile path: record checks, conversion to SVG, and drawing
// the document with Qt's SVG renderer.
#include "platform/picture/EmfDecoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void ensureApplication() {
    static int argc = 1;
    static char name[] = "emf_fuzzer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ensureApplication();
    picture::DecodeLimits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    (void)picture::emfFrameHimetric(bytes);
    const auto document = picture::convertEmfToSvg(bytes, limits);
    if (!document.ok())
        return 0;
    QSvgRenderer renderer(document.svg);
    if (!renderer.isValid())
        return 0;
    renderer.setViewBox(document.frame);
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, 64, 48));
    return 0;
}
