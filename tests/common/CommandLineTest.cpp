// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLineTest, ArgumentsBecomeAbsoluteLocalPaths) {
    const struct {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"/home/u/Photos", "/home/u/Photos"},
        {"/home/u/Photos/", "/home/u/Photos"},
        {"sea.jpg", "/work/dir/sea.jpg"},
        {"../Photos/./sea.jpg", "/work/Photos/sea.jpg"},
        // What file managers hand over for %U: URLs, with their escapes undone.
        {"file:///home/u/My%20Photos/sea%23.jpg", "/home/u/My Photos/sea#.jpg"},
        {"file://localhost/home/u/a.jpg", "/home/u/a.jpg"},
        // Names that only look like something else stay names.
        {"it's a $(touch x); -y.jpg", "/work/dir/it's a $(touch x); -y.jpg"},
        {"sea%20view.jpg", "/work/dir/sea%20view.jpg"},
        {"file:", "/work/dir/file:"},
        {"http://example.invalid/a.jpg", "/work/dir/http:/example.invalid/a.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandline::localPath(QString::fromUtf8(c.argument), QStringLiteral("/work/dir")),
                  QString::fromUtf8(c.expected))
            << c.argument;
}
