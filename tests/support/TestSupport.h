// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/// Folder of the checked-in test files (tests/data).
QString testDataPath(const QString& relative = {});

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
