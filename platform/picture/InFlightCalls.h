// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMutex>
#include <QWaitCondition>

namespace picture {

/// Counts the calls running in a loader, so that the loader's destruction waits for the worker
/// threads still inside it instead of leaving them on freed members. Thread-safe.
class InFlightCalls {
public:
    class Scope {
    public:
        explicit Scope(InFlightCalls& calls) : m_calls(calls) {
            QMutexLocker lock(&m_calls.m_mutex);
            ++m_calls.m_count;
        }
        ~Scope() {
            QMutexLocker lock(&m_calls.m_mutex);
            if (--m_calls.m_count == 0)
                m_calls.m_none.wakeAll();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        InFlightCalls& m_calls;
    };

    /// Blocks until no call is running.
    void waitForNone() {
        QMutexLocker lock(&m_mutex);
        while (m_count > 0)
            m_none.wait(&m_mutex);
    }

private:
    QMutex m_mutex;
    QWaitCondition m_none;
    int m_count = 0;
};

} // namespace picture
