// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/HangingPictureLoader.h"

#include "platform/picture/ImagePicture.h"

// Each caller counts itself in m_hanging and waits on m_released until release() opens the gate.
// After that, every waiting and later call returns an 8×8 dark green picture.
PicturePtr HangingPictureLoader::LoadPicture(const QString&) const {
    {
        QMutexLocker lock(&m_mutex);
        ++m_hanging;
        while (!m_open)
            m_released.wait(&m_mutex);
        --m_hanging;
    }
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return ImagePicture::make(std::move(image));
}

int HangingPictureLoader::hanging() const {
    QMutexLocker lock(&m_mutex);
    return m_hanging;
}

void HangingPictureLoader::release() {
    QMutexLocker lock(&m_mutex);
    m_open = true;
    m_released.wakeAll();
}
