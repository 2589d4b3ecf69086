// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderListing.h"

#include "common/AppError.h"
#include "common/BackgroundWork.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace thumbnails {
namespace {

const QString kSource = QStringLiteral("ctlThumbNailList");

[[noreturn]] void throwPathNotFound(const QString& folder) {
    throw AppError(errors::kPathNotFound, QStringLiteral("Path not found: %1").arg(folder), kSource);
}

/// "*.ext" without other wildcards.
bool isSuffixPattern(const QString& pattern) {
    if (pattern.size() < 3 || !pattern.startsWith(QLatin1String("*.")))
        return false;
    for (qsizetype i = 1; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'*' || c == u'?' || c == u'[' || c == u']')
            return false;
    }
    return true;
}

bool isAscii(const char* name, std::size_t size) {
    return std::all_of(name, name + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Entries whose type a listing does not give are looked at by up to this many threads at once,
// each taking at least this many.
constexpr std::size_t kParallelChecks = 16;
constexpr std::size_t kChecksPerThread = 8;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

NameFilter::NameFilter(const QString& filter) {
    for (const QString& part : filter.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (pattern.isEmpty())
            continue;
        if (isSuffixPattern(pattern)) {
            m_suffixes.append(pattern.mid(1).toLower());
            if (isAscii(m_suffixes.last().toLatin1().constData(), static_cast<std::size_t>(m_suffixes.last().size())))
                m_asciiSuffixes.append(m_suffixes.last().toLatin1());
        } else
            m_patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
    }
}

bool NameFilter::matches(const QString& name) const {
    for (const QString& suffix : m_suffixes)
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    for (const QRegularExpression& pattern : m_patterns)
        if (pattern.match(name).hasMatch())
            return true;
    return false;
}

bool NameFilter::matchesAscii(std::string_view name) const {
    if (!m_patterns.empty())
        return matches(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    for (const QByteArray& suffix : m_asciiSuffixes) {
        const auto size = static_cast<std::size_t>(suffix.size());
        if (name.size() > size &&
            std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(size),
                       [](char s, char c) { return s == lowerAscii(c); }))
            return true;
    }
    // A suffix beyond ASCII never ends an ASCII name.
    return false;
}

bool nameLess(const QString& a, const QString& b) {
    const int byKey = a.toLower().compare(b.toLower());
    return byKey != 0 ? byKey < 0 : a < b;
}

QString joinPath(const QString& folder, const QString& name) {
    const bool separated = folder.endsWith(QLatin1Char('/'));
    QString path;
    path.reserve(folder.size() + name.size() + (separated ? 0 : 1));
    path.append(folder);
    if (!separated)
        path.append(QLatin1Char('/'));
    path.append(name);
    return path;
}

namespace {

/// A listed name as the folder gave it: a slice of one buffer shared by the whole listing, so a big
/// folder costs one string per file (the one the caller keeps), not three.
struct RawEntry {
    std::size_t offset = 0;
    std::size_t size = 0;
    quint64 inode = 0;
    quint64 head = 0; ///< the first eight bytes of an ASCII name in lower case, the first one highest
};

/// RawEntry::head of an ASCII name: two heads compare as the names' first eight letters do without
/// regard to case (a shorter name's missing bytes are zero, so it comes first).
quint64 headOf(const char* name, std::size_t size) {
    quint64 head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = (head << 8) | (i < size ? static_cast<unsigned char>(lowerAscii(name[i])) : 0U);
    return head;
}

/// nameLess for names of ASCII letters only: the same order without making lower-case copies.
bool asciiNameLess(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    // Most names differ where they differ at all, not only in case: the first byte that differs
    // decides, found without lowering the bytes before it.
    for (std::size_t i = 0; i < common; ++i) {
        i = static_cast<std::size_t>(std::mismatch(a.begin() + static_cast<std::ptrdiff_t>(i),
                                                   a.begin() + static_cast<std::ptrdiff_t>(common),
                                                   b.begin() + static_cast<std::ptrdiff_t>(i))
                                         .first -
                                     a.begin());
        if (i == common)
            break;
        const char x = lowerAscii(a[i]);
        const char y = lowerAscii(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

FolderSnapshot listFolderAs(const QString& folder, const QString& filter, ListOrder order, bool asPaths) {
    if (folder.isEmpty())
        throwPathNotFound(folder);
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir)
        throwPathNotFound(folder);
    const NameFilter names(filter);
    if (names.isEmpty())
        return {};
    const QString prefix = asPaths ? joinPath(folder, QString()) : QString();
    const int fd = ::dirfd(dir.get());
    std::string buffer; // the names, each followed by a zero byte
    std::vector<RawEntry> raw;
    std::vector<std::size_t> toCheck; // entries the folder did not say were ordinary files
    bool allAscii = true;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir.get());
        if (!e) {
            if (errno != 0)
                throwPathNotFound(folder);
            break;
        }
        // Hidden files (and "." and "..") start with a dot; folders and devices are no pictures.
        if (e->d_name[0] == '.' || (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN))
            continue;
        const std::size_t size = std::strlen(e->d_name);
        const bool ascii = isAscii(e->d_name, size);
        if (!(ascii ? names.matchesAscii(std::string_view(e->d_name, size))
                    : names.matches(QFile::decodeName(e->d_name))))
            continue;
        if (e->d_type != DT_REG)
            toCheck.push_back(raw.size());
        allAscii = allAscii && ascii;
        raw.push_back(
            RawEntry{buffer.size(), size, static_cast<quint64>(e->d_ino), ascii ? headOf(e->d_name, size) : 0});
        buffer.append(e->d_name, size + 1);
    }
    if (!toCheck.empty()) {
        // Follows links, and looks at entries of a file system whose listing gives no types: a file
        // counts, a folder or a broken link does not. On a network share each look waits for an
        // answer, so many are asked at once.
        std::vector<char> isFile(toCheck.size(), 0); // written by several threads: no bit packing
        const std::size_t atOnce =
            1 + std::min<std::size_t>(kParallelChecks - 1, (toCheck.size() - 1) / kChecksPerThread);
        background::forEachAtOnce(toCheck.size(), atOnce, [&](std::size_t i) {
            RawEntry& entry = raw[toCheck[i]];
            struct stat info {};
            if (::fstatat(fd, buffer.data() + entry.offset, &info, 0) == 0 && S_ISREG(info.st_mode)) {
                isFile[i] = 1;
                entry.inode = static_cast<quint64>(info.st_ino);
            }
        });
        std::size_t kept = 0;
        std::size_t checked = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (checked < toCheck.size() && toCheck[checked] == i && !isFile[checked++])
                continue;
            raw[kept++] = raw[i];
        }
        raw.resize(kept);
    }
    const auto nameBytes = [&](const RawEntry& entry) {
        return std::string_view(buffer).substr(entry.offset, entry.size);
    };
    const auto entryOf = [&](const RawEntry& entry) {
        const std::string_view bytes = nameBytes(entry);
        QString name;
        if (asPaths) {
            name.reserve(prefix.size() + static_cast<qsizetype>(bytes.size()));
            name.append(prefix);
        }
        if (allAscii)
            name.append(QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        else
            name.append(QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
        return FolderEntry{std::move(name), entry.inode};
    };
    FolderSnapshot entries;
    entries.reserve(raw.size());
    if (order == ListOrder::AsFound || allAscii) {
        if (order == ListOrder::ByName)
            std::sort(raw.begin(), raw.end(), [&](const RawEntry& a, const RawEntry& b) {
                // Most names differ within their first eight letters: their heads decide.
                if (a.head != b.head)
                    return a.head < b.head;
                return asciiNameLess(nameBytes(a), nameBytes(b));
            });
        for (const RawEntry& entry : raw)
            entries.push_back(entryOf(entry));
        return entries;
    }
    // Names beyond ASCII: sorted by the lower-case name made once per entry, not once per comparison.
    std::vector<QString> keys;
    keys.reserve(raw.size());
    for (const RawEntry& entry : raw) {
        const std::string_view bytes = nameBytes(entry);
        keys.push_back(QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    }
    std::vector<QString> lower;
    lower.reserve(keys.size());
    for (const QString& key : keys)
        lower.push_back(key.toLower());
    std::vector<std::size_t> byName(raw.size());
    std::iota(byName.begin(), byName.end(), std::size_t{0});
    std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = lower[a].compare(lower[b]);
        return byKey != 0 ? byKey < 0 : keys[a] < keys[b];
    });
    for (const std::size_t i : byName)
        entries.push_back(FolderEntry{asPaths ? prefix + keys[i] : std::move(keys[i]), raw[i].inode});
    return entries;
}

} // namespace

FolderSnapshot listFolder(const QString& folder, const QString& filter, ListOrder order) {
    return listFolderAs(folder, filter, order, false);
}

FolderSnapshot listFolderPaths(const QString& folder, const QString& filter) {
    return listFolderAs(folder, filter, ListOrder::ByName, true);
}

bool onNetworkStorage(const QString& folder) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // The file system types of linux/magic.h whose requests go over a network or to a process.
    constexpr unsigned long kNetworkTypes[] = {
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x65735546, // FUSE (sshfs, network mounts of the desktop)
        0x00C36400, // Ceph
        0x01021997, // 9P
        0x5346414F, // AFS
        0x6B414653, // kAFS
    };
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), type) != std::end(kNetworkTypes);
}

