// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

/// Reads and writes single values of INI files in the classic profile format: "[Section]" lines
/// open sections, "key=value" lines hold values. Section and key names compare without regard to
/// case; blanks around "=" are ignored; a value in matching quotes loses them on read; lines
/// starting with ";" or "#" are comments; CRLF or LF; the first of duplicate keys wins. A write
/// keeps every other line, in order, byte for byte, and creates the file and section as needed.
/// A written value always reads back exactly: one that reading would change (blanks at its ends,
/// matching quotes at its ends) is stored inside one more pair of double quotes. Values, keys and
/// sections holding a line break are refused, as they cannot be one line.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    /// The value of `key` in `section` of `file`, or nothing when the file, section or key is missing.
    virtual std::optional<QString> readValue(const QString& file, const QString& section, const QString& key) const = 0;
    /// Writes `value` under `key`; returns false when the file cannot be written (nothing changes then).
    virtual bool writeValue(const QString& file, const QString& section, const QString& key, const QString& value) = 0;
};

/// The parsing and rewriting rules, on file contents. Shared by the real and the fake store.
namespace ini {
/// Files larger than this are treated as unreadable (reads give defaults, writes are refused).
inline constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

std::optional<QString> readValue(const QByteArray& content, const QString& section, const QString& key);
/// Whether the three texts can be stored as one line: no line break (or NUL) anywhere, a key that is
/// not empty and holds no "=", and a section name without "]".
bool canWrite(const QString& section, const QString& key, const QString& value);
/// The content with the value written; nothing when `canWrite` refuses the texts.
std::optional<QByteArray> writeValue(const QByteArray& content, const QString& section, const QString& key,
                                     const QString& value);
} // namespace ini

/// The real store: files on disk, replaced atomically (temporary file beside it, then rename).
class IniFileProfile final : public ProfileStore {
public:
    std::optional<QString> readValue(const QString& file, const QString& section, const QString& key) const override;
    bool writeValue(const QString& file, const QString& section, const QString& key, const QString& value) override;
};

/// The fake store for tests: file contents kept in memory by path.
class MemoryProfile final : public ProfileStore {
public:
    std::optional<QString> readValue(const QString& file, const QString& section, const QString& key) const override;
    bool writeValue(const QString& file, const QString& section, const QString& key, const QString& value) override;

    void setContent(const QString& file, QByteArray content) { m_files[file] = std::move(content); }
    QByteArray content(const QString& file) const { return m_files.value(file); }
    bool exists(const QString& file) const { return m_files.contains(file); }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

private:
    QHash<QString, QByteArray> m_files;
    bool m_readOnly = false;
};
