// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// One value to store: the key in the section.
struct ProfileEntry {
    QString section;
    QString key;
    QString value;
};

/// The rules of the classic profile format, on file contents; shared by the real and the fake store.
///
/// Reading, as the classic profile routines read a file:
/// - Encoding: UTF-16 (little or big endian) when the file starts with its byte-order mark; else
///   UTF-8, with or without its byte-order mark; a line that is no valid UTF-8 reads as Latin-1.
/// - Lines end in CR LF, LF or a lone CR.
/// - "[name]" opens a section (blanks before "[" are ignored; the name ends at the first "]" or
///   at the end of the line); "key=value" holds a value; a line starting with ";" is a comment.
/// - Names compare without regard to case; blanks (space, tab, vertical tab) around them, in the
///   file and in the name asked for, are ignored.
/// - A value loses its blanks at both ends, then one pair of matching quotes (" or ') around it;
///   blanks inside the quotes stay.
/// - The first occurrence of a key wins. A section whose header appears more than once is read as
///   one: its copies are searched in file order.
///
/// Writing keeps every other line, in order, byte for byte, and the file's encoding, byte-order mark
/// and line endings (CR LF for a new file):
/// - An existing key is replaced where reading finds it; a new key goes after the last key of the
///   section's first copy; a missing section is added at the end. No second header is ever written.
/// - Names are written without blanks at their ends.
/// - A value that reading would change, one with a blank at either end or one wholly in matching
///   quotes, is written inside one more pair of double quotes; so every written value reads back
///   exactly as it was given.
/// - Texts that cannot be one line (a line break or NUL anywhere, an empty key, a key holding "="
///   or starting with "[" or ";", a section name holding "]") are refused.
namespace ini {

/// Files larger than this are treated as unreadable (reads give defaults, writes are refused).
inline constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

std::optional<QString> readValue(const QByteArray& content, const QString& section, const QString& key);

/// Why the texts cannot be stored as one line of a profile, in words for the user; empty when they can.
QString whyNotWritable(const QString& section, const QString& key, const QString& value);
inline bool canWrite(const QString& section, const QString& key, const QString& value) {
    return whyNotWritable(section, key, value).isEmpty();
}

/// The content with every entry written, in order; nothing when one of them is refused.
std::optional<QByteArray> writeValues(const QByteArray& content, const QList<ProfileEntry>& entries);
std::optional<QByteArray> writeValue(const QByteArray& content, const QString& section, const QString& key,
                                     const QString& value);

} // namespace ini
