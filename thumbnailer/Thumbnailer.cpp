// SPDX-License-Identifier: GPL-2.0-or-later
#include "thumbnailer/Thumbnailer.h"

#include "common/AppError.h"
#include "common/Picture.h"
#include "common/Units.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/SmoothDraw.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Defined when built with AddressSanitizer, detected through GCC's macro or Clang's __has_feature.
#define FRAMELLA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FRAMELLA_ADDRESS_SANITIZER 1
#endif
#endif

namespace thumbnailer {

namespace {

/// The temporary file being written, for the time-limit handler (which may only use plain memory).
char g_temporary[4096] = {};
// Set only after g_temporary holds a complete NUL-terminated name, and cleared once the file is
// renamed or removed, so the handler never unlinks a half-copied name.
volatile std::sig_atomic_t g_writing = 0;

// Uses only unlink, write and _exit, which are async-signal-safe; _exit skips destructors and
// atexit handlers, which may be mid-way when the signal arrives.
void removeTemporaryAndExit(int) {
    if (g_writing)
        ::unlink(g_temporary);
    static const char message[] = "framella-thumbnailer: time limit reached\n";
    // sizeof counts the terminating NUL, so one is subtracted to leave it out of the output.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(3);
}

// toInt fails on empty or non-numeric text; for example, "128" gives 128, while "0" and "4096" are
// refused as out of range.
std::optional<int> sizeValue(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > kMaxSize)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Request> parseArguments(const QStringList& arguments, QString* error) {
    Request request;
    bool sizeGiven = false;
    QStringList paths;
    // The error is only stored when the caller passed somewhere to put it.
    const auto fail = [error](const QString& why) -> std::optional<Request> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        QString sizeText;
        bool isSize = true;
        if (a == QLatin1String("-s") || a == QLatin1String("--size")) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a size").arg(a));
            // The following argument is taken as the size even if it begins with '-'.
            sizeText = arguments[++i];
        } else if (a.startsWith(QLatin1String("--size="))) {
            // "--size=" is 7 characters long, so the rest is the size.
            sizeText = a.mid(7);
        } else if (a.startsWith(QLatin1String("-s")) && a.size() > 2) {
            sizeText = a.mid(2);
        } else {
            isSize = false;
        }
        if (isSize) {
            const std::optional<int> size = sizeValue(sizeText);
            if (!size)
                return fail(
                    QStringLiteral("the size must be a number from 1 to %1, not '%2'").arg(kMaxSize).arg(sizeText));
            request.size = *size;
            sizeGiven = true;
            continue;
        }
        // "--" ends option parsing: everything after it is a path, even names that begin with '-'.
        if (a == QLatin1String("--")) {
            paths << arguments.mid(i + 1);
            break;
        }
        // A lone "-" is not an option and is taken as a path.
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return fail(QStringLiteral("unknown option '%1'").arg(a));
        paths << a;
    }
    if (!sizeGiven)
        return fail(QStringLiteral("no size given (-s SIZE)"));
    if (paths.size() != 2)
        return fail(QStringLiteral("expected an input and an output file, got %1 paths").arg(paths.size()));
    if (paths[0].isEmpty() || paths[1].isEmpty())
        return fail(QStringLiteral("empty file name"));
    request.input = paths[0];
    request.output = paths[1];
    return request;
}

QSize thumbnailSize(QSizeF picture, int box, bool scalable) {
    // The negated comparisons also catch NaN sizes.
    if (!(picture.width() > 0) || !(picture.height() > 0) || box < 1)
        return {1, 1};
    // Example: a 400 x 200 picture in a 128 box gives scale min(0.32, 0.64) = 0.32, so the result
    // is 128 x 64.
    double scale = std::min(box / picture.width(), box / picture.height());
    if (!scalable)
        scale = std::min(scale, 1.0);
    // The clamp keeps both sides between 1 and box: a 1000 x 1 picture in a 128 box rounds 0.128
    // to 0, which becomes 1.
    const int w = std::clamp(static_cast<int>(std::lround(picture.width() * scale)), 1, box);
    const int h = std::clamp(static_cast<int>(std::lround(picture.height() * scale)), 1, box);
    return {w, h};
}

