// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

/// A reporter that answers Yes and remembers how often it was asked.
class CountingReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override {
        ++asked;
        return true;
    }
    int asked = 0;
};

/// A temporary folder holding empty files (and folders, for names ending in "/").
class PictureFolder {
public:
    explicit PictureFolder(const QStringList& names) {
        for (const QString& name : names) {
            if (name.endsWith(QLatin1Char('/'))) {
                QDir(m_dir.path()).mkpath(name);
                continue;
            }
            QFile file(m_dir.filePath(name));
            file.open(QIODevice::WriteOnly);
        }
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

inline const QString kBrowserPattern = QStringLiteral("*.BMP;*.EMF;*.JPG;*.GIF;*.PCX");
