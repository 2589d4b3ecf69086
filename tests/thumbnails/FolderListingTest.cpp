// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderListing.h"

#include "ThumbNailTestSupport.h"
#include "common/AppError.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace thumbnails;

namespace {

// The names are collected in the snapshot's own order, so comparing them checks order as well as
// content.
QStringList namesOf(const FolderSnapshot& snapshot) {
    QStringList names;
    for (const FolderEntry& entry : snapshot)
        names << entry.name;
    return names;
}

// Entries built here carry a chosen inode, and 0 stands for an inode that is not known.
FolderEntry entry(const char* name, quint64 inode) {
    return FolderEntry{QString::fromUtf8(name), inode};
}

} // namespace

// The expected list leaves out the text file, the PNG, the hidden file, the folder, the name with
// no dot, the broken link and the link to a folder. "A.JPG" comes before "a.jpg" because they
// differ only in case, and the name starting with Ä comes after every ASCII name.
TEST(FolderListing, OrdinaryVisibleMatchingFilesInNameOrderWithoutRegardToCase) {
    const PictureFolder folder({"b.JPG", "a.jpg", "A.JPG", "A.gif", "c.bmp", "x.png", "notes.txt", ".hidden.jpg",
                                "album.jpg/", "\u00c4rger.pcx", "jpg"});
    // A link to a file counts; a broken one and one to a folder do not.
    ASSERT_TRUE(QFile::link(folder.file("c.bmp"), folder.file("link.emf")));
    ASSERT_TRUE(QFile::link(folder.file("gone.bmp"), folder.file("broken.jpg")));
    ASSERT_TRUE(QFile::link(folder.file("album.jpg"), folder.file("folder.gif")));

    const FolderSnapshot listed = listFolder(folder.path(), kBrowserPattern);
    // Lower-case names decide; names that differ only in case go capitals first.
    EXPECT_EQ(namesOf(listed),
              QStringList({"A.gif", "A.JPG", "a.jpg", "b.JPG", "c.bmp", "link.emf", "\u00c4rger.pcx"}));
    EXPECT_EQ(listPictureFiles(folder.path(), kBrowserPattern), namesOf(listed));
    // Sorting the unordered listing with nameLess reproduces the default listing, entry for entry
    // and inode for inode.
    FolderSnapshot found = listFolder(folder.path(), kBrowserPattern, ListOrder::AsFound);
    std::sort(found.begin(), found.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return nameLess(a.name, b.name); });
    EXPECT_EQ(found, listed);
    // Each with its inode; the link with its file's.
    const auto inodeOf = [&listed](const QString& name) {
        const auto e = std::find_if(listed.begin(), listed.end(), [&](const FolderEntry& x) { return x.name == name; });
        return e == listed.end() ? quint64{0} : e->inode;
    };
    EXPECT_NE(inodeOf("b.JPG"), 0u);
    EXPECT_NE(inodeOf("b.JPG"), inodeOf("c.bmp"));
    // The link's inode is that of the file it points to.
    EXPECT_EQ(inodeOf("link.emf"), inodeOf("c.bmp"));

    // Patterns other than "*.ext" are wildcards too; an empty filter lists nothing.
    EXPECT_EQ(listPictureFiles(folder.path(), QStringLiteral("?.jpg; notes.*")),
              QStringList({"A.JPG", "a.jpg", "b.JPG", "notes.txt"}));
    EXPECT_TRUE(listFolder(folder.path(), QStringLiteral(" ; ")).empty());
}

// Of the 300 links, i % 3 == 0 points at the file, 1 is broken and 2 points at the folder, so 100
// links remain. Padding the numbers to three digits makes name order match number order, and
// "target.jpg" sorts after every "p" name, so it comes last.
TEST(FolderListing, ManyEntriesWithoutATypeAreLookedAtOnSeveralThreadsEachRightly) {
    // Links have no type in a listing and are looked at one by one, by up to 16 threads at once:
    // every answer must land on its own entry.
    const PictureFolder folder({"target.jpg", "album/"});
    QStringList files;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        const char* kind = i % 3 == 0 ? "target.jpg" : i % 3 == 1 ? "gone.jpg" : "album";
        ASSERT_TRUE(QFile::link(folder.file(QString::fromLatin1(kind)), folder.file(name)));
        if (i % 3 == 0)
            files << name;
    }
    files << QStringLiteral("target.jpg");
    const FolderSnapshot listed = listFolder(folder.path(), kBrowserPattern);
    EXPECT_EQ(namesOf(listed), files) << "links to the file only, in name order";
    // Every kept link shares the inode of target.jpg, the last entry.
    for (const FolderEntry& e : listed)
        EXPECT_EQ(e.inode, listed.back().inode) << e.name.toStdString();
}

