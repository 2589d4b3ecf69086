// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/profile/IniFormat.h"

#include <QStringDecoder>

#include <vector>

namespace ini {
namespace {

// Plain is UTF-8 without a byte-order mark; the other values record which mark the file began
// with, so that serialize writes the same one back.
enum class Encoding { Plain, Utf8Bom, Utf16Le, Utf16Be };

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");

// A line that still has its raw bytes is written back byte for byte; dropping raw makes serialize
// encode text in the file's encoding instead.
struct Line {
    QString text;                  ///< decoded, without its line ending
    QString ending;                ///< "\r\n", "\n", "\r", or empty on a last line without one
    std::optional<QByteArray> raw; ///< the text's bytes as found; none for a new or edited line
};

struct Document {
    Encoding encoding = Encoding::Plain;
    std::vector<Line> lines;
    // Stays empty for UTF-8 files and for UTF-16 files of an even length.
    QByteArray tail; ///< an odd last byte of a UTF-16 file, kept as it was
};

// A half-open range [begin, end) of code units holding a line's text, plus the ending that
// followed it.
struct Span {
    qsizetype begin;
    qsizetype end;
    QString ending;
};

/// Splits `count` code units into lines at CR LF, LF and lone CR.
template <typename UnitAt> std::vector<Span> splitSpans(qsizetype count, UnitAt at) {
    std::vector<Span> spans;
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = at(i);
        if (c == u'\n') {
            spans.push_back({start, i, QStringLiteral("\n")});
            start = i + 1;
        } else if (c == u'\r') {
            // CR followed by LF is one ending, so i skips the LF as well. For example, "a\r\nb\rc"
            // gives [0,1) with "\r\n", [3,4) with "\r", and [5,6) with no ending.
            if (i + 1 < count && at(i + 1) == u'\n') {
                spans.push_back({start, i, QStringLiteral("\r\n")});
                start = i + 2;
                ++i;
            } else {
                spans.push_back({start, i, QStringLiteral("\r")});
                start = i + 1;
            }
        }
    }
    // Content that ends with a line ending gives no empty last line, so serialize adds none; empty
    // content gives no lines at all.
    if (start < count)
        spans.push_back({start, count, {}});
    return spans;
}

// Files are UTF-8 here; a line written elsewhere in a single-byte code page still reads as Latin-1.
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // Any invalid sequence makes the whole line Latin-1, which maps each byte to one character.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

Document parse(const QByteArray& content) {
    Document doc;
    if (content.startsWith(kUtf16LeBom) || content.startsWith(kUtf16BeBom)) {
        const bool little = content.startsWith(kUtf16LeBom);
        doc.encoding = little ? Encoding::Utf16Le : Encoding::Utf16Be;
        // The mark's two bytes are skipped, and an odd last byte is left out here and kept in tail
        // below.
        const qsizetype count = (content.size() - 2) / 2;
        // The code units exactly as stored, unpaired surrogates included, so unchanged lines
        // could be written back even if they were not valid UTF-16.
        QString units(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i) {
            const auto a = static_cast<uchar>(content.at(2 + 2 * i));
            const auto b = static_cast<uchar>(content.at(3 + 2 * i));
            units[i] = QChar(static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b));
        }
        // Lines are split on whole UTF-16 units, so a byte of another character that equals CR or
        // LF is never taken for one.
        for (const Span& s : splitSpans(count, [&](qsizetype i) { return units.at(i).unicode(); }))
            doc.lines.push_back(
                {units.mid(s.begin, s.end - s.begin), s.ending, content.mid(2 + 2 * s.begin, 2 * (s.end - s.begin))});
        if ((content.size() - 2) % 2 != 0)
            doc.tail = content.right(1);
        return doc;
    }
    qsizetype offset = 0;
    if (content.startsWith(kUtf8Bom)) {
        doc.encoding = Encoding::Utf8Bom;
        offset = kUtf8Bom.size();
    }
    const qsizetype count = content.size() - offset;
    for (const Span& s : splitSpans(count, [&](qsizetype i) { return char16_t(uchar(content.at(offset + i))); })) {
        QByteArray raw = content.mid(offset + s.begin, s.end - s.begin);
        doc.lines.push_back({decodeLine(raw), s.ending, std::move(raw)});
    }
    return doc;
}

