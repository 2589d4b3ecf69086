// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/modFileSystem.h"

#include <QCoreApplication>

namespace modFileSystem {

QString GetFileNamePart(const QString& path, QChar separator) {
    const qsizetype last = path.lastIndexOf(separator);
    // lastIndexOf gives -1 when the separator is absent, so the whole path is the name; "/a/b.png"
    // gives "b.png" and "/a/" gives an empty name.
    return last < 0 ? path : path.mid(last + 1);
}

QString GetFolderPart(const QString& path, QChar separator) {
    // Cuts the name's length off the end, so "/a/b.png" keeps "/a/" and a path with no separator
    // gives an empty folder.
    return path.left(path.size() - GetFileNamePart(path, separator).size());
}

QString SetTrailingBackslash(const QString& path, bool AddBackslash, const QString& programFolder, QChar separator) {
    if (path.isEmpty()) {
        if (programFolder.isEmpty())
            return QString(separator);
        // The recursion ends at once: programFolder is not empty here, so the second call takes
        // the non-empty branch and only adds the separator if it is missing.
        return SetTrailingBackslash(programFolder, true, programFolder, separator);
    }
    const bool endsWithSeparator = path.endsWith(separator);
    if (!endsWithSeparator && AddBackslash)
        return path + separator;
    // Stripping the only character of the root folder would turn it into "no folder at all".
    if (endsWithSeparator && !AddBackslash && path.size() > 1)
        return path.left(path.size() - 1);
    // The path is already in the asked form, or it is the one-character root that keeps its
    // separator.
    return path;
}

QString SetTrailingBackslash(const QString& path, bool AddBackslash) {
    return SetTrailingBackslash(path, AddBackslash, QCoreApplication::applicationDirPath());
}

} // namespace modFileSystem
