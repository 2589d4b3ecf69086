// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/registry/RegistryFile.h"

#include <QStringDecoder>
#include <QtEndian>

#include <array>

namespace registry {

namespace {

// One entry of the root table: the spelling accepted in a "[...]" key line and the Root it stands
// for.
struct RootName {
    const char* name;
    Root root;
};

// These are the only root spellings parse() knows, each matched without regard to case. A key line
// naming anything else, an abbreviation say, counts as an unknown key, and its values are skipped.
constexpr std::array kRootNames{
    RootName{"HKEY_CLASSES_ROOT", Root::ClassesRoot},     RootName{"HKEY_CURRENT_USER", Root::CurrentUser},
    RootName{"HKEY_LOCAL_MACHINE", Root::LocalMachine},   RootName{"HKEY_USERS", Root::Users},
    RootName{"HKEY_CURRENT_CONFIG", Root::CurrentConfig},
};

// Which header the file started with. In Unicode exports the hex-encoded texts are UTF-16; in Ansi
// ones their bytes are kept unchanged.
enum class Flavour { Ansi, Unicode };

/// The file's text, or nothing for bytes that are no text at all.
std::optional<QString> decodeFile(const QByteArray& bytes) {
    // The bytes FF FE are the UTF-16 little-endian byte-order mark. The rest must then be whole
    // two-byte units that decode without error, otherwise the file is no text.
    if (bytes.startsWith("\xff\xfe")) {
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        QString text = utf16(bytes.mid(2));
        return utf16.hasError() ? std::nullopt : std::optional<QString>(text);
    }
    // Otherwise an optional UTF-8 mark is dropped. A body that is not valid UTF-8 is read as
    // Latin-1 instead, so any such body still gives text.
    const QByteArray body = bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    if (utf8.hasError())
        return QString::fromLatin1(body);
    return text;
}

// Splitting on backslashes and skipping empty parts drops doubled, leading and trailing ones, so
// "\Software\\App\" becomes "software\app".
QString normalisedPath(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\')).toLower();
}

/// A quoted string starting at `pos` (which holds the opening quote); moves `pos` past the closing
/// quote. Nothing when the string is not closed on this line.
std::optional<QString> quoted(const QString& line, qsizetype& pos) {
    // A backslash copies the next character as it is, so the quoted text "a\"b" yields a"b and
    // leaves pos just past the last quote. A backslash as the line's last character leaves the
    // string unclosed.
    QString out;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= line.size())
                return std::nullopt;
            out += line.at(++i);
            continue;
        }
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return out;
        }
        out += c;
    }
    return std::nullopt;
}

std::optional<QByteArray> hexBytes(const QString& text) {
    QByteArray out;
    // Empty parts are skipped, so "01,,02" and a trailing comma are accepted, and an empty list
    // gives no bytes. Each part must be one or two hex digits: "ff" gives 0xff, while "100" is
    // refused by the length check.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& raw : parts) {
        const QString p = raw.trimmed();
        bool ok = false;
        const uint byte = p.toUInt(&ok, 16);
        if (!ok || p.size() > 2 || byte > 0xff)
            return std::nullopt;
        out.append(static_cast<char>(byte));
    }
    return out;
}

// Only these types are re-encoded from UTF-16 to UTF-8 when they come from a Unicode export.
bool isTextType(quint32 type) {
    return type == types::kText || type == types::kExpandText || type == types::kMultiText;
}

/// The value part after "=": a string, dword:, hex: or hex(n):. Nothing when it cannot be read.
std::optional<RegistryValue> parseData(const QString& data, Flavour flavour) {
    // A quoted string must be the whole data part; anything but blanks after the closing quote
    // refuses the line. The text is stored as UTF-8 plus one NUL.
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        auto text = quoted(data, pos);
        if (!text || !data.mid(pos).trimmed().isEmpty())
            return std::nullopt;
        return RegistryValue{types::kText, text->toUtf8() + '\0'};
    }
    // One to eight hex digits are stored as four bytes, least significant first: "dword:00000010"
    // gives 16, stored as 10 00 00 00.
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6).trimmed();
        bool ok = false;
        const uint n = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(n, bytes.data());
        return RegistryValue{types::kNumber32, bytes};
    }
    // "hex:" gives a binary value, and "hex(n):" carries the type number n in hex, so "hex(2):" is
    // kExpandText. Anything else between "hex" and the colon refuses the line.
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        const qsizetype colon = data.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        const QString kind = data.left(colon);
        quint32 type = types::kBinary;
        if (kind.size() > 3) {
            if (!kind.startsWith(QLatin1String("hex("), Qt::CaseInsensitive) || !kind.endsWith(QLatin1Char(')')))
                return std::nullopt;
            bool ok = false;
            type = kind.mid(4, kind.size() - 5).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
        }
        auto bytes = hexBytes(data.mid(colon + 1));
        if (!bytes)
            return std::nullopt;
        // Texts of Unicode exports are UTF-16; we keep every text as UTF-8.
        if (flavour == Flavour::Unicode && isTextType(type)) {
            // In a Unicode export, "hex(2):41,00,00,00" decodes to "A" plus a NUL and is stored as
            // the two bytes 41 00. An odd byte count cannot be UTF-16, so it refuses the line.
            if (bytes->size() % 2 != 0)
                return std::nullopt;
            QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
            const QString text = utf16(*bytes);
            if (utf16.hasError())
                return std::nullopt;
            bytes = text.toUtf8();
        }
        return RegistryValue{type, *bytes};
    }
    return std::nullopt;
}