TEST(FolderListing, PlainLetterNamesSortAsNamesOfAnyLetters) {
    // Names of plain ASCII letters take a quicker road (their first eight letters compared as one
    // number): it must give nameLess's order, also where names share those eight letters or differ
    // in case only, and for signs between the capitals and the small letters.
    const QStringList names = {"IMG_0010.JPG",
                               "img_0010.jpg",
                               "IMG_001.jpg",
                               "img_00100.JPG",
                               "Img_0010a.jpg",
                               "a.jpg",
                               "B.jpg",
                               "b.jpg",
                               "_x.jpg",
                               "Z.jpg",
                               "photo-2026-12-17_a.jpg",
                               "photo-2026-12-17_B.jpg",
                               "PHOTO-2026-12-17_b.jpg",
                               "~tilde.jpg",
                               "[x].jpg",
                               "p.jpg",
                               "P.JPG",
                               "photo-2026-12-17.jpg",
                               "photo-2026-12-1.jpg"};
    const PictureFolder folder(names);
    FolderSnapshot found = listFolder(folder.path(), kBrowserPattern, ListOrder::AsFound);
    ASSERT_EQ(found.size(), static_cast<std::size_t>(names.size()));
    std::sort(found.begin(), found.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return nameLess(a.name, b.name); });
    // The default listing must match nameLess applied to the unordered listing. listFolderPaths
    // must give the same order, with each name joined to the folder and the same inode.
    EXPECT_EQ(namesOf(listFolder(folder.path(), kBrowserPattern)), namesOf(found));
    // The whole paths, in the same order, each with its inode.
    const FolderSnapshot paths = listFolderPaths(folder.path(), kBrowserPattern);
    ASSERT_EQ(paths.size(), found.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i].name, joinPath(folder.path(), found[i].name));
        EXPECT_EQ(paths[i].inode, found[i].inode);
    }
}

// A missing folder, a plain file and an empty path all throw AppError with kPathNotFound.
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

// Matching is by name first, and then inodes pair up what remains. A name kept with a new inode
// counts as rewritten, and an inode kept under a new name counts as renamed. Inode 0 never pairs,
// which is why "a" to "c" with inode 0 counts as one removal and one addition. Swapped inodes on
// kept names give two rewrites, not two renames.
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
        {"saved through a new file renamed over it", {entry("a", 1)}, {entry("a", 9)}, {}, {}, {}, {"a"}},
        {"no inode known: never a rename", {entry("a", 0)}, {entry("c", 0)}, {"c"}, {"a"}, {}, {}},
        {"two swapped their names",
         {entry("a", 1), entry("b", 2)},
         {entry("a", 2), entry("b", 1)},
         {},
         {},
         {},
         {"a", "b"}},
        {"renamed, and another came under the old name",
         {entry("a", 1)},
         {entry("a", 5), entry("c", 1)},
         {"a"},
         {},
         {"a>c"},
         {}},
    };
    for (const Case& c : cases) {
        const FolderChanges changes = diffListings(c.before, c.after);
        QStringList renamed;
        // Each rename pairs the old name with the new entry and is written as "old>new" for
        // comparison.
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

// Entries in before are compared by the last part of their path. "/p/a" and "a" keep inode 1 and
// are unchanged. "b" goes from inode 2 to 3 and is rewritten. Inode 4 moves from "/p/d" to "e" and
// is a rename. "c" is new, and nothing is removed.
TEST(FolderListing, AShownFolderIsComparedByNameAndItsSnapshotSharesItsPaths) {
    // The shown folder's snapshot holds paths; a new listing holds names, in the folder's own order.
    const FolderSnapshot before{entry("/p/a", 1), entry("/p/b", 2), entry("/p/d", 4)};
    FolderSnapshot after{entry("e", 4), entry("b", 3), entry("a", 1), entry("c", 5)};
    const FolderChanges changes = diffListings(before, after);
    EXPECT_EQ(namesOf(changes.added), QStringList({"c"}));
    EXPECT_EQ(namesOf(changes.rewritten), QStringList({"b"}));
    ASSERT_EQ(changes.renamed.size(), 1u);
    EXPECT_EQ(changes.renamed[0].first, "/p/d");
    EXPECT_EQ(changes.renamed[0].second.name, "e");
    EXPECT_TRUE(changes.removed.empty());

    // shareNames turns each name in after into a path under "/p". Where before already holds that
    // path, the new name shares its string data, even for "b", which was rewritten.
    shareNames(before, after, QStringLiteral("/p"));
    EXPECT_EQ(namesOf(after), QStringList({"/p/e", "/p/b", "/p/a", "/p/c"}));
    EXPECT_TRUE(after[2].name.isSharedWith(before[0].name));
    EXPECT_TRUE(after[1].name.isSharedWith(before[1].name)) << "the path, whatever the file";
}
