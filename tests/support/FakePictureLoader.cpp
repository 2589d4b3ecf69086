// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/FakePictureLoader.h"

#include "common/AppError.h"
#include "platform/picture/ImagePicture.h"

#include <QThread>

// The setters take m_mutex because LoadPicture can run on worker threads at the same time.
// setReadable clears both marks at once. LoadPicture joins m_calls for its whole run, which lets
// the destructor wait for it. It then counts the call and sleeps any delay before taking the lock.
// A missing mark wins over a broken one, and each throws its own AppError. Otherwise the picture
// takes the path's own size or the default, with a hue of the file name's hash modulo 360.
void FakePictureLoader::setSizeFor(const QString& path, QSize size) {
    QMutexLocker lock(&m_mutex);
    m_sizes.insert(path, size);
}

void FakePictureLoader::setBroken(const QString& path) {
    QMutexLocker lock(&m_mutex);
    m_broken.insert(path);
}

void FakePictureLoader::setMissing(const QString& path) {
    QMutexLocker lock(&m_mutex);
    m_missing.insert(path);
}

void FakePictureLoader::setReadable(const QString& path) {
    QMutexLocker lock(&m_mutex);
    m_broken.remove(path);
    m_missing.remove(path);
}

PicturePtr FakePictureLoader::LoadPicture(const QString& path) const {
    const picture::InFlightCalls::Scope call(m_calls);
    ++m_loads;
    if (const int delay = m_delayMs.load(); delay > 0)
        QThread::msleep(static_cast<unsigned long>(delay));
    QSize size = m_size;
    {
        QMutexLocker lock(&m_mutex);
        if (m_missing.contains(path))
            throw AppError(errors::kFileNotFound, QStringLiteral("File not found: %1").arg(path));
        if (m_broken.contains(path))
            throw AppError(errors::kInvalidPicture, QStringLiteral("Invalid picture: %1 (damaged header)").arg(path));
        size = m_sizes.value(path, m_size);
    }
    QImage image(size, QImage::Format_RGB32);
    // A colour derived from the file's name (not its temporary folder), so tests can tell pictures
    // apart by their pixels and every run draws the same ones.
    image.fill(QColor::fromHsv(static_cast<int>(qHash(path.section(QLatin1Char('/'), -1)) % 360), 200, 220));
    return ImagePicture::make(std::move(image));
}
