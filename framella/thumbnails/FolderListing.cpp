// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderListing.h"

#include "common/AppError.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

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

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

/// What a file keeps when it is renamed.
struct Identity {
    quint64 inode;
    qint64 size;
    qint64 modified;
    friend bool operator==(const Identity&, const Identity&) = default;
};

size_t qHash(const Identity& key, size_t seed = 0) {
    return qHashMulti(seed, key.inode, key.size, key.modified);
}

qint64 nanoseconds(const timespec& t) {
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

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

FolderSnapshot listFolder(const QString& folder, const QString& filter) {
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
        struct stat info {};
        // Follows a link: one to a file counts, a broken one or one to a folder does not.
        if (::fstatat(fd, e->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        entries.push_back(FolderEntry{std::move(name), static_cast<quint64>(info.st_ino),
                                      static_cast<qint64>(info.st_size), nanoseconds(info.st_mtim)});
    }
    // Sorted by the lower-case name once per entry, not once per comparison.
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const FolderEntry& entry : entries)
        keys.push_back(entry.name.toLower());
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : entries[a].name < entries[b].name;
    });
    FolderSnapshot sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

QStringList listPictureFiles(const QString& folder, const QString& filter) {
    QStringList names;
    for (FolderEntry& entry : listFolder(folder, filter))
        names.append(std::move(entry.name));
    return names;
}

FolderChanges diffListings(const FolderSnapshot& before, const FolderSnapshot& after) {
    QHash<QString, std::size_t> beforeByName;
    beforeByName.reserve(static_cast<qsizetype>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i)
        beforeByName.insert(before[i].name, i);

    FolderChanges changes;
    std::vector<bool> kept(before.size(), false);
    std::vector<const FolderEntry*> appeared;
    for (const FolderEntry& entry : after) {
        const auto found = beforeByName.constFind(entry.name);
        if (found == beforeByName.constEnd()) {
            appeared.push_back(&entry);
            continue;
        }
        kept[*found] = true;
        const FolderEntry& old = before[*found];
        if (old.inode != entry.inode || old.size != entry.size || old.modified != entry.modified)
            changes.rewritten.push_back(entry);
    }
    // A file that went and one that came with the same identity were renamed.
    QHash<Identity, std::size_t> gone;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i] && before[i].inode != 0)
            gone.insert(Identity{before[i].inode, before[i].size, before[i].modified}, i);
    for (const FolderEntry* entry : appeared) {
        const auto found = gone.find(Identity{entry->inode, entry->size, entry->modified});
        if (entry->inode != 0 && found != gone.end()) {
            changes.renamed.emplace_back(before[*found].name, *entry);
            kept[*found] = true;
            gone.erase(found);
        } else {
            changes.added.push_back(*entry);
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i])
            changes.removed.push_back(before[i].name);
    return changes;
}

} // namespace thumbnails
