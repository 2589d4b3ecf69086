// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/PictureLoader.h"

#include <QMutex>
#include <QWaitCondition>

/// Test loader whose every read hangs, as a read on a network share that stopped answering does,
/// until the test lets it go (`release`). It never waits for its callers: whoever holds the last
/// reference destroys it, a worker thread included. Thread-safe.
class HangingPictureLoader final : public PictureLoader {
public:
    PicturePtr LoadPicture(const QString& path) const override;

    /// How many calls are hanging now.
    int hanging() const;
    /// Every hanging call returns (with a small picture), and later calls return at once.
    void release();

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_released;
    mutable int m_hanging = 0;
    bool m_open = false;
};
