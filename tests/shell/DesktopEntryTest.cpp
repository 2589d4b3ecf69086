// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/frmBrowser.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>

#include <gtest/gtest.h>

namespace {

// Builds the path as FRAMELLA_TEST_DATA, then ../../data/, then the entry name, and returns the
// ';'-separated values of the first line starting with "MimeType=". mid(9) skips exactly those
// nine characters. A file that cannot be opened, or that has no such line, gives an empty list,
// which the tests reject with ASSERT_FALSE.
QStringList listedTypes(const QString& entry) {
    QFile file(QDir(qEnvironmentVariable("FRAMELLA_TEST_DATA")).filePath(QStringLiteral("../../data/") + entry));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return {};
}

} // namespace

// Every extension the browser's folder pattern lists must map to a MIME type that the desktop
// entry names, and the entry must also name inode/directory so folders can be opened.
TEST(DesktopEntryTest, FramellaOffersToOpenEveryTypeItsFolderPatternShows) {
    const QStringList types = listedTypes(QStringLiteral("io.github.zarvo.framella.desktop"));
    ASSERT_FALSE(types.isEmpty());
    EXPECT_TRUE(types.contains(QStringLiteral("inode/directory")));
    const QMimeDatabase mime;
    const QStringList patterns = frmBrowser::kPattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_FALSE(patterns.isEmpty());
    for (const QString& pattern : patterns) {
        // The desktop names a type by its lower-case extension.
        const QString example = QStringLiteral("example") + pattern.mid(1).toLower();
        const QMimeType type = mime.mimeTypeForFile(example, QMimeDatabase::MatchExtension);
        // isDefault() is true for application/octet-stream, the type Qt returns when no extension
        // matches, so an unknown extension fails here rather than passing as a generic type.
        ASSERT_TRUE(type.isValid() && !type.isDefault()) << example.toStdString();
        EXPECT_TRUE(types.contains(type.name())) << pattern.toStdString() << " is " << type.name().toStdString();
    }
}

// mimeTypeForName returns an invalid type for a name the database does not know, so a misspelled
// MimeType value fails here.
TEST(DesktopEntryTest, EveryListedTypeIsOneTheDesktopKnows) {
    const QMimeDatabase mime;
    for (const char* entry : {"io.github.zarvo.framella.desktop", "io.github.zarvo.tagloupe.desktop",
                              "io.github.zarvo.framella.thumbnailer"}) {
        const QStringList types = listedTypes(QString::fromLatin1(entry));
        ASSERT_FALSE(types.isEmpty()) << entry;
        for (const QString& name : types) {
            const QMimeType type = mime.mimeTypeForName(name);
            EXPECT_TRUE(type.isValid()) << entry << ": " << name.toStdString();
        }
    }
}
