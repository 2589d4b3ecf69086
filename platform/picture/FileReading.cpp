// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/FileReading.h"

#include "common/BackgroundWork.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <unistd.h>

namespace picture {

void throwFileNotFound(const QString& path) {
    throw AppError(errors::kFileNotFound, QStringLiteral("File not found: %1").arg(path),
                   QStringLiteral("PictureLoader"));
}

// The reason goes into the message in parentheses only when there is one, and is also kept whole
// in m_reason, so a caller can show it without the path.
InvalidPicture::InvalidPicture(const QString& path, const QString& reason)
    : AppError(errors::kInvalidPicture,
               reason.isEmpty() ? QStringLiteral("Invalid picture: %1").arg(path)
                                : QStringLiteral("Invalid picture: %1 (%2)").arg(path, reason),
               QStringLiteral("PictureLoader")),
      m_reason(reason) {}

void throwInvalidPicture(const QString& path, const QString& reason) {
    throw InvalidPicture(path, reason);
}

void openPictureFile(QFile& file) {
    // These checks come before opening so that a missing name, a missing file or a folder is
    // reported as error 53 rather than as a picture that cannot be read.
    const QFileInfo info(file.fileName());
    if (file.fileName().isEmpty() || !info.exists() || info.isDir())
        throwFileNotFound(file.fileName());
    // A pipe or a device named like a picture would block the reading thread or never end.
    if (!info.isFile())
        throwInvalidPicture(file.fileName(), QStringLiteral("not a regular file"));
    if (!file.open(QIODevice::ReadOnly)) {
        // The file may vanish between the checks above and the open, so its existence is checked
        // again to report 53 rather than an I/O error.
        if (!QFileInfo::exists(file.fileName()))
            throwFileNotFound(file.fileName());
        throwInvalidPicture(file.fileName(), file.error() == QFileDevice::PermissionsError
                                                 ? QStringLiteral("cannot be read: permission denied")
                                                 : QStringLiteral("cannot be read: I/O error"));
    }
    // An empty file opens without error, so its size is checked only once it is open.
    if (file.size() == 0)
        throwInvalidPicture(file.fileName(), QStringLiteral("empty file"));
}

QByteArray readPictureFile(const QString& path, std::int64_t maxBytes) {
    QFile file(path);
    openPictureFile(file);
    return readOpenedPictureFile(file, maxBytes);
}

QByteArray readOpenedPictureFile(QFile& file, std::int64_t maxBytes) {
    return readOpenedPictureFile(file, file.fileName(), maxBytes);
}

QByteArray readOpenedPictureFile(QIODevice& device, const QString& path, std::int64_t maxBytes) {
    // The size is checked before reading so that a huge file is refused without allocating for it.
    if (device.size() > maxBytes)
        throwInvalidPicture(path, QStringLiteral("too large for memory"));
    // Seeking to 0 reads from the start even after an earlier partial read. A failed seek leaves
    // the bytes empty, which is reported below as an I/O error or an empty file.
    QByteArray bytes = device.seek(0) ? device.readAll() : QByteArray();
    // Only file devices carry an error state here; a buffer in memory skips this check.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() != QFile::NoError)
        throwInvalidPicture(path, QStringLiteral("cannot be read: I/O error"));
    if (bytes.isEmpty())
        throwInvalidPicture(path, QStringLiteral("empty file"));
    // The bytes read are checked again, because a file can grow after its size was taken.
    if (bytes.size() > maxBytes)
        throwInvalidPicture(path, QStringLiteral("too large for memory"));
    return bytes;
}

namespace {

/// Reads `length` bytes at `offset`, in as many calls as the system needs; fewer at the end of the
/// file, -1 on an error.
qint64 readRange(int fd, char* into, qint64 offset, qint64 length) {
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, static_cast<std::size_t>(length - done), offset + done);
        // A read interrupted by a signal is retried at the same position.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // Zero bytes means the end of the file, so fewer than `length` bytes are returned.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

qint64 readInPieces(int fd, char* into, qint64 offset, qint64 length, qint64 piece, int atOnce) {
    // Clamping to 1 keeps the divisions below from dividing by zero.
    piece = std::max<qint64>(piece, 1);
    // Pieces end at multiples of `piece` in the file, as the system's own requests do: a piece across
    // one of those would cost two requests.
    const qint64 end = offset + length;
    const qint64 first = offset / piece;
    // For example, offset 100, length 300 and piece 128 give end 400, first 0 and (400+127)/128 -
    // 0 = 4 pieces: 100–128, 128–256, 256–384 and 384–400.
    const qint64 pieces = length > 0 ? (end + piece - 1) / piece - first : 0;
    // With one piece, or no reads in flight at once, one plain sequential read does the whole
    // range.
    if (pieces <= 1 || atOnce <= 1)
        return readRange(fd, into, offset, length);
    const auto span = [&](qint64 i) {
        // The first and last pieces are trimmed to `offset` and `end`.
        const qint64 from = std::max(offset, (first + i) * piece);
        return std::pair{from, std::min(end, (first + i + 1) * piece) - from};
    };
    std::vector<qint64> got(static_cast<std::size_t>(pieces), 0);
    background::forEachAtOnce(got.size(), static_cast<std::size_t>(atOnce), [&](std::size_t i) {
        const auto [from, size] = span(static_cast<qint64>(i));
        // Each piece writes only its own part of `into` and its own slot of `got`, so the parallel
        // reads never touch the same memory.
        got[i] = readRange(fd, into + (from - offset), from, size);
    });
    qint64 done = 0;
    // Counts are summed in file order and stop at the first short piece, because bytes after it
    // would leave a gap. An error in a piece past that point is not reported.
    for (qint64 i = 0; i < pieces; ++i) {
        const qint64 n = got[static_cast<std::size_t>(i)];
        if (n < 0)
            return -1;
        done += n;
        if (n < span(i).second)
            break; // the end of the file
    }
    return done;
}

} // namespace picture
