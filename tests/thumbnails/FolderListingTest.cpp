// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderListing.h"

#include "ThumbNailTestSupport.h"
#include "common/AppError.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace thumbnails;

namespace {

QStringList namesOf(const FolderSnapshot& snapshot) {
    QStringList names;
    for (const FolderEntry& entry : snapshot)
        names << entry.name;
    return names;
}

FolderEntry entry(const char* name, quint64 inode, qint64 size = 10, qint64 modified = 100) {
    return FolderEntry{QString::fromUtf8(name), inode, size, modified};
}

} // namespace

TEST(FolderListing, OrdinaryVisibleMatchingFilesInNameOrderWithoutRegardToCase) {
    const PictureFolder folder({"b.JPG", "a.jpg", "A.JPG", "A.gif", "c.bmp", "x.png", "notes.txt", ".hidden.jpg",
                                "album.jpg/", "\u00c4rger.pcx", "jpg"});
    // A link to a file counts; a broken one and one to a folder do not.
    ASSERT_TRUE(QFile::link(folder.file("c.bmp"), folder.file("link.emf")));
    ASSERT_TRUE(QFile::link(folder.file("gone.bmp"), folder.file("broken.jpg")));
    ASSERT_TRUE(QFile::link(folder.file("album.jpg"), folder.file("folder.gif")));
    QFile sized(folder.file("b.JPG"));
    ASSERT_TRUE(sized.open(QIODevice::WriteOnly));
    sized.write("12345");
    sized.close();

    const FolderSnapshot listed = listFolder(folder.path(), kBrowserPattern);
    // Lower-case names decide; names that differ only in case go capitals first.
    EXPECT_EQ(namesOf(listed),
              QStringList({"A.gif", "A.JPG", "a.jpg", "b.JPG", "c.bmp", "link.emf", "\u00c4rger.pcx"}));
    EXPECT_EQ(listPictureFiles(folder.path(), kBrowserPattern), namesOf(listed));
    const auto b = std::find_if(listed.begin(), listed.end(), [](const FolderEntry& e) { return e.name == "b.JPG"; });
    ASSERT_NE(b, listed.end());
    EXPECT_EQ(b->size, 5);
    EXPECT_NE(b->inode, 0u);
    EXPECT_GT(b->modified, 0);

    // Patterns other than "*.ext" are wildcards too; an empty filter lists nothing.
    EXPECT_EQ(listPictureFiles(folder.path(), QStringLiteral("?.jpg; notes.*")),
              QStringList({"A.JPG", "a.jpg", "b.JPG", "notes.txt"}));
    EXPECT_TRUE(listFolder(folder.path(), QStringLiteral(" ; ")).empty());
}

TEST(FolderListing, AFolderThatCannotBeListedIsAPathNotFound) {
    const PictureFolder folder({"a.jpg"});
    for (const QString& path : {folder.path() + QStringLiteral("/gone"), folder.file("a.jpg"), QString()}) {
        try {
            listFolder(path, kBrowserPattern);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errors::kPathNotFound) << path.toStdString();
        }
    }
}

TEST(FolderListing, ComparingTwoListingsFindsWhatCameWentWasRenamedOrWrittenAnew) {
    struct Case {
        const char* what;
        FolderSnapshot before;
        FolderSnapshot after;
        QStringList added;
        QStringList removed;
        QStringList renamed; // "old>new"
        QStringList rewritten;
    } cases[] = {
        {"nothing changed", {entry("a", 1), entry("b", 2)}, {entry("a", 1), entry("b", 2)}, {}, {}, {}, {}},
        {"files came", {entry("b", 2)}, {entry("a", 1), entry("b", 2), entry("c", 3)}, {"a", "c"}, {}, {}, {}},
        {"a file went", {entry("a", 1), entry("b", 2)}, {entry("a", 1)}, {}, {"b"}, {}, {}},
        {"renamed", {entry("a", 1), entry("b", 2)}, {entry("b", 2), entry("c", 1)}, {}, {}, {"a>c"}, {}},
        {"written anew in place", {entry("a", 1, 10, 100)}, {entry("a", 1, 12, 200)}, {}, {}, {}, {"a"}},
        {"touched", {entry("a", 1, 10, 100)}, {entry("a", 1, 10, 101)}, {}, {}, {}, {"a"}},
        {"replaced by another file of that name", {entry("a", 1)}, {entry("a", 9)}, {}, {}, {}, {"a"}},
        {"renamed and written: not the same file any more",
         {entry("a", 1, 10, 100)},
         {entry("c", 1, 11, 150)},
         {"c"},
         {"a"},
         {},
         {}},
        {"no inode known: never a rename", {entry("a", 0)}, {entry("c", 0)}, {"c"}, {"a"}, {}, {}},
        {"two swapped their names",
         {entry("a", 1, 10, 100), entry("b", 2, 20, 200)},
         {entry("a", 2, 20, 200), entry("b", 1, 10, 100)},
         {},
         {},
         {},
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        const FolderChanges changes = diffListings(c.before, c.after);
        QStringList renamed;
        for (const auto& [oldName, now] : changes.renamed)
            renamed << oldName + ">" + now.name;
        EXPECT_EQ(namesOf(changes.added), c.added) << c.what;
        EXPECT_EQ(QStringList(changes.removed.begin(), changes.removed.end()), c.removed) << c.what;
        EXPECT_EQ(renamed, c.renamed) << c.what;
        EXPECT_EQ(namesOf(changes.rewritten), c.rewritten) << c.what;
        EXPECT_EQ(changes.isEmpty(),
                  c.added.isEmpty() && c.removed.isEmpty() && c.renamed.isEmpty() && c.rewritten.isEmpty())
            << c.what;
    }
}
