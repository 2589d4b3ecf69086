// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDir>
#include <QString>

/// Small text routines on paths. They touch no file; the separator is the platform's ('/' here),
/// and tests run them with '\\' as well.
namespace modFileSystem {

inline const QChar kSeparator = QDir::separator();

/// The text after the last separator (the whole path when it has none; empty when it ends in one).
QString GetFileNamePart(const QString& path, QChar separator = kSeparator);
/// Everything up to and including the last separator; empty when the path has none.
QString GetFolderPart(const QString& path, QChar separator = kSeparator);
/// The path with one trailing separator added (`AddBackslash` true) or removed (false). An empty
/// path gives `programFolder` with a trailing separator, whatever the flag. The root folder made of
/// one separator keeps it.
QString SetTrailingBackslash(const QString& path, bool AddBackslash, const QString& programFolder,
                             QChar separator = kSeparator);
/// The same, with the folder of the running executable as the program folder.
QString SetTrailingBackslash(const QString& path, bool AddBackslash);

} // namespace modFileSystem
