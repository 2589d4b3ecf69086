// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/InFlightCalls.h"
#include "platform/picture/PictureLoader.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSize>

#include <atomic>
#include <chrono>

/// Test loader: every path gives a solid-colour picture of a set size, except the paths marked as
/// missing or broken. An optional delay per load makes it slow, to test loads that are interrupted.
class FakePictureLoader final : public PictureLoader {
public:
    /// Waits for the worker threads still loading through it.
    ~FakePictureLoader() override { m_calls.waitForNone(); }

    PicturePtr LoadPicture(const QString& path) const override;

    void setSize(QSize size) { m_size = size; }
    void setSizeFor(const QString& path, QSize size);
    void setBroken(const QString& path);
    void setMissing(const QString& path);
    /// The file reads again (it was marked broken or missing).
    void setReadable(const QString& path);
    void setDelay(std::chrono::milliseconds delay) { m_delayMs = static_cast<int>(delay.count()); }
    /// How many LoadPicture calls have started.
    int loadCount() const { return m_loads.load(); }

private:
    QSize m_size{64, 48};
    std::atomic<int> m_delayMs{0};
    mutable std::atomic<int> m_loads{0};
    mutable QMutex m_mutex;
    QHash<QString, QSize> m_sizes;
    QSet<QString> m_broken;
    QSet<QString> m_missing;
    mutable picture::InFlightCalls m_calls;
};
