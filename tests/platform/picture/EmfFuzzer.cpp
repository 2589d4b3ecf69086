// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes through the metafile path: the record checks, then playing the records onto
// a small picture, from the EMF+ records where there are any and from the plain records alone.
#include "platform/picture/EmfPlusPlayer.h"
#include "platform/picture/EmfRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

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
    limits.maxWidth = 4096;
    limits.maxHeight = 4096;
    limits.maxPixels = 4096 * 1024;
    limits.maxBytes = 16 * 1024 * 1024;
    picture::EmfLimits emfLimits;
    emfLimits.maxDrawTime = std::chrono::milliseconds(2000);
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    (void)picture::emfFrameHimetric(bytes);
    if (!picture::checkEmf(bytes, emfLimits).isEmpty())
        return 0;
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture::playEmf(bytes, painter, QRectF(0, 0, 64, 48), limits, emfLimits);
    if (picture::scanEmfPlus(bytes).present)
        picture::playEmf(bytes, painter, QRectF(0, 0, 64, 48), limits, emfLimits, picture::EmfStream::PlainOnly);
    return 0;
}
