// SPDX-License-Identifier: GPL-2.0-or-later
// framella-thumbnailer -s SIZE INPUT OUTPUT: the desktop's thumbnail factories run it (see
// io.github.zarvo.framella.thumbnailer) on pictures that other thumbnailers cannot draw. INPUT may
// be any file from anywhere, so the process limits itself before it reads anything.
#include "common/CommandLine.h"
#include "platform/picture/FilePictureLoader.h"
#include "thumbnailer/Thumbnailer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{3} << 30; // bytes
constexpr unsigned kCpuSeconds = 20;
constexpr unsigned kWallSeconds = 30;

picture::DecodeLimits thumbnailLimits() {
    picture::DecodeLimits limits;
    limits.maxPixels = std::int64_t{100} * 1000 * 1000;
    limits.maxBytes = std::int64_t{512} << 20;
    return limits;
}

int failWith(const QString& input, const QString& why) {
    std::fprintf(stderr, "framella-thumbnailer: %s: %s\n", qPrintable(input), qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    thumbnailer::limitProcess(kAddressSpace, kCpuSeconds, kWallSeconds);

    // The arguments are read before Qt sees them, so no file name is taken for one of its options.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    QString error;
    std::optional<thumbnailer::Request> request = thumbnailer::parseArguments(arguments, &error);
    if (!request) {
        std::fprintf(stderr, "framella-thumbnailer: %s\nusage: framella-thumbnailer -s SIZE INPUT OUTPUT\n",
                     qPrintable(error));
        return 2;
    }

    // No display: pictures are drawn in memory; fonts for metafile text come from fontconfig.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));

    const QString input = commandline::localPath(request->input, QDir::currentPath());
    // The same loader and decoders as the browser, without its disk cache: the factory keeps the result.
    const FilePictureLoader loader(std::make_shared<picture::PixelCache>(), thumbnailLimits(), nullptr);
    const thumbnailer::Rendered rendered = thumbnailer::renderThumbnail(loader, input, request->size);
    if (rendered.image.isNull())
        return failWith(input, rendered.error);
    const QString written = thumbnailer::writePngAtomically(rendered.image, request->output);
    if (!written.isEmpty())
        return failWith(request->output, written);
    return 0;
}
