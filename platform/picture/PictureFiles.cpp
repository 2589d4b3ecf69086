// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/PictureFiles.h"

#include <QFile>
#include <QFileInfo>

namespace picture {

void throwFileNotFound(const QString& path) {
    // The path is in the message, and "PictureLoader" is named as where the error arose.
    throw AppError(errors::kFileNotFound, QStringLiteral("File not found: %1").arg(path),
                   QStringLiteral("PictureLoader"));
}

// An empty reason leaves the parentheses out; the reason is also kept on its own in m_reason.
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
    const QFileInfo info(file.fileName());
    // The checks run in order: the file exists, is a regular file, opens, and is not empty. The
    // first failure throws.
    if (file.fileName().isEmpty() || !info.exists() || info.isDir())
        throwFileNotFound(file.fileName());
    // A pipe or a device named like a picture would block the reading thread or never end.
    if (!info.isFile())
        throwInvalidPicture(file.fileName(), QStringLiteral("not a regular file"));
    if (!file.open(QIODevice::ReadOnly)) {
        // The file may be gone by the time it is opened, and that is reported as not found rather
        // than as an I/O error.
        if (!QFileInfo::exists(file.fileName()))
            throwFileNotFound(file.fileName());
        throwInvalidPicture(file.fileName(), file.error() == QFileDevice::PermissionsError
                                                 ? QStringLiteral("cannot be read: permission denied")
                                                 : QStringLiteral("cannot be read: I/O error"));
    }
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
    // The declared size is checked before reading so that nothing oversized is loaded. The size is
    // checked again after reading, because the device may yield more than it declared.
    if (device.size() > maxBytes)
        throwInvalidPicture(path, QStringLiteral("too large for memory"));
    // Reading starts from the beginning whatever the device's position. A failed seek gives no
    // bytes and is reported as an empty file.
    QByteArray bytes = device.seek(0) ? device.readAll() : QByteArray();
    // Only file devices report a read error this way; for other devices an empty result is the
    // only sign of failure.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() != QFile::NoError)
        throwInvalidPicture(path, QStringLiteral("cannot be read: I/O error"));
    if (bytes.isEmpty())
        throwInvalidPicture(path, QStringLiteral("empty file"));
    if (bytes.size() > maxBytes)
        throwInvalidPicture(path, QStringLiteral("too large for memory"));
    return bytes;
}

} // namespace picture
