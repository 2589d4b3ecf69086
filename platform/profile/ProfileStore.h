// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/profile/IniFormat.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

/// What a write did: `ok`, or why it failed in words for the user ("permission denied").
struct ProfileWriteResult {
    bool ok = true;
    QString reason;

    explicit operator bool() const { return ok; }
    static ProfileWriteResult failed(QString why) { return {false, std::move(why)}; }
};

/// Reads and writes single values of INI files in the classic profile format (the rules are in
/// IniFormat.h). Every call goes to the file; nothing is cached.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    /// The value of `key` in `section` of `file`, or nothing when the file, section or key is missing.
    virtual std::optional<QString> readValue(const QString& file, const QString& section, const QString& key) const = 0;
    /// Writes every entry in one replacement of `file`: all of them are stored, or none (the file then
    /// stays as it was). When `file` does not exist yet and `startFrom` names a file that does, the new
    /// file starts as a copy of that one.
    virtual ProfileWriteResult writeValues(const QString& file, const QList<ProfileEntry>& entries,
                                           const QString& startFrom) = 0;

    ProfileWriteResult writeValue(const QString& file, const QString& section, const QString& key,
                                  const QString& value) {
        return writeValues(file, {ProfileEntry{section, key, value}}, {});
    }
};

/// The real store: files on disk. A write holds the file's lock (ProfileLock) across reading,
/// editing and replacing it, so writers in other processes never lose each other's values, and
/// replaces it atomically (a temporary file beside it, then rename), so a crash never leaves half a
/// file. Readers take no lock: they see the old file or the new one. Any thread.
class IniFileProfile final : public ProfileStore {
public:
    static constexpr std::chrono::milliseconds kDefaultLockTimeout{5000};

    /// `lockTimeout`: how long a write waits for another writer before it fails.
    explicit IniFileProfile(std::chrono::milliseconds lockTimeout = kDefaultLockTimeout);

    std::optional<QString> readValue(const QString& file, const QString& section, const QString& key) const override;
    ProfileWriteResult writeValues(const QString& file, const QList<ProfileEntry>& entries,
                                   const QString& startFrom) override;

private:
    std::chrono::milliseconds m_lockTimeout;
};
