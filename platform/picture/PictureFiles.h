// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

class QFile;

namespace picture {

/// AppError 53 "File not found: <path>".
[[noreturn]] void throwFileNotFound(const QString& path);
/// AppError 481 "Invalid picture: <path>".
[[noreturn]] void throwInvalidPicture(const QString& path);

/// Opens `file` for reading: error 53 when it does not exist (or is a folder), 481 when it cannot be read.
void openPictureFile(QFile& file);
/// The whole file, at most `maxBytes` long (a longer one is an invalid picture).
QByteArray readPictureFile(const QString& path, std::int64_t maxBytes);

inline std::span<const std::byte> asBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::byte*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

} // namespace picture
