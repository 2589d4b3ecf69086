// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfDecoder.h"

#include <emf2svg.h>

// libUEMF, which the converter is built on, checks one record's inner offsets and counts against
// its size. It ships without a header.
extern "C" int U_emf_record_safe(const char* record);

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#if defined(__unix__)
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace picture {
namespace {

constexpr std::uint32_t kRecordHeader = 1;
constexpr std::uint32_t kRecordEof = 14;
constexpr std::uint32_t kSignature = 0x464D4520; // " EMF"
constexpr std::size_t kMinHeaderSize = 88;
constexpr std::uint32_t kMaxRecordType = 122;

std::uint32_t u32(std::span<const std::byte> d, std::size_t at) {
    return std::to_integer<std::uint32_t>(d[at]) | (std::to_integer<std::uint32_t>(d[at + 1]) << 8) |
           (std::to_integer<std::uint32_t>(d[at + 2]) << 16) | (std::to_integer<std::uint32_t>(d[at + 3]) << 24);
}
std::int32_t i32(std::span<const std::byte> d, std::size_t at) {
    return static_cast<std::int32_t>(u32(d, at));
}

// The length of the metafile up to and including its end record, or 0 when the records do not hold
// together. The converter walks the records without checking them, so nothing malformed reaches it.
std::size_t checkedLength(std::span<const std::byte> d, QString& why) {
    if (!looksLikeEmf(d)) {
        why = QStringLiteral("not an enhanced metafile");
        return 0;
    }
    const std::uint32_t headerSize = u32(d, 4);
    if (headerSize < kMinHeaderSize || headerSize % 4 != 0 || headerSize > d.size()) {
        why = QStringLiteral("the metafile header is damaged");
        return 0;
    }
    // The description string and the pixel format are found through offsets in the header. The
    // converter reads a description of no stated length up to its terminating zero.
    const std::uint32_t descriptionChars = u32(d, 60);
    const std::uint32_t descriptionOffset = u32(d, 64);
    if (descriptionOffset != 0 || descriptionChars != 0) {
        bool inside = descriptionOffset >= kMinHeaderSize && descriptionOffset < headerSize &&
                      descriptionChars <= (headerSize - descriptionOffset) / 2;
        if (inside && descriptionChars == 0) {
            inside = false;
            for (std::size_t at = descriptionOffset; at + 1 < headerSize; at += 2)
                if (d[at] == std::byte{0} && d[at + 1] == std::byte{0}) {
                    inside = true;
                    break;
                }
        }
        if (!inside) {
            why = QStringLiteral("the metafile header is damaged");
            return 0;
        }
    }
    if (headerSize >= 100) {
        const std::uint32_t formatSize = u32(d, 88);
        const std::uint32_t formatOffset = u32(d, 92);
        if (formatSize > 0 &&
            (formatOffset < kMinHeaderSize || formatOffset > headerSize || formatSize > headerSize - formatOffset)) {
            why = QStringLiteral("the metafile header is damaged");
            return 0;
        }
    }
    std::size_t pos = 0;
    while (pos + 8 <= d.size()) {
        const std::uint32_t type = u32(d, pos);
        const std::uint32_t size = u32(d, pos + 4);
        if (size < 8 || size % 4 != 0 || size > d.size() - pos || type == 0 || type > kMaxRecordType ||
            (pos > 0 && type == kRecordHeader)) {
            why = QStringLiteral("the metafile has a damaged record");
            return 0;
        }
        if (!U_emf_record_safe(reinterpret_cast<const char*>(d.data() + pos))) {
            why = QStringLiteral("the metafile has a damaged record");
            return 0;
        }
        pos += size;
        if (type == kRecordEof)
            return pos;
    }
    why = QStringLiteral("the metafile is truncated");
    return 0;
}

// The document is in device units with the bounds' top-left corner at its origin; the frame is in
// 1/100 mm and maps to device units through the reference device's size in pixels and millimetres.
QRectF frameInDocument(std::span<const std::byte> d) {
    const double boundsLeft = i32(d, 8);
    const double boundsTop = i32(d, 12);
    const double boundsWidth = static_cast<double>(i32(d, 16)) - boundsLeft;
    const double boundsHeight = static_cast<double>(i32(d, 20)) - boundsTop;
    const double devicePx[2] = {static_cast<double>(i32(d, 72)), static_cast<double>(i32(d, 76))};
    const double deviceMm[2] = {static_cast<double>(i32(d, 80)), static_cast<double>(i32(d, 84))};
    if (devicePx[0] <= 0 || devicePx[1] <= 0 || deviceMm[0] <= 0 || deviceMm[1] <= 0)
        return QRectF(0, 0, std::max(boundsWidth, 1.0), std::max(boundsHeight, 1.0));
    const double sx = devicePx[0] / (deviceMm[0] * 100.0);
    const double sy = devicePx[1] / (deviceMm[1] * 100.0);
    const double left = i32(d, 24) * sx;
    const double top = i32(d, 28) * sy;
    const double right = i32(d, 32) * sx;
    const double bottom = i32(d, 36) * sy;
    return QRectF(left - boundsLeft, top - boundsTop, std::max(right - left, 1e-3), std::max(bottom - top, 1e-3));
}

// Checks the metafile and copies the part up to its end record into a writable buffer (the converter
// wants one), or says why not.
bool prepare(std::span<const std::byte> data, std::vector<char>& copy, QString& why) {
    const std::size_t length = checkedLength(data, why);
    if (length == 0)
        return false;
    if (!emfFrameHimetric(data)) {
        why = QStringLiteral("the metafile frame is empty");
        return false;
    }
    copy.resize(length);
    std::memcpy(copy.data(), data.data(), length);
    return true;
}

// Runs the converter; the result is malloc'ed and belongs to the caller. EMF+ records (GDI+ drawings
// in comments) are left aside: every such file also carries the plain records, which are drawn.
bool runConverter(std::vector<char>& copy, char** out, std::size_t* outLength) {
    generatorOptions options{};
    char emptyNamespace[] = "";
    options.nameSpace = emptyNamespace;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    *out = nullptr;
    *outLength = 0;
    return emf2svg(copy.data(), copy.size(), out, outLength, &options) && *out && *outLength > 0;
}

SvgDocument convert(std::span<const std::byte> data, const DecodeLimits& limits) {
    SvgDocument result;
    std::vector<char> copy;
    if (!prepare(data, copy, result.error))
        return result;
    char* out = nullptr;
    std::size_t outLength = 0;
    if (runConverter(copy, &out, &outLength) && static_cast<std::int64_t>(outLength) <= limits.maxBytes) {
        result.svg = QByteArray(out, static_cast<qsizetype>(outLength));
        result.frame = frameInDocument(data);
    } else {
        result.error = QStringLiteral("the metafile cannot be converted");
    }
    std::free(out);
    return result;
}

#if defined(__unix__)
bool writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// The converter runs in a child process that only converts and writes the document to a pipe, so a
// fault on a hostile file ends the child, not the program, and a conversion that hangs is stopped.
SvgDocument convertIsolated(std::span<const std::byte> data, const DecodeLimits& limits,
                            std::chrono::milliseconds timeout) {
    SvgDocument result;
    std::vector<char> copy;
    if (!prepare(data, copy, result.error))
        return result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.error = QStringLiteral("cannot start the metafile converter");
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.error = QStringLiteral("cannot start the metafile converter");
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        char* out = nullptr;
        std::size_t outLength = 0;
        const bool ok = runConverter(copy, &out, &outLength) && writeAll(fds[1], out, outLength);
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);

    QByteArray svg;
    bool tooLarge = false;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (svg.size() + n > limits.maxBytes) {
            tooLarge = true;
            break;
        }
        svg.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut || tooLarge)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || tooLarge || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || svg.isEmpty()) {
        result.error = timedOut ? QStringLiteral("the metafile takes too long to convert")
                                : QStringLiteral("the metafile cannot be converted");
        return result;
    }
    result.svg = std::move(svg);
    result.frame = frameInDocument(data);
    return result;
}
#endif

} // namespace

