// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

class QFile;
class QIODevice;

namespace picture {

/// AppError 481 for a picture that cannot be read, keeping its short reason apart for callers
/// that show the reason on its own.
class InvalidPicture : public AppError {
public:
    InvalidPicture(const QString& path, const QString& reason);
    const QString& reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

/// AppError 53 "File not found: <path>".
[[noreturn]] void throwFileNotFound(const QString& path);
/// AppError 481 "Invalid picture: <path> (<reason>)", the reason a short phrase for the user
/// ("empty file", "damaged header", "BMP with 3-bit pixels", ...); without one "Invalid picture: <path>".
[[noreturn]] void throwInvalidPicture(const QString& path, const QString& reason = {});

/// Opens `file` for reading: error 53 when it does not exist (or is a folder), 481 when it cannot be
/// read (the reason names a permission or an I/O error) or is empty.
void openPictureFile(QFile& file);
/// The whole file, at most `maxBytes` long (a longer one is an invalid picture).
QByteArray readPictureFile(const QString& path, std::int64_t maxBytes);
/// The same from a file opened with openPictureFile, read from its start.
QByteArray readOpenedPictureFile(QFile& file, std::int64_t maxBytes);
/// The same from any open device (a file, or a file's bytes held in memory), `path` naming it in
/// errors.
QByteArray readOpenedPictureFile(QIODevice& device, const QString& path, std::int64_t maxBytes);

/// Reads `length` bytes at `offset` of the open file `fd` into `into`, in pieces of `piece` bytes
/// with up to `atOnce` of them in flight: a single call is split by the system into requests
/// answered one after another, and a network share answers each after a delay. Returns how many
/// bytes from `offset` on were read without a gap (fewer at the end of the file), or -1 on an I/O
/// error.
qint64 readInPieces(int fd, char* into, qint64 offset, qint64 length, qint64 piece, int atOnce);

inline std::span<const std::byte> asBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::byte*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

} // namespace picture