Rendered renderThumbnail(const PictureLoader& loader, const QString& path, int box) {
    try {
        // Devices and pipes have no end to read up to; a file manager only asks for files anyway.
        const QFileInfo info(path);
        if (!info.exists())
            return {{}, QStringLiteral("no such file")};
        if (!info.isFile())
            return {{}, QStringLiteral("not a regular file")};
        // The size check comes before any decoding, so an oversized file is never opened by the
        // loader.
        if (info.size() > kMaxInputBytes)
            return {{}, QStringLiteral("larger than %1 MB").arg(kMaxInputBytes >> 20)};
        // The loader is given the box size and may return either a decoded image or only a picture
        // to draw.
        const PictureThumbnail loaded = loader.LoadThumbnail(path, QSize(box, box));
        if (!loaded.picture)
            return {{}, QStringLiteral("no picture")};
        const Picture& picture = *loaded.picture;
        // Picture sizes are in himetric units and are converted to pixels before fitting.
        const QSizeF pixels(units::pixelsFromHimetric(picture.widthHimetric()),
                            units::pixelsFromHimetric(picture.heightHimetric()));
        const bool metafile = picture.kind() == PictureKind::Metafile;
        const QSize size = thumbnailSize(pixels, box, metafile);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A null image here means the pixel buffer could not be allocated.
        if (image.isNull())
            return {{}, QStringLiteral("out of memory")};
        // A metafile is a page: drawn on white, as it prints. Other pictures keep their transparency.
        image.fill(metafile ? Qt::white : Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target(QPointF(0, 0), QSizeF(size));
        // A decoded image is scaled with smooth drawing; otherwise the picture draws itself, with
        // its whole extent in pixels mapped onto the thumbnail.
        if (!loaded.image.isNull())
            picture::drawImageSmooth(painter, target, loaded.image, QRectF(loaded.image.rect()));
        else
            picture.draw(painter, target, QRectF(QPointF(0, 0), pixels));
        // Painting is finished before the image is returned by value.
        painter.end();
        return {image, {}};
    } catch (const AppError& e) {
        return {{}, e.description()};
    } catch (const std::bad_alloc&) {
        return {{}, QStringLiteral("out of memory")};
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

// Returns an empty string on success.
QString writePngAtomically(const QImage& image, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // The temporary file sits beside the output, on the same file system, so the rename can
    // replace the output in a single step.
    QByteArray pattern = name + ".XXXXXX";
    // The name plus its terminating NUL must fit in g_temporary, hence >= rather than >.
    if (static_cast<std::size_t>(pattern.size()) >= sizeof g_temporary)
        return QStringLiteral("the output path is too long");
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return QStringLiteral("cannot create a file beside %1: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Copies size() + 1 bytes so the NUL that ends the QByteArray data is included.
    std::memcpy(g_temporary, pattern.constData(), static_cast<std::size_t>(pattern.size()) + 1);
    g_writing = 1;
    QString failure;
    {
        QFile file;
        // With AutoCloseHandle the QFile closes the descriptor when it leaves this block; if
        // opening fails, the descriptor is closed by hand.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            failure = file.errorString();
        } else {
            QImageWriter writer(&file, "png");
            if (!writer.write(image))
                failure = writer.errorString();
            else if (!file.flush())
                failure = file.errorString();
        }
    }
    // The rename is only attempted after the image was written and flushed, so the output is never
    // replaced by a partial PNG.
    if (failure.isEmpty() && ::rename(pattern.constData(), name.constData()) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    // On any failure the temporary file is removed, leaving the output as it was.
    if (!failure.isEmpty())
        ::unlink(pattern.constData());
    // Cleared only after the rename or unlink, so a time limit hit in between still removes the
    // leftover file.
    g_writing = 0;
    return failure;
}

void limitProcess(std::uint64_t addressSpaceBytes, unsigned cpuSeconds, unsigned wallSeconds) {
#ifndef FRAMELLA_ADDRESS_SANITIZER
    // Soft and hard limits are equal, so the process cannot raise its address-space limit again.
    struct rlimit memory {};
    memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(addressSpaceBytes);
    ::setrlimit(RLIMIT_AS, &memory);
#else
    // The sanitizer reserves terabytes of address space for its own bookkeeping.
    Q_UNUSED(addressSpaceBytes);
#endif
    // The soft limit raises SIGXCPU, which ends the process cleanly; the hard one a second later kills it.
    struct rlimit cpu {};
    cpu.rlim_cur = static_cast<rlim_t>(cpuSeconds);
    cpu.rlim_max = static_cast<rlim_t>(cpuSeconds) + 1;
    ::setrlimit(RLIMIT_CPU, &cpu);
    // sa_flags stays zero, and the same handler serves both the CPU limit and the wall-clock
    // alarm.
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndExit;
    // No other signals are blocked while the handler runs.
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXCPU, &action, nullptr);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(wallSeconds);
}

} // namespace thumbnailer
