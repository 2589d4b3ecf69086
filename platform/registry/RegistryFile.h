// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/registry/RegistryStore.h"

#include <QHash>
#include <QSet>

namespace registry {

/// Files larger than this are not registry exports we read (1 MiB).
inline constexpr qint64 kMaxFileSize = 1024 * 1024;

/// The keys and values of one registry-export file.
class RegistryFile {
public:
    /// Parses a whole file. Nothing when it is too large, has no export header on its first line or
    /// holds binary noise (NUL characters). A line that cannot be read (an unterminated string, bad
    /// hex digits, a missing "=") is skipped; the rest of the file still counts.
    static std::optional<RegistryFile> parse(const QByteArray& bytes);

    bool keyExists(Root root, const QString& keyPath) const;
    std::optional<RegistryValue> value(Root root, const QString& keyPath, const QString& valueName) const;

private:
    QSet<QString> m_keys;                                   ///< normalised "root\path", ancestors included
    QHash<QString, QHash<QString, RegistryValue>> m_values; ///< by normalised key, then lower-case name
};

/// The normalised identity of a key: root number and lower-case path, single backslashes, no
/// leading or trailing ones.
QString keyIdentity(Root root, const QString& keyPath);

} // namespace registry
