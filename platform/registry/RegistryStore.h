// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace registry {

/// The predefined roots keys hang below, with their classic handle numbers.
enum class Root : quint32 {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
    CurrentConfig = 0x80000005u,
};

/// Value types, by their classic numbers.
namespace types {
inline constexpr quint32 kText = 1;
inline constexpr quint32 kExpandText = 2;
inline constexpr quint32 kBinary = 3;
inline constexpr quint32 kNumber32 = 4;
inline constexpr quint32 kNumber32BigEndian = 5;
inline constexpr quint32 kMultiText = 7;
inline constexpr quint32 kNumber64 = 11;
} // namespace types

/// A value as it is stored: its type and its bytes. Texts are UTF-8 bytes, normally ending in one NUL;
/// a 32-bit number is four bytes, least significant first.
struct RegistryValue {
    quint32 type = 0;
    QByteArray data;

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

/// Read-only registry look-ups. Key paths are separated by backslashes; key and value names compare
/// without regard to case; "" names a key's default value. GUI thread.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    /// Whether the key exists (opening it for reading would succeed).
    virtual bool keyExists(Root root, const QString& keyPath) const = 0;
    /// The value `valueName` of the key, or nothing when the key or the value is missing.
    virtual std::optional<RegistryValue> value(Root root, const QString& keyPath, const QString& valueName) const = 0;
};

/// The key and value of the one look-up answered from the machine itself: the path of the desktop's
/// system-information program.
inline const QString kSystemInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
inline const QString kSystemInfoValue = QStringLiteral("PATH");

/// The system-information programs looked for on the search path, in order of preference.
QStringList systemInfoProgramNames();

/// The real store: registry-export files ("REGEDIT4" or "Windows Registry Editor Version 5.00"),
/// read afresh at every look-up, the first file that holds a value answering. A file that is
/// missing, too large or damaged answers nothing. When no file holds the system-information path,
/// it is the first of systemInfoProgramNames() found in `searchPath` (folders separated by ':').
class FileRegistry final : public RegistryStore {
public:
    FileRegistry(QStringList files, QString searchPath);
    /// The user's file, then the system-wide ones, and the process's PATH.
    FileRegistry();

    /// Where the files are looked for, in order: the user's configuration folder, then the
    /// system-wide ones ("<config folder>/framella/registry.reg").
    static QStringList defaultFiles();

    bool keyExists(Root root, const QString& keyPath) const override;
    std::optional<RegistryValue> value(Root root, const QString& keyPath, const QString& valueName) const override;

private:
    std::optional<RegistryValue> machineValue(Root root, const QString& keyPath, const QString& valueName) const;

    QStringList m_files;
    QString m_searchPath;
};

} // namespace registry
