// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/profile/ProfileStore.h"

#include "platform/profile/ProfileLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct FileContent {
    std::optional<QByteArray> bytes; ///< none when the file is missing or cannot be read
    QString error;                   ///< why an existing file cannot be read
};

/// Reads a whole profile file; a missing file gives no bytes and no error.
FileContent readFile(const QString& path) {
    QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return {std::nullopt, QStringLiteral("it is a folder")};
    if (info.size() > ini::kMaxFileSize)
        return {std::nullopt, QStringLiteral("it is larger than %1 MB").arg(ini::kMaxFileSize / (1024 * 1024))};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("it cannot be read (%1)").arg(f.errorString())};
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("it cannot be read (%1)").arg(f.errorString())};
    return {std::move(bytes), {}};
}

} // namespace

IniFileProfile::IniFileProfile(std::chrono::milliseconds lockTimeout) : m_lockTimeout(lockTimeout) {}

std::optional<QString> IniFileProfile::readValue(const QString& file, const QString& section,
                                                 const QString& key) const {
    const FileContent content = readFile(file);
    if (!content.bytes)
        return std::nullopt;
    return ini::readValue(*content.bytes, section, key);
}

ProfileWriteResult IniFileProfile::writeValues(const QString& file, const QList<ProfileEntry>& entries,
                                               const QString& startFrom) {
    for (const ProfileEntry& e : entries)
        if (QString why = ini::whyNotWritable(e.section, e.key, e.value); !why.isEmpty())
            return ProfileWriteResult::failed(why);

    const ProfileLock lock(file, m_lockTimeout);
    if (!lock.isLocked())
        return ProfileWriteResult::failed(lock.errorString());

    // Read under the lock: what another writer stored a moment ago is in it and stays.
    const bool exists = QFileInfo::exists(file);
    const QString base = exists || startFrom.isEmpty() ? file : startFrom;
    const FileContent content = readFile(base);
    // An existing file we cannot read whole is left alone rather than replaced by a stub.
    if (!content.bytes && !content.error.isEmpty())
        return ProfileWriteResult::failed(exists ? content.error : QStringLiteral("%1: %2").arg(base, content.error));

    const auto updated = ini::writeValues(content.bytes.value_or(QByteArray()), entries);
    if (!updated)
        return ProfileWriteResult::failed(QStringLiteral("the value cannot be stored"));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return ProfileWriteResult::failed(out.errorString());
    if (out.write(*updated) != updated->size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return ProfileWriteResult::failed(why);
    }
    if (!out.commit())
        return ProfileWriteResult::failed(out.errorString());
    return {};
}
