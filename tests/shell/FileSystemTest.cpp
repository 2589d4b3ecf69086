// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/modFileSystem.h"

#include <gtest/gtest.h>

using namespace modFileSystem;

namespace {

// Written with '\'; each case runs once with '\' and once with '/' swapped in.
struct PathCase {
    const char* path;
    // Expected GetFileNamePart result. It is empty when the path ends in the separator or is
    // empty.
    const char* fileName;
    // Expected GetFolderPart result. It keeps the trailing separator, and is empty when the path
    // holds no separator.
    const char* folder;
};

const PathCase kPaths[] = {
    {"C:\\pics\\a.jpg", "a.jpg", "C:\\pics\\"},
    {"C:\\pics\\", "", "C:\\pics\\"},
    {"a.jpg", "a.jpg", ""},
    {"", "", ""},
    {"\\", "", "\\"},
    {"\\\\server\\share\\x.gif", "x.gif", "\\\\server\\share\\"},
};

// One SetTrailingBackslash case. add asks for a trailing separator to be ensured, and false asks
// for one to be removed.
struct TrailCase {
    const char* path;
    bool add;
    const char* expected;
};

// An empty path always yields the default folder "P:\prog" with a separator, whatever add says.
// Removing drops only one of two trailing separators. A lone root separator is kept.
const TrailCase kTrails[] = {
    {"C:\\", false, "C:"},
    {"C:", true, "C:\\"},
    {"C:\\pics\\\\", false, "C:\\pics\\"},
    {"C:\\pics", false, "C:\\pics"},
    {"C:\\pics\\", true, "C:\\pics\\"},
    {"", false, "P:\\prog\\"},
    {"", true, "P:\\prog\\"},
    {"\\", false, "\\"},
};

// Leaves the text as written for '\' and turns every '\' into '/' for '/', so one table serves
// both separators.
QString with(const char* text, QChar sep) {
    QString s = QString::fromLatin1(text);
    if (sep == QLatin1Char('/'))
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

} // namespace

TEST(PathHelpers, FileAndFolderParts) {
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char('/')}) {
        for (const auto& c : kPaths) {
            EXPECT_EQ(GetFileNamePart(with(c.path, sep), sep), with(c.fileName, sep))
                << c.path << " " << char(sep.unicode());
            EXPECT_EQ(GetFolderPart(with(c.path, sep), sep), with(c.folder, sep))
                << c.path << " " << char(sep.unicode());
        }
    }
}

TEST(PathHelpers, OtherSeparatorIsAnOrdinaryCharacter) {
    // With '\' as the separator, the '/' characters split nothing, so the whole text is the file
    // name and the folder is empty.
    EXPECT_EQ(GetFileNamePart("C:/pics/a.jpg", QLatin1Char('\\')), "C:/pics/a.jpg");
    EXPECT_EQ(GetFolderPart("C:/pics/a.jpg", QLatin1Char('\\')), "");
}

TEST(PathHelpers, TrailingSeparator) {
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char('/')}) {
        for (const auto& c : kTrails)
            EXPECT_EQ(SetTrailingBackslash(with(c.path, sep), c.add, with("P:\\prog", sep), sep), with(c.expected, sep))
                << c.path << " " << c.add;
    }
    // Unix forms: "/" stays as it is when the separator is removed, and an empty path with the
    // default "/" gives "/", not "//".
    EXPECT_EQ(SetTrailingBackslash("/", false, "/usr/bin", QLatin1Char('/')), "/") << "the root folder stays";
    EXPECT_EQ(SetTrailingBackslash("", true, "/", QLatin1Char('/')), "/") << "a program at the root";
}
