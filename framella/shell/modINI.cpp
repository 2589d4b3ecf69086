// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/modINI.h"

#include "common/AppError.h"
#include "common/modFileSystem.h"
#include "platform/profile/ProfileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <climits>
#include <filesystem>
#include <system_error>

namespace {

// Reports whether a new file can be made in `folder` by creating a uniquely named temporary file
// there; QTemporaryFile removes it again when `probe` goes out of scope.
bool canCreateFileIn(const QString& folder) {
    // access(2) says yes to root for any folder; trying is the only honest answer.
    QTemporaryFile probe(folder + QStringLiteral("/.framella-write-probe-XXXXXX"));
    return probe.open();
}

} // namespace

modINI::modINI(ProfileStore& store, Location location, std::function<bool(const QString&)> folderWritable)
    : m_store(store), m_location(std::move(location)), m_folderWritable(std::move(folderWritable)) {
    // Without a supplied check the constructor falls back to the real probe, so `m_folderWritable`
    // is never empty when `fileForWriting` calls it.
    if (!m_folderWritable)
        m_folderWritable = canCreateFileIn;
}

QString modINI::besideProgram() const {
    // The default file beside the executable, e.g. a base name "framella" gives "framella.INI" in
    // the program folder.
    return modFileSystem::SetTrailingBackslash(m_location.programFolder, true, m_location.programFolder) +
           m_location.exeBaseName + QStringLiteral(".INI");
}

QString modINI::inConfigFolder() const {
    return modFileSystem::SetTrailingBackslash(m_location.configFolder, true, m_location.programFolder) +
           m_location.exeBaseName + QStringLiteral(".INI");
}

QString modINI::GetINIFileName(const QString& fileName) const {
    // A caller's explicit file name always wins and is never moved to the user's folder.
    if (!fileName.isEmpty())
        return fileName;
    // A copy in the user's folder exists only once the program folder could not be written; from
    // then on it is the one in force.
    if (!m_location.configFolder.isEmpty() && QFileInfo::exists(inConfigFolder()))
        return inConfigFolder();
    return besideProgram();
}

modINI::WriteTarget modINI::fileForWriting(const QString& fileName) {
    const QString path = GetINIFileName(fileName);
    // Only the default file beside the program, with a user folder configured, is ever moved:
    // explicit names, a user copy already in force, or no user folder are written where they are.
    if (!fileName.isEmpty() || path != besideProgram() || m_location.configFolder.isEmpty())
        return {path, {}, {}};
    // Writes replace the file through a temporary file beside it, so the folder itself must be writable.
    if (m_folderWritable(m_location.programFolder))
        return {path, {}, {}};
    std::error_code error;
    // The error_code form does not throw, and an existing folder is no error, so repeated calls
    // are harmless.
    std::filesystem::create_directories(QFile::encodeName(m_location.configFolder).toStdString(), error);
    if (error)
        return {inConfigFolder(), path,
                QStringLiteral("its folder cannot be created (%1)").arg(QString::fromLocal8Bit(error.message()))};
    // `startFrom` names the file beside the program, so the new copy in the user's folder starts
    // from its contents.
    return {inConfigFolder(), path, {}};
}

QString modINI::GetINIString(const QString& section, const QString& key, const QString& defaultValue,
                             const QString& fileName) const {
    return m_store.readValue(GetINIFileName(fileName), section, key).value_or(defaultValue);
}

int modINI::GetINIInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName) const {
    const auto value = m_store.readValue(GetINIFileName(fileName), section, key);
    // A present but non-numeric value yields 0, not `defaultValue`: "abc" gives 0, while a missing
    // key gives the default.
    return value ? leadingInteger(*value) : defaultValue;
}

void modINI::SetINIValue(const QString& section, const QString& key, const QString& value, const QString& fileName) {
    SetINIValues({ProfileEntry{section, key, value}}, fileName);
}

void modINI::SetINIValues(const QList<ProfileEntry>& entries, const QString& fileName) {
    const WriteTarget target = fileForWriting(fileName);
    // With a target error nothing is written; both paths end in the same AppError, which names the
    // file that would have been written.
    const ProfileWriteResult result = target.error.isEmpty()
                                          ? m_store.writeValues(target.file, entries, target.startFrom)
                                          : ProfileWriteResult::failed(target.error);
    if (!result)
        throw AppError(kWriteFailed, QStringLiteral("%1 could not be written: %2.").arg(target.file, result.reason),
                       QStringLiteral("modINI"));
}

void modINI::SetINIValue(const QString& section, const QString& key, float value, const QString& fileName) {
    SetINIValue(section, key, singleToText(value), fileName);
}

QString modINI::singleToText(float value) {
    // Seven significant digits round away float noise: 0.1f, widened to 0.100000001490116, is
    // written "0.1".
    QString text = QString::number(static_cast<double>(value), 'g', 7);
    // "1e+08" is written "1E+08", as the stored files always had it.
    return text.replace(QLatin1Char('e'), QLatin1Char('E'));
}

int modINI::leadingInteger(const QString& text) {
    // Trace: " -42px" trims to "-42px", the sign sets `negative`, the digits give 42, 'p' ends the
    // loop, and the result is -42; empty or sign-only text gives 0.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    long long n = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
        n = n * 10 + (t[i].unicode() - '0');
        // Checked after every digit, so `n` never exceeds ten times INT_MAX plus 9 and cannot
        // overflow long long; "-2147483648" reaches 2147483648 and correctly returns INT_MIN.
        if (n > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -n : n);
}
