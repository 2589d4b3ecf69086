// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/PictureFiles.h"

#include "common/AppError.h"

#include <QFile>
#include <QFileInfo>

namespace picture {

void throwFileNotFound(const QString& path) {
    throw AppError(errors::kFileNotFound, QStringLiteral("File not found: %1").arg(path),
                   QStringLiteral("PictureLoader"));
}

void throwInvalidPicture(const QString& path) {
    throw AppError(errors::kInvalidPicture, QStringLiteral("Invalid picture: %1").arg(path),
                   QStringLiteral("PictureLoader"));
}

void openPictureFile(QFile& file) {
    const QFileInfo info(file.fileName());
    if (file.fileName().isEmpty() || !info.exists() || info.isDir())
        throwFileNotFound(file.fileName());
    // A pipe or a device named like a picture would block the reading thread or never end.
    if (!info.isFile())
        throwInvalidPicture(file.fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(file.fileName()))
            throwFileNotFound(file.fileName());
        throwInvalidPicture(file.fileName());
    }
}

QByteArray readPictureFile(const QString& path, std::int64_t maxBytes) {
    QFile file(path);
    openPictureFile(file);
    if (file.size() > maxBytes)
        throwInvalidPicture(path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError || bytes.size() > maxBytes)
        throwInvalidPicture(path);
    return bytes;
}

} // namespace picture