/// Joins lines ending in a backslash (continued hex lists) with the next one.
QStringList logicalLines(const QString& text) {
    // Each physical line is trimmed, with a trailing CR dropped, so CRLF files read like LF ones.
    QStringList out;
    QString pending;
    const QStringList physical = text.split(QLatin1Char('\n'));
    for (QString line : physical) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmedLine = line.trimmed();
        if (!pending.isEmpty()) {
            pending += trimmedLine;
        } else {
            pending = trimmedLine;
        }
        if (pending.endsWith(QLatin1Char('\\')) && pending.contains(QLatin1String("=hex"), Qt::CaseInsensitive)) {
            pending.chop(1);
            continue;
        }
        out << pending;
        pending.clear();
    }
    // A continuation still open at the end of the text is kept as it stands.
    if (!pending.isEmpty())
        out << pending;
    return out;
}

} // namespace

// The root's handle number in hex comes first. CurrentUser with "Software\App\" gives
// "80000001\software\app", and the root alone gives "80000001\".
QString keyIdentity(Root root, const QString& keyPath) {
    return QString::number(static_cast<quint32>(root), 16) + QLatin1Char('\\') + normalisedPath(keyPath);
}

std::optional<RegistryFile> RegistryFile::parse(const QByteArray& bytes) {
    // The size limit is checked before any decoding work.
    if (bytes.size() > kMaxFileSize)
        return std::nullopt;
    const auto text = decodeFile(bytes);
    // A NUL anywhere in the decoded text refuses the whole file.
    if (!text || text->contains(QChar(0)))
        return std::nullopt;
    const QStringList lines = logicalLines(*text);

    // Blank lines may come before the header. The header must then match exactly (lines are
    // already trimmed); any other first line refuses the file.
    qsizetype first = 0;
    while (first < lines.size() && lines.at(first).isEmpty())
        ++first;
    if (first == lines.size())
        return std::nullopt;
    Flavour flavour;
    if (lines.at(first) == QLatin1String("REGEDIT4"))
        flavour = Flavour::Ansi;
    else if (lines.at(first) == QLatin1String("Windows Registry Editor Version 5.00"))
        flavour = Flavour::Unicode;
    else
        return std::nullopt;

    RegistryFile file;
    std::optional<QString> currentKey; // nothing: outside a key, or in a removed or unknown one
    for (qsizetype i = first + 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Every key line first leaves the current key. Values below a removal "[-...]", a line
            // without a closing bracket or an unknown root are therefore skipped rather than
            // landing in the previous key.
            currentKey.reset();
            if (!line.endsWith(QLatin1Char(']')) || line.startsWith(QLatin1String("[-")))
                continue;
            const QString full = line.mid(1, line.size() - 2);
            const qsizetype sep = full.indexOf(QLatin1Char('\\'));
            const QString rootName = sep < 0 ? full : full.left(sep);
            for (const auto& r : kRootNames) {
                if (rootName.compare(QLatin1String(r.name), Qt::CaseInsensitive) != 0)
                    continue;
                const QString path = sep < 0 ? QString() : full.mid(sep + 1);
                currentKey = keyIdentity(r.root, path);
                // The key and every key above it exist.
                QStringList parts = normalisedPath(path).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
                // n runs from the full depth down to 0. So "[HKEY_CURRENT_USER\Software\App]"
                // marks "...\software\app", "...\software" and the bare root as existing.
                for (qsizetype n = parts.size(); n >= 0; --n)
                    file.m_keys.insert(keyIdentity(r.root, QStringList(parts.mid(0, n)).join(QLatin1Char('\\'))));
                // Gives the key an entry in m_values even when no value line follows it.
                file.m_values[*currentKey];
                break;
            }
            continue;
        }
        if (!currentKey)
            continue;
        QString name;
        qsizetype pos = 0;
        // "@" is the default value, stored under the empty name. A line that starts with neither
        // "@" nor a quoted name is ignored.
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            auto n = quoted(line, pos);
            if (!n)
                continue; // an unterminated name: the line is damaged
            name = *n;
        } else {
            continue;
        }
        // Blanks are allowed on both sides of "=".
        const QString rest = line.mid(pos).trimmed();
        if (!rest.startsWith(QLatin1Char('=')))
            continue;
        const QString data = rest.mid(1).trimmed();
        if (data == QLatin1String("-"))
            continue; // a removal: read-only here, so nothing to remove
        // Data that parseData() cannot read drops only this line.
        auto value = parseData(data, flavour);
        if (!value)
            continue;
        // As when the file is imported, a later line for the same value replaces an earlier one.
        file.m_values[*currentKey].insert(name.toLower(), *value);
    }
    return file;
}

// Both sides go through keyIdentity, so case and extra backslashes in keyPath make no difference.
bool RegistryFile::keyExists(Root root, const QString& keyPath) const {
    return m_keys.contains(keyIdentity(root, keyPath));
}

std::optional<RegistryValue> RegistryFile::value(Root root, const QString& keyPath, const QString& valueName) const {
    const auto key = m_values.constFind(keyIdentity(root, keyPath));
    if (key == m_values.constEnd())
        return std::nullopt;
    // Names were stored lower-cased, so valueName is lowered too; "" finds the default value.
    const auto v = key->constFind(valueName.toLower());
    if (v == key->constEnd())
        return std::nullopt;
    return *v;
}

} // namespace registry
