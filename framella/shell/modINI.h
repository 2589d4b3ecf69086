// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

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

    /// `folderWritable` tells whether a new file can be created in a folder (tests replace it).
    modINI(ProfileStore& store, Location location, std::function<bool(const QString&)> folderWritable = {});

    QString GetINIString(const QString& section, const QString& key, const QString& defaultValue,
                         const QString& fileName) const;
    int GetINIInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName) const;
    void SetINIValue(const QString& section, const QString& key, const QString& value, const QString& fileName);
    void SetINIValue(const QString& section, const QString& key, float value, const QString& fileName);
    /// The file the routines use: `fileName` unchanged when given; else the program's own INI file.
    QString GetINIFileName(const QString& fileName) const;

    /// The text a single-precision number is stored as: up to seven significant digits, no blank.
    static QString singleToText(float value);
    /// The whole number formed by the text's leading decimal digits (with an optional sign), else 0.
    static int leadingInteger(const QString& text);

private:
    QString besideProgram() const;
    QString inConfigFolder() const;
    /// The file to write to; may first copy the file beside the program into the user's folder so
    /// that moving there loses nothing.
    QString fileForWriting(const QString& fileName);

    ProfileStore& m_store;
    Location m_location;
    std::function<bool(const QString&)> m_folderWritable;
};
