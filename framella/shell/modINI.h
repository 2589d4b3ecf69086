// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/profile/IniFormat.h"

#include <QList>
#include <QString>

#include <functional>

class ProfileStore;

/// Reads and writes single values of the program's INI file through a ProfileStore. Every call goes
/// to the file at once; nothing is cached. Lives on the GUI thread; owned by the program object.
class modINI {
public:
    struct Location {
        QString programFolder; ///< folder of the executable, no trailing separator (except "/")
        QString exeBaseName;   ///< executable name without extension, e.g. "framella"
        QString configFolder;  ///< the user's folder for the file, e.g. ~/.config/framella
    };

    /// Number of the AppError a failed write raises (a path or file access error).
    static constexpr int kWriteFailed = 75;

    /// `folderWritable` tells whether a new file can be created in a folder (tests replace it).
    modINI(ProfileStore& store, Location location, std::function<bool(const QString&)> folderWritable = {});

    /// The value exactly as stored (blanks at its ends included), or `defaultValue` when the key,
    /// its section or the file is missing.
    QString GetINIString(const QString& section, const QString& key, const QString& defaultValue,
                         const QString& fileName) const;
    int GetINIInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName) const;
    /// Stores the value; raises an AppError (kWriteFailed) naming the file and the reason when it
    /// cannot, and the file then stays as it was.
    void SetINIValue(const QString& section, const QString& key, const QString& value, const QString& fileName);
    void SetINIValue(const QString& section, const QString& key, float value, const QString& fileName);
    /// Stores every entry in one replacement of the file: all of them or, with an AppError, none.
    void SetINIValues(const QList<ProfileEntry>& entries, const QString& fileName);
    /// The file the routines use: `fileName` unchanged when given; else the program's own INI file.
    QString GetINIFileName(const QString& fileName) const;

    /// The text a single-precision number is stored as: up to seven significant digits, no blank.
    static QString singleToText(float value);
    /// The whole number formed by the text's leading decimal digits (with an optional sign), else 0.
    static int leadingInteger(const QString& text);

private:
    QString besideProgram() const;
    QString inConfigFolder() const;
    struct WriteTarget {
        QString file;
        QString startFrom; ///< the file a new `file` starts as a copy of
        QString error;     ///< why `file` cannot be written at all
    };
    /// Where to write: beside the program while its folder can be written, else the user's folder,
    /// where a new file starts as a copy of the one beside the program so that moving loses nothing.
    WriteTarget fileForWriting(const QString& fileName);

    ProfileStore& m_store;
    Location m_location;
    std::function<bool(const QString&)> m_folderWritable;
};