QStringList listPictureFiles(const QString& folder, const QString& filter) {
    QStringList names;
    for (FolderEntry& entry : listFolder(folder, filter))
        names.append(std::move(entry.name));
    return names;
}

namespace {

/// The name part of a name or a path.
QStringView nameOf(const QString& nameOrPath) {
    return QStringView(nameOrPath).mid(nameOrPath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

FolderChanges diffListings(const FolderSnapshot& before, const FolderSnapshot& after) {
    QHash<QStringView, std::size_t> beforeByName;
    beforeByName.reserve(static_cast<qsizetype>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i)
        beforeByName.insert(nameOf(before[i].name), i);

    std::vector<bool> kept(before.size(), false);
    std::vector<const FolderEntry*> appeared;
    std::vector<std::pair<const FolderEntry*, std::size_t>> replaced; // same name, another inode
    for (const FolderEntry& entry : after) {
        const auto found = beforeByName.constFind(nameOf(entry.name));
        if (found == beforeByName.constEnd()) {
            appeared.push_back(&entry);
            continue;
        }
        kept[*found] = true;
        if (before[*found].inode != entry.inode)
            replaced.emplace_back(&entry, *found);
    }
    // A file that went, or whose name another file took, and one that came with the same inode:
    // the file was renamed.
    std::vector<bool> nameTaken(before.size(), false);
    for (const auto& [entry, was] : replaced)
        nameTaken[was] = true;
    QHash<quint64, std::size_t> moved;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i].inode != 0 && (!kept[i] || nameTaken[i]))
            moved.insert(before[i].inode, i);
    FolderChanges changes;
    std::vector<bool> movedAway(before.size(), false);
    for (const FolderEntry* entry : appeared) {
        const auto found = moved.find(entry->inode);
        if (entry->inode != 0 && found != moved.end()) {
            changes.renamed.emplace_back(before[*found].name, *entry);
            movedAway[*found] = true;
            kept[*found] = true;
            moved.erase(found);
        } else {
            changes.added.push_back(*entry);
        }
    }
    for (const auto& [entry, was] : replaced) {
        // The name's former file moved away: a new file came under its name.
        if (movedAway[was])
            changes.added.push_back(*entry);
        else
            changes.rewritten.push_back(*entry);
    }
    std::sort(changes.added.begin(), changes.added.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return nameLess(a.name, b.name); });
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i])
            changes.removed.push_back(before[i].name);
    return changes;
}

void shareNames(const FolderSnapshot& before, FolderSnapshot& after, const QString& folder) {
    QHash<QStringView, const QString*> byName;
    byName.reserve(static_cast<qsizetype>(before.size()));
    for (const FolderEntry& entry : before)
        byName.insert(nameOf(entry.name), &entry.name);
    for (FolderEntry& entry : after) {
        if (const QString* same = byName.value(QStringView(entry.name)))
            entry.name = *same;
        else
            entry.name = joinPath(folder, entry.name);
    }
}

} // namespace thumbnails
