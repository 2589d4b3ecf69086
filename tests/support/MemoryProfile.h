// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/profile/ProfileStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>

/// The profile store of the tests: file contents kept in memory by path, with the real store's
/// format rules. A test can make every write fail with a reason of its choosing.
class MemoryProfile final : public ProfileStore {
public:
    std::optional<QString> readValue(const QString& file, const QString& section, const QString& key) const override;
    ProfileWriteResult writeValues(const QString& file, const QList<ProfileEntry>& entries,
                                   const QString& startFrom) override;

    void setContent(const QString& file, QByteArray content) { m_files[file] = std::move(content); }
    QByteArray content(const QString& file) const { return m_files.value(file); }
    bool exists(const QString& file) const { return m_files.contains(file); }
    /// Every write from now on fails with `reason`; an empty reason lets them succeed again.
    void setFailure(QString reason) { m_failure = std::move(reason); }
    /// How many writes succeeded.
    int writeCount() const { return m_writes; }

private:
    QHash<QString, QByteArray> m_files;
    QString m_failure;
    int m_writes = 0;
};
