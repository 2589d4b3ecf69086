// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/profile/ProfileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <vector>

namespace ini {
namespace {

struct Line {
    QByteArray text; ///< without its line ending
    QByteArray ending;
};

std::vector<Line> splitLines(const QByteArray& content) {
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype nl = content.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({content.mid(start), {}});
            break;
        }
        qsizetype end = nl;
        QByteArray ending("\n");
        if (end > start && content.at(end - 1) == '\r') {
            --end;
            ending = "\r\n";
        }
        lines.push_back({content.mid(start, end - start), ending});
        start = nl + 1;
    }
    return lines;
}

// Files are UTF-8 here; a file written elsewhere in a single-byte code page still reads as Latin-1.
QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool isComment(const QByteArray& t) {
    return t.startsWith(';') || t.startsWith('#');
}

/// The section name of a "[name]" line, or nothing.
std::optional<QString> sectionName(const QByteArray& raw) {
    const QByteArray t = trimmed(raw);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return decode(trimmed(t.mid(1, close - 1)));
}

struct KeyLine {
    QString key;
    QByteArray value;
};

std::optional<KeyLine> keyLine(const QByteArray& raw) {
    const QByteArray t = trimmed(raw);
    if (t.isEmpty() || isComment(t) || t.startsWith('['))
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    return KeyLine{decode(trimmed(t.left(eq))), trimmed(t.mid(eq + 1))};
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray unquoted(const QByteArray& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

/// Where the section's lines are: the header index and one past its last line.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> findSection(const std::vector<Line>& lines, const QString& section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i].text);
        if (!name || !sameName(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].text))
            ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> readValue(const QByteArray& content, const QString& section, const QString& key) {
    const auto lines = splitLines(content);
    const auto span = findSection(lines, section);
    if (!span)
        return std::nullopt;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        auto kv = keyLine(lines[i].text);
        if (kv && sameName(kv->key, key))
            return decode(unquoted(kv->value));
    }
    return std::nullopt;
}

namespace {

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

QByteArray storedForm(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    // Reading trims blanks and strips one pair of matching quotes; a value that reading would change
    // goes inside one more pair of double quotes, which reading then takes off again.
    if (trimmed(bytes) != bytes || unquoted(bytes) != bytes)
        return '"' + bytes + '"';
    return bytes;
}

} // namespace

bool canWrite(const QString& section, const QString& key, const QString& value) {
    // A line break would split the line and leave the rest as a stray line of the file.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    const QString k = key.trimmed();
    return !k.isEmpty() && !k.contains(QLatin1Char('=')) && !k.startsWith(QLatin1Char('[')) &&
           !k.startsWith(QLatin1Char(';')) && !k.startsWith(QLatin1Char('#')) && !section.contains(QLatin1Char(']'));
}

std::optional<QByteArray> writeValue(const QByteArray& content, const QString& section, const QString& key,
                                     const QString& value) {
    if (!canWrite(section, key, value))
        return std::nullopt;
    auto lines = splitLines(content);
    QByteArray eol("\r\n");
    if (!lines.empty() && lines.front().ending == "\n")
        eol = "\n";

    const QByteArray valueBytes = storedForm(value);
    const auto span = findSection(lines, section);
    if (!span) {
        if (!lines.empty() && lines.back().ending.isEmpty())
            lines.back().ending = eol;
        lines.push_back({"[" + section.toUtf8() + "]", eol});
        lines.push_back({key.toUtf8() + "=" + valueBytes, eol});
    } else {
        bool replaced = false;
        std::size_t lastKey = span->header;
        for (std::size_t i = span->header + 1; i < span->end; ++i) {
            auto kv = keyLine(lines[i].text);
            if (!kv)
                continue;
            lastKey = i;
            if (sameName(kv->key, key)) {
                lines[i].text = kv->key.toUtf8() + "=" + valueBytes;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            if (lines[lastKey].ending.isEmpty())
                lines[lastKey].ending = eol;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1),
                         Line{key.toUtf8() + "=" + valueBytes, eol});
        }
    }

    QByteArray out;
    out.reserve(content.size() + valueBytes.size() + key.size() + section.size() + 8);
    for (const auto& l : lines)
        out += l.text + l.ending;
    return out;
}

} // namespace ini

namespace {

/// Reads a whole profile file; nothing when it is missing, unreadable or too large.
std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.exists() || f.size() > ini::kMaxFileSize || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace

std::optional<QString> IniFileProfile::readValue(const QString& file, const QString& section,
                                                 const QString& key) const {
    const auto content = readFile(file);
    if (!content)
        return std::nullopt;
    return ini::readValue(*content, section, key);
}

bool IniFileProfile::writeValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    if (!ini::canWrite(section, key, value))
        return false;
    QByteArray content;
    if (QFileInfo::exists(file)) {
        auto existing = readFile(file);
        // An existing file we cannot read whole is left alone rather than replaced by a stub.
        if (!existing)
            return false;
        content = std::move(*existing);
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const auto updated = ini::writeValue(content, section, key, value);
    if (!updated || out.write(*updated) != updated->size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

std::optional<QString> MemoryProfile::readValue(const QString& file, const QString& section, const QString& key) const {
    auto it = m_files.constFind(file);
    if (it == m_files.constEnd())
        return std::nullopt;
    return ini::readValue(*it, section, key);
}

bool MemoryProfile::writeValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    if (m_readOnly)
        return false;
    auto updated = ini::writeValue(m_files.value(file), section, key, value);
    if (!updated)
        return false;
    m_files[file] = std::move(*updated);
    return true;
}