QByteArray encode(const QString& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Plain:
    case Encoding::Utf8Bom:
        return text.toUtf8();
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        QByteArray out;
        out.reserve(text.size() * 2);
        // Written unit by unit, so unpaired surrogates in text pass through unchanged.
        for (const QChar c : text) {
            const char hi = static_cast<char>(c.unicode() >> 8);
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            out.append(encoding == Encoding::Utf16Le ? lo : hi);
            out.append(encoding == Encoding::Utf16Le ? hi : lo);
        }
        return out;
    }
    }
    return {};
}

// A document parsed and not changed serializes to the very bytes it came from: the same mark, the
// raw lines, endings re-encoded in the file's encoding, then tail.
QByteArray serialize(const Document& doc) {
    QByteArray out;
    switch (doc.encoding) {
    case Encoding::Plain:
        break;
    case Encoding::Utf8Bom:
        out = kUtf8Bom;
        break;
    case Encoding::Utf16Le:
        out = kUtf16LeBom;
        break;
    case Encoding::Utf16Be:
        out = kUtf16BeBom;
        break;
    }
    for (const Line& l : doc.lines) {
        out += l.raw ? *l.raw : encode(l.text, doc.encoding);
        out += encode(l.ending, doc.encoding);
    }
    return out + doc.tail;
}

// Only space, tab and vertical tab; line breaks never reach here, because lines are split before
// any trimming.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v';
}

QString trimmedBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// The section name of a "[name]" line, or nothing.
std::optional<QString> sectionName(const QString& text) {
    // "  [ Main ] x" gives "Main"; text after "]" is ignored, and a "[" without "]" takes the rest
    // of the line as the name.
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    if (i >= text.size() || text.at(i) != u'[')
        return std::nullopt;
    const qsizetype close = text.indexOf(u']', i + 1);
    return trimmedBlanks(close < 0 ? text.mid(i + 1) : text.mid(i + 1, close - i - 1));
}

struct KeyLine {
    QString key;
    QString value; ///< without blanks at its ends; quotes still on
};

// The key ends at the first "=", so the value may hold more of them; eq <= 0 rejects lines without
// "=" and lines such as " =x" whose key is empty.
std::optional<KeyLine> keyLine(const QString& text) {
    const QString t = trimmedBlanks(text);
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return std::nullopt;
    return KeyLine{trimmedBlanks(t.left(eq)), trimmedBlanks(t.mid(eq + 1))};
}