bool looksLikeEmf(std::span<const std::byte> d) {
    return d.size() >= kMinHeaderSize && u32(d, 0) == kRecordHeader && u32(d, 40) == kSignature;
}

std::optional<QSize> emfFrameHimetric(std::span<const std::byte> d) {
    if (!looksLikeEmf(d))
        return std::nullopt;
    const std::int64_t width = static_cast<std::int64_t>(i32(d, 32)) - i32(d, 24);
    const std::int64_t height = static_cast<std::int64_t>(i32(d, 36)) - i32(d, 28);
    // Up to about 21 metres a side; larger frames are damage, not drawings.
    constexpr std::int64_t kMaxFrame = 2'100'000;
    if (width <= 0 || height <= 0 || width > kMaxFrame || height > kMaxFrame)
        return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

SvgDocument convertEmfToSvgIsolated(std::span<const std::byte> data, const DecodeLimits& limits,
                                    std::chrono::milliseconds timeout) {
    try {
#if defined(__unix__)
        return convertIsolated(data, limits, timeout);
#else
        (void)timeout;
        return convert(data, limits);
#endif
    } catch (const std::exception& e) {
        return SvgDocument{
            {}, {}, QStringLiteral("cannot convert the metafile: %1").arg(QString::fromLocal8Bit(e.what()))};
    }
}

SvgDocument convertEmfToSvg(std::span<const std::byte> data, const DecodeLimits& limits) {
    try {
        return convert(data, limits);
    } catch (const std::exception& e) {
        return SvgDocument{
            {}, {}, QStringLiteral("cannot convert the metafile: %1").arg(QString::fromLocal8Bit(e.what()))};
    }
}

} // namespace picture
