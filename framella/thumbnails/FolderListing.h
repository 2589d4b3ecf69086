// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string_view>
#include <utility>
#include <vector>

/// Listing a folder's picture files and comparing two listings: plain functions without widgets,
/// safe on worker threads (the load session lists and compares on the pool, never on the GUI thread).
namespace thumbnails {

/// One picture file of a folder as a listing saw it: its name (or its whole path, for callers that
/// compare paths) and its inode, which a rename keeps.
struct FolderEntry {
    QString name;
    quint64 inode = 0; ///< 0 when unknown
    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

/// A folder's picture files in the grid's order.
using FolderSnapshot = std::vector<FolderEntry>;

/// Matches file names against ";"-separated wildcard patterns without regard to case. "*.EXT"
/// patterns (the usual kind) are checked as endings, others as wildcards.
class NameFilter {
public:
    explicit NameFilter(const QString& filter);
    bool matches(const QString& name) const;
    /// matches() for a name of ASCII characters as the folder gave it, without making a string.
    bool matchesAscii(std::string_view name) const;
    bool isEmpty() const { return m_suffixes.isEmpty() && m_patterns.empty(); }

private:
    QStringList m_suffixes;            // ".jpg", lower case
    QList<QByteArray> m_asciiSuffixes; // the same, those of ASCII characters
    std::vector<QRegularExpression> m_patterns;
};

/// Whether `a` comes before `b` in the grid: by name without regard to case, the exact name
/// deciding between names that differ only in case.
bool nameLess(const QString& a, const QString& b);

/// The folder's ordinary files (symbolic links to files count, hidden ones and folders do not) whose
/// names match `filter`, sorted with nameLess, with their inodes. Reads the folder itself only (a
/// file is looked at only when the folder does not say what it is, many at once), so 100,000 files list in a few
/// hundredths of a second. A folder that cannot be listed throws AppError 76 ("Path not found"). A
/// file that goes while it is listed is left out.
enum class ListOrder { ByName, AsFound };
FolderSnapshot listFolder(const QString& folder, const QString& filter, ListOrder order = ListOrder::ByName);

/// listFolder in name order with each entry's whole path (the folder joined to its name) in place of
/// its name: the strings a shown folder keeps, made once.
FolderSnapshot listFolderPaths(const QString& folder, const QString& filter);

/// The names of listFolder, for callers that need nothing else.
QStringList listPictureFiles(const QString& folder, const QString& filter);

/// Whether `folder` lies on a file system whose every request may wait on a network or another
/// process (NFS, SMB, FUSE and the like), where many reads must be in flight at once. Asks the
/// file system itself (one status of the folder's file system).
bool onNetworkStorage(const QString& folder);

/// Joins a folder and a name without doubling the separator.
QString joinPath(const QString& folder, const QString& name);

/// What changed between two listings of one folder. A file that went under one name and came under
/// another with the same inode was renamed (or moved within the folder); a name that now has another
/// inode was written anew (saved through a new file renamed over it). A file written anew in place
/// keeps its name and inode: listings do not tell, its watcher does.
struct FolderChanges {
    std::vector<FolderEntry> added;                       ///< in grid order
    std::vector<QString> removed;                         ///< names
    std::vector<std::pair<QString, FolderEntry>> renamed; ///< old name, new entry
    std::vector<FolderEntry> rewritten;
    bool isEmpty() const { return added.empty() && removed.empty() && renamed.empty() && rewritten.empty(); }
};

/// Compares a folder's listing before and after (as listFolder gives them, in any order). Entries are
/// compared by name: `before` may hold whole paths (a shown folder's snapshot), whose names are what
/// follows the last separator. What changes report keeps its source's strings: removed and the old
/// side of renamed come from `before`, the rest from `after`. Added files come in name order.
FolderChanges diffListings(const FolderSnapshot& before, const FolderSnapshot& after);

/// Turns a listing of `folder` (names) into one of paths, taking for every name that `before` (a
/// snapshot of paths) has the very string of `before`, so a snapshot taken again holds no second
/// copy of its paths.
void shareNames(const FolderSnapshot& before, FolderSnapshot& after, const QString& folder);

} // namespace thumbnails
