// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderListing.h"

#include "common/AppError.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <numeric>
#include <thread>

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
        if (isSuffixPattern(pattern))
            m_suffixes.append(pattern.mid(1).toLower());
        else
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

bool nameLess(const QString& a, const QString& b) {
    const int byKey = a.toLower().compare(b.toLower());
    return byKey != 0 ? byKey < 0 : a < b;
}

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

FolderSnapshot listFolder(const QString& folder, const QString& filter, ListOrder order) {
    if (folder.isEmpty())
        throwPathNotFound(folder);
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir)
        throwPathNotFound(folder);
    const NameFilter names(filter);
    if (names.isEmpty())
        return {};
    const int fd = ::dirfd(dir.get());
    FolderSnapshot entries;
    std::vector<std::size_t> toCheck; // entries the folder did not say were ordinary files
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
        QString name = QFile::decodeName(e->d_name);
        if (!names.matches(name))
            continue;
        if (e->d_type != DT_REG)
            toCheck.push_back(entries.size());
        entries.push_back(FolderEntry{std::move(name), static_cast<quint64>(e->d_ino)});
    }
    if (!toCheck.empty()) {
        // Follows links, and looks at entries of a file system whose listing gives no types: a file
        // counts, a folder or a broken link does not. On a network share each look waits for an
        // answer, so many are asked at once.
        std::vector<bool> isFile(toCheck.size(), false);
        std::atomic<std::size_t> next{0};
        const auto check = [&] {
            for (std::size_t i = next++; i < toCheck.size(); i = next++) {
                FolderEntry& entry = entries[toCheck[i]];
                struct stat info {};
                if (::fstatat(fd, QFile::encodeName(entry.name).constData(), &info, 0) == 0 && S_ISREG(info.st_mode)) {
                    isFile[i] = true;
                    entry.inode = static_cast<quint64>(info.st_ino);
                }
            }
        };
        const std::size_t helpers = std::min<std::size_t>(kParallelChecks - 1, (toCheck.size() - 1) / kChecksPerThread);
        std::vector<std::thread> threads;
        threads.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i)
            threads.emplace_back(check);
        check();
        for (std::thread& thread : threads)
            thread.join();
        std::size_t kept = 0;
        std::size_t checked = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (checked < toCheck.size() && toCheck[checked] == i && !isFile[checked++])
                continue;
            if (kept != i)
                entries[kept] = std::move(entries[i]);
            ++kept;
        }
        entries.resize(kept);
    }
    if (order == ListOrder::AsFound)
        return entries;
    // Sorted by the lower-case name once per entry, not once per comparison.
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const FolderEntry& entry : entries)
        keys.push_back(entry.name.toLower());
    std::vector<std::size_t> byName(entries.size());
    std::iota(byName.begin(), byName.end(), std::size_t{0});
    std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : entries[a].name < entries[b].name;
    });
    FolderSnapshot sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : byName)
        sorted.push_back(std::move(entries[i]));
    return sorted;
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
