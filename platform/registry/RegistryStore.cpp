// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/registry/RegistryStore.h"

#include "platform/registry/RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace registry {

namespace {

// The size is checked before opening, and at most one byte over the limit is read. A file that
// grew past the limit after the check is still refused by parse().
std::optional<RegistryFile> readFile(const QString& path) {
    QFile f(path);
    // Only regular files: a pipe or device named like the file must not block or flood us.
    if (!f.exists() || f.size() > kMaxFileSize || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return RegistryFile::parse(f.read(kMaxFileSize + 1));
}

} // namespace

// The order here is the order in which machineValue() tries the programs.
QStringList systemInfoProgramNames() {
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("cpu-x"),     QStringLiteral("i-nex"),    QStringLiteral("lshw-gtk")};
}

FileRegistry::FileRegistry(QStringList files, QString searchPath)
    : m_files(std::move(files)), m_searchPath(std::move(searchPath)) {}

FileRegistry::FileRegistry() : FileRegistry(defaultFiles(), qEnvironmentVariable("PATH")) {}

// GenericConfigLocation lists the user's folder first, so the user's file answers before the
// system-wide ones.
QStringList FileRegistry::defaultFiles() {
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << folder + QStringLiteral("/framella/registry.reg");
    return files;
}

// Every file is read and parsed anew at each call. The system-information key also counts as
// existing when a program is found for its PATH value.
bool FileRegistry::keyExists(Root root, const QString& keyPath) const {
    for (const QString& path : m_files) {
        if (auto file = readFile(path); file && file->keyExists(root, keyPath))
            return true;
    }
    return machineValue(root, keyPath, kSystemInfoValue).has_value();
}

// The first file that holds the value wins; files that are missing or cannot be parsed are passed
// over.
std::optional<RegistryValue> FileRegistry::value(Root root, const QString& keyPath, const QString& valueName) const {
    for (const QString& path : m_files) {
        if (auto file = readFile(path)) {
            if (auto v = file->value(root, keyPath, valueName))
                return v;
        }
    }
    return machineValue(root, keyPath, valueName);
}

std::optional<RegistryValue> FileRegistry::machineValue(Root root, const QString& keyPath,
                                                        const QString& valueName) const {
    // Keys are compared through keyIdentity, so case and stray backslashes do not matter. Every
    // other look-up gets nothing here.
    if (root != Root::LocalMachine || keyIdentity(root, keyPath) != keyIdentity(root, kSystemInfoKey) ||
        valueName.compare(kSystemInfoValue, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Only absolute folders: a relative entry would let the current folder choose the program.
    QStringList folders;
    for (const QString& folder : m_searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    }
    // The function returns before findExecutable here, because with an empty list findExecutable
    // would search the system path instead.
    if (folders.isEmpty())
        return std::nullopt;
    for (const QString& name : systemInfoProgramNames()) {
        const QString found = QStandardPaths::findExecutable(name, folders);
        // The path is stored the way text values are: UTF-8 bytes plus one NUL.
        if (!found.isEmpty())
            return RegistryValue{types::kText, found.toUtf8() + '\0'};
    }
    return std::nullopt;
}

} // namespace registry