QString unquoted(const QString& v) {
    // One pair is removed only when the text is at least two characters long and starts and ends
    // with the same quote; "a' stays as it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// " a" is stored as "" a"" (the value inside added double quotes), and 'x' as "'x'"; reading takes
// off the added pair and gives back the value as given.
QString storedForm(const QString& value) {
    // Reading trims blanks and takes off one pair of matching quotes; a value that reading would
    // change goes inside one more pair of double quotes, which reading then takes off again.
    if (trimmedBlanks(value) != value || unquoted(value) != value)
        return u'"' + value + u'"';
    return value;
}

// The file's first line ending is used for every line added; a file with none, whether empty or a
// single unended line, gets CR LF.
QString lineEndingOf(const Document& doc) {
    for (const Line& l : doc.lines)
        if (!l.ending.isEmpty())
            return l.ending;
    return QStringLiteral("\r\n");
}

// A last line without an ending gets one before a line is added after it; otherwise the two would
// run together on one line.
void endLine(Line& line, const QString& eol) {
    if (line.ending.isEmpty())
        line.ending = eol;
}

void apply(Document& doc, const ProfileEntry& entry) {
    const QString section = trimmedBlanks(entry.section);
    const QString key = trimmedBlanks(entry.key);
    const QString stored = storedForm(entry.value);
    const QString eol = lineEndingOf(doc);

    // firstHeader marks the first header of a matching section. inSection covers every copy of
    // that section, and inFirstCopy covers only the one that starts at firstHeader.
    std::optional<std::size_t> firstHeader;
    std::size_t insertAfter = 0;
    bool inSection = false;
    bool inFirstCopy = false;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        Line& line = doc.lines[i];
        if (auto name = sectionName(line.text)) {
            inSection = sameName(*name, section);
            inFirstCopy = inSection && !firstHeader;
            if (inFirstCopy) {
                firstHeader = i;
                insertAfter = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        auto kv = keyLine(line.text);
        if (!kv)
            continue;
        // Copies are searched in file order, as readValue does, so the line rewritten is the one
        // that reading returns.
        if (sameName(kv->key, key)) {
            // Where reading finds it, so the new value is the one read back.
            line.text = kv->key + u'=' + stored;
            line.raw.reset();
            return;
        }
        // Only key lines advance the insertion point, so a new key goes right after the first
        // copy's last key, ahead of any comments or blank lines that follow it.
        if (inFirstCopy)
            insertAfter = i;
    }
    if (firstHeader) {
        endLine(doc.lines[insertAfter], eol);
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1),
                         Line{key + u'=' + stored, eol, std::nullopt});
        return;
    }
    // With no matching header, a section is appended; on empty content the result is
    // "[S]\r\nk=v\r\n".
    if (!doc.lines.empty())
        endLine(doc.lines.back(), eol);
    doc.lines.push_back({u'[' + section + u']', eol, std::nullopt});
    doc.lines.push_back({key + u'=' + stored, eol, std::nullopt});
}

bool hasLineBreak(const QString& s) {
    // NUL counts as a break too, since a profile line cannot hold it.
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0));
}

} // namespace

// The same walk as apply, with the first matching key over all copies winning; a missing key or
// section gives nullopt.
std::optional<QString> readValue(const QByteArray& content, const QString& section, const QString& key) {
    const Document doc = parse(content);
    const QString wantedSection = trimmedBlanks(section);
    const QString wantedKey = trimmedBlanks(key);
    bool inSection = false;
    for (const Line& line : doc.lines) {
        if (auto name = sectionName(line.text)) {
            inSection = sameName(*name, wantedSection);
            continue;
        }
        if (!inSection)
            continue;
        if (auto kv = keyLine(line.text); kv && sameName(kv->key, wantedKey))
            return unquoted(kv->value);
    }
    return std::nullopt;
}

// Only the first problem found is returned. The key is checked after trimming, and the section
// only for line breaks and "]".
QString whyNotWritable(const QString& section, const QString& key, const QString& value) {
    // A line break would split the line and leave the rest as a stray line of the file.
    if (hasLineBreak(value))
        return QStringLiteral("the value holds a line break, which cannot be stored");
    if (hasLineBreak(section) || hasLineBreak(key))
        return QStringLiteral("the name holds a line break, which cannot be stored");
    if (section.contains(u']'))
        return QStringLiteral("the section name holds \"]\"");
    const QString k = trimmedBlanks(key);
    if (k.isEmpty())
        return QStringLiteral("the key name is empty");
    if (k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';'))
        return QStringLiteral("the key name \"%1\" cannot be stored").arg(k);
    return {};
}

std::optional<QByteArray> writeValues(const QByteArray& content, const QList<ProfileEntry>& entries) {
    // Every entry is checked before any is applied, so one refused entry leaves nothing written.
    for (const ProfileEntry& e : entries)
        if (!canWrite(e.section, e.key, e.value))
            return std::nullopt;
    Document doc = parse(content);
    // Entries are applied in order: a later entry for the same section and key finds the line the
    // earlier one wrote and replaces its value.
    for (const ProfileEntry& e : entries)
        apply(doc, e);
    return serialize(doc);
}

std::optional<QByteArray> writeValue(const QByteArray& content, const QString& section, const QString& key,
                                     const QString& value) {
    return writeValues(content, {ProfileEntry{section, key, value}});
}

} // namespace ini
