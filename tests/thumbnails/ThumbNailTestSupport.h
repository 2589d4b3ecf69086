// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/ErrorReport.h"
#include "framella/thumbnails/FolderLoader.h"
#include "tests/support/FakePictureLoader.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>

/// A reporter that answers Yes and remembers how often it was asked.
class CountingReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override {
        ++asked;
        return true;
    }
    int asked = 0;
};

inline const QString kBrowserPattern = QStringLiteral("*.BMP;*.EMF;*.JPG;*.GIF;*.PCX");

/// What a picture area shows in a screenshot: the percentage of its pixels that have `colour`, and
/// how many are the red of the broken-picture mark's cross.
struct AreaPixels {
    int percentOfColour = 0;
    int markRed = 0;
};
inline AreaPixels areaPixels(const QImage& shot, const QRect& area, const QColor& colour) {
    AreaPixels counted;
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            matching += c == colour;
            counted.markRed += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    counted.percentOfColour = matching * 100 / std::max(1, area.width() * area.height());
    return counted;
}

/// A loader that records the order in which files are asked for and holds the files of a gate
/// until the gate opens, as a hung network file or a FIFO would.
class GatedLoader final : public PictureLoader {
public:
    PicturePtr LoadPicture(const QString& path) const override {
        QMutexLocker lock(&m_mutex);
        m_order.append(path);
        while (m_held.contains(path) && !m_open)
            m_opened.wait(&m_mutex);
        lock.unlock();
        return m_pictures.LoadPicture(path);
    }
    void hold(const QString& path) {
        QMutexLocker lock(&m_mutex);
        m_held.append(path);
    }
    void open() {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        m_opened.wakeAll();
    }
    QStringList order() const {
        QMutexLocker lock(&m_mutex);
        return m_order;
    }

private:
    FakePictureLoader m_pictures;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_opened;
    mutable QStringList m_order;
    QStringList m_held;
    bool m_open = false;
};

/// A GatedLoader shared with the code under test (workers hold it too). Going out of scope opens
/// the gate and waits for every worker, so no worker is left waiting on a gate nobody opens.
class GateHandle {
public:
    GateHandle() = default;
    GateHandle(const GateHandle&) = delete;
    GateHandle& operator=(const GateHandle&) = delete;
    ~GateHandle() {
        m_loader->open();
        thumbnails::FolderLoader::pool()->waitForDone();
    }
    GatedLoader* operator->() const { return m_loader.get(); }
    operator PictureLoaderPtr() const { return m_loader; }

private:
    std::shared_ptr<GatedLoader> m_loader = std::make_shared<GatedLoader>();
};
