// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

/// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

/// Small JPEG files for the viewer's tests, written into a folder the test owns.
namespace fixtures {

/// A baseline JPEG of one colour, without EXIF.
QString writePlainJpeg(const QString& path, QSize size = {40, 30}, QColor colour = Qt::red);
/// Runs `exiv2 -M<command> ... mo <path>`; false when exiv2 failed.
bool exiv2Modify(const QString& path, const QStringList& commands);
/// A JPEG with an item of every EXIF type (see kEveryTypeCommands) and the lines they list as.
QString writeEveryTypeJpeg(const QString& path);
extern const QStringList kEveryTypeCommands;
extern const QStringList kEveryTypeLines;
/// A JPEG with the tags a camera writes, set with exiftool.
QString writeCameraJpeg(const QString& path);
/// Standard output of a tool, or a null string when it could not run or failed.
QString runTool(const QString& program, const QStringList& arguments);

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

} // namespace fixtures
