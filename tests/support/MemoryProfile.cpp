// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/MemoryProfile.h"

// A file never stored has no keys at all. A stored file is parsed again on every read.
std::optional<QString> MemoryProfile::readValue(const QString& file, const QString& section, const QString& key) const {
    auto it = m_files.constFind(file);
    if (it == m_files.constEnd())
        return std::nullopt;
    return ini::readValue(*it, section, key);
}

ProfileWriteResult MemoryProfile::writeValues(const QString& file, const QList<ProfileEntry>& entries,
                                              const QString& startFrom) {
    // A failure set by the test refuses the write before any entry is checked. The contents and
    // the write count stay unchanged.
    if (!m_failure.isEmpty())
        return ProfileWriteResult::failed(m_failure);
    // Every entry is checked before anything is written, so one rejected entry leaves the whole
    // file as it was.
    for (const ProfileEntry& e : entries)
        if (QString why = ini::whyNotWritable(e.section, e.key, e.value); !why.isEmpty())
            return ProfileWriteResult::failed(why);
    // A file not stored yet starts from startFrom's content, or from empty bytes when that is
    // absent too.
    const QByteArray base = m_files.contains(file) ? m_files.value(file) : m_files.value(startFrom);
    m_files[file] = ini::writeValues(base, entries).value();
    ++m_writes;
    return {};
}
