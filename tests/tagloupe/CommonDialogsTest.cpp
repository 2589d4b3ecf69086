// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "common/Colour.h"
#include "tagloupe/cCommonDialogs.h"
#include "tests/support/FakeDialogService.h"
#include "tests/tagloupe/ExifFixtures.h"

#include <QPageLayout>
#include <QPrinter>

#include <gtest/gtest.h>

using dialogs::FakeDialogService;

namespace {

const QChar nul(0);
// The viewer's filter written with bars: two pairs, each a description followed by a pattern.
const QString kViewerFilter = QStringLiteral("JPEG Files (*.jpg)|*.JPG|All Files (*.*)|*.*");

// Joins the parts with NULs, so {"A", "", ""} gives A followed by two NULs, the ending
// ConvertFilter produces.
QString joined(std::initializer_list<const char*> parts) {
    QStringList list;
    for (const char* part : parts)
        list << QString::fromLatin1(part);
    return list.join(nul);
}

// Each bar or colon becomes a NUL and two NULs are added, so even an empty filter converts to
// exactly two NULs.
TEST(CommonDialogsFilterTest, BarsAndColonsBecomeNulsAndTwoNulsEndTheList) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {kViewerFilter, joined({"JPEG Files (*.jpg)", "*.JPG", "All Files (*.*)", "*.*", "", ""})},
        {QStringLiteral("Text:*.txt"), joined({"Text", "*.txt", "", ""})},
        {QString(), QString(2, nul)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cCommonDialogs::ConvertFilter(c.in), c.out) << c.in.toStdString();
}

// Pairs count from 1. Index 2 of the viewer filter is its second pair, while 0 and 4 fall outside
// its two pairs and give an empty string.
TEST(CommonDialogsFilterTest, FilterPartAtPicksThePairOrNothing) {
    const QString converted = cCommonDialogs::ConvertFilter(kViewerFilter);
    EXPECT_EQ(cCommonDialogs::FilterPartAt(converted, 1), joined({"JPEG Files (*.jpg)", "*.JPG"}));
    EXPECT_EQ(cCommonDialogs::FilterPartAt(converted, 2), joined({"All Files (*.*)", "*.*"}));
    EXPECT_EQ(cCommonDialogs::FilterPartAt(converted, 4), QString());
    EXPECT_EQ(cCommonDialogs::FilterPartAt(converted, 0), QString());
    EXPECT_EQ(cCommonDialogs::FilterPartAt(QString(), 1), QString());
    // Without a closing NUL the pair runs to the end of the text.
    EXPECT_EQ(cCommonDialogs::FilterPartAt(joined({"A", "*.a"}), 1), joined({"A", "*.a"}));
}

// The dialog reports filter 2 although the request asked for 1. The output filter therefore
// becomes that second pair, and FilterIndex follows the dialog.
TEST(CommonDialogsOpenTest, ConfirmingReturnsThePathAndTheFilterInUse) {
    FakeDialogService service;
    service.confirmFile(QStringLiteral("/photos/holiday.JPG"), 2);
    cCommonDialogs dialogs(service);
    OpenFileArgs args;
    args.Filter = kViewerFilter;
    args.DefaultExt = QStringLiteral("JPG");
    args.flags = 0x20 | 0x40 | 0x8; // hook and template bits are dropped, others pass
    ASSERT_TRUE(dialogs.GetOpenFileName(args));

    ASSERT_EQ(service.fileRequests.size(), 1);
    const dialogs::FileDialogRequest& request = service.fileRequests[0];
    // Of the bits given, only 0x8 reaches the request. 0x1000 is the bit FileMustExist sets in the
    // next test, so that option starts on.
    EXPECT_EQ(request.flags, 0x1000 | 0x8);
    EXPECT_EQ(request.filter, cCommonDialogs::ConvertFilter(kViewerFilter));
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.defaultExt, QStringLiteral("JPG"));
    // The path buffer holds 260 characters; longer paths fail further down.
    EXPECT_EQ(request.maxFile, 260);
    EXPECT_FALSE(request.save);

    EXPECT_EQ(dialogs.APIReturn(), 1);
    EXPECT_EQ(args.Filename, QStringLiteral("/photos/holiday.JPG"));
    EXPECT_EQ(args.FileTitle, QStringLiteral("holiday.JPG"));
    EXPECT_EQ(args.FilterIndex, 2);
    EXPECT_EQ(args.Filter, joined({"All Files (*.*)", "*.*"}));
    // The flags written back match those sent in the request.
    EXPECT_EQ(args.flags, 0x1000 | 0x8);
    EXPECT_FALSE(args.ReadOnly);
}

// FileMustExist gives 0x1000, and MultiSelect, ReadOnly and HideReadOnly together give 0x200, 0x1
// and 0x4. With every option off, no bit is set.
TEST(CommonDialogsOpenTest, RequestFlagsFollowTheOptions) {
    FakeDialogService service;
    cCommonDialogs dialogs(service);
    const struct {
        bool mustExist, multi, readOnly, hideReadOnly;
        int flags;
    } cases[] = {
        {false, false, false, false, 0},
        {true, false, false, false, 0x1000},
        {false, true, true, true, 0x200 | 0x1 | 0x4},
    };
    for (const auto& c : cases) {
        OpenFileArgs args;
        args.FileMustExist = c.mustExist;
        args.MultiSelect = c.multi;
        args.ReadOnly = c.readOnly;
        args.HideReadOnly = c.hideReadOnly;
        // One dialogs object serves every case, so the last request is the one this case made.
        dialogs.GetOpenFileName(args);
        EXPECT_EQ(service.fileRequests.last().flags, c.flags);
    }
}

// A failure clears the outputs whatever they held before, so a caller never sees a stale name.
TEST(CommonDialogsOpenTest, CancelAndFailureClearTheOutputs) {
    FakeDialogService service;
    cCommonDialogs dialogs(service);
    auto filled = [] {
        OpenFileArgs args;
        args.Filename = QStringLiteral("old.jpg");
        args.FileTitle = QStringLiteral("old");
        args.Filter = kViewerFilter;
        args.flags = 0x8;
        return args;
    };
    auto expectCleared = [](const OpenFileArgs& args) {
        EXPECT_TRUE(args.Filename.isEmpty());
        EXPECT_TRUE(args.FileTitle.isEmpty());
        EXPECT_TRUE(args.Filter.isEmpty());
        // A failed open leaves FilterIndex at -1, unlike a save, which clears it to 0.
        EXPECT_EQ(args.FilterIndex, -1);
        EXPECT_EQ(args.flags, 0);
    };

    service.cancelFile();
    OpenFileArgs cancelled = filled();
    EXPECT_FALSE(dialogs.GetOpenFileName(cancelled));
    expectCleared(cancelled);
    // A cancel makes the API result 0.
    EXPECT_EQ(dialogs.APIReturn(), 0);

    // A path longer than the 260-character buffer fails like a cancel.
    service.confirmFile(QStringLiteral("/") + QString(300, QLatin1Char('a')) + QStringLiteral(".jpg"));
    OpenFileArgs tooLong = filled();
    EXPECT_FALSE(dialogs.GetOpenFileName(tooLong));
    expectCleared(tooLong);
    EXPECT_EQ(dialogs.APIReturn(), 0);
    // A path that does not fit fetches no extended error.
    EXPECT_EQ(dialogs.ExtendedError(), 0);

    // Any other result fetches the extended error.
    service.fileAnswer = [](const dialogs::FileDialogRequest&) {
        // The dialog's result is -1 and its extended error 0x3002; the test expects 0x3002 back
        // from ExtendedError.
        return dialogs::FileDialogOutcome{-1, 0x3002, {}, {}, 0, 0};
    };
    OpenFileArgs failed = filled();
    EXPECT_FALSE(dialogs.GetOpenFileName(failed));
    expectCleared(failed);
    EXPECT_EQ(dialogs.ExtendedError(), 0x3002);

    // Save clears its filter index to 0.
    service.cancelFile();
    SaveFileArgs save;
    save.FilterIndex = 3;
    EXPECT_FALSE(dialogs.GetSaveFileName(save));
    EXPECT_EQ(save.FilterIndex, 0);
    // The cancel before this save also resets the 0x3002 left by the failed open.
    EXPECT_EQ(dialogs.ExtendedError(), 0);
}

TEST(CommonDialogsOpenTest, ReturnedReadOnlyFlagSetsReadOnly) {
    FakeDialogService service;
    service.fileAnswer = [](const dialogs::FileDialogRequest&) {
        // Result 1, a path and title, returned flags 0x1 and filter index 1; the 0x1 bit is what
        // turns ReadOnly on.
        return dialogs::FileDialogOutcome{1, 0, QStringLiteral("/a/b.jpg"), QStringLiteral("b.jpg"), 0x1, 1};
    };
    cCommonDialogs dialogs(service);
    OpenFileArgs args;
    ASSERT_TRUE(dialogs.GetOpenFileName(args));
    EXPECT_TRUE(args.ReadOnly);
}

TEST(CommonDialogsOpenTest, AnInitialNameLongerThanTheBufferIsRefused) {
    FakeDialogService service;
    cCommonDialogs dialogs(service);
    OpenFileArgs args;
    // 261 characters exceed the 260-character buffer, so the call throws before any dialog is
    // requested.
    args.Filename = QString(261, QLatin1Char('x'));
    EXPECT_THROW(dialogs.GetOpenFileName(args), AppError);
    EXPECT_TRUE(service.fileRequests.isEmpty());
}

TEST(CommonDialogsSaveTest, SaveAlwaysHidesReadOnlyAndAsksBeforeOverwriting) {
    FakeDialogService service;
    service.confirmFile(QStringLiteral("/out/new.txt"), 1);
    cCommonDialogs dialogs(service);
    SaveFileArgs args;
    args.flags = 0x60 | 0x800;
    ASSERT_TRUE(dialogs.GetSaveFileName(args));
    EXPECT_TRUE(service.fileRequests[0].save);
    // Bits 0x20 and 0x40 are dropped as they are for open, and 0x800 passes. Save always adds 0x4,
    // and adds 0x2 while OverWritePrompt holds.
    EXPECT_EQ(service.fileRequests[0].flags, 0x2 | 0x4 | 0x800);
    EXPECT_EQ(args.Filename, QStringLiteral("/out/new.txt"));
    // The output filter is the pair at the returned index 1, with the leading space of its pattern
    // kept.
    EXPECT_EQ(args.Filter, joined({"All (*.*)", " *.*"}));

    // With the prompt off and no bits given, only the always-set 0x4 remains.
    args.OverWritePrompt = false;
    args.flags = 0;
    dialogs.GetSaveFileName(args);
    EXPECT_EQ(service.fileRequests[1].flags, 0x4);
}

TEST(CommonDialogsColourTest, CustomColoursStartFromTheSystemColoursAndStayInRange) {
    FakeDialogService service;
    cCommonDialogs dialogs(service);
    // Custom colours start from the system colours 0 to 15, round-tripped through QColor.
    EXPECT_EQ(dialogs.CustomColor(15),
              static_cast<int>(colours::fromQColor(colours::toQColor(colours::systemColour(15)))));
    // 16 and -1 lie just outside the 16 slots: they read as -1, and writes to them are ignored.
    for (short outside : {short(16), short(-1)}) {
        EXPECT_EQ(dialogs.CustomColor(outside), -1);
        dialogs.SetCustomColor(outside, 0x123456);
        EXPECT_EQ(dialogs.CustomColor(outside), -1);
    }
    dialogs.SetCustomColor(3, 0x123456);
    EXPECT_EQ(dialogs.CustomColor(3), 0x123456);

    ChooseColorArgs args;
    args.Color = 0x0000FF;
    args.AnyColor = false;
    args.FullOpen = true;
    args.flags = 0x30 | 0x8;
    service.colorAnswer.accepted = false;
    EXPECT_FALSE(dialogs.ChooseColor(args));
    // A cancel sets Color to -1.
    EXPECT_EQ(args.Color, -1);
    ASSERT_EQ(service.colorRequests.size(), 1);
    // Of the given bits, 0x8 passes and 0x30 does not. 0x1, 0x80 and 0x2 are added by the call.
    EXPECT_EQ(service.colorRequests[0].flags, 0x1 | 0x80 | 0x2 | 0x8);
    // Custom colour 3, set earlier, travels in the request.
    EXPECT_EQ(service.colorRequests[0].customColors[3], 0x123456u);

    // An accepted answer copies back both the chosen colour and the custom colours.
    service.colorAnswer = {true, 0x00FF00, {}};
    service.colorAnswer.customColors[0] = 0xABCDEF;
    args.Color = 0;
    EXPECT_TRUE(dialogs.ChooseColor(args));
    EXPECT_EQ(args.Color, 0x00FF00);
    EXPECT_EQ(dialogs.CustomColor(0), 0xABCDEF);
}

TEST(CommonDialogsFontTest, FontRequestFlagsAndResultsWrittenBack) {
    FakeDialogService service;
    service.fontAnswer.accepted = true;
    service.fontAnswer.font.name = QStringLiteral("Liberation Serif");
    service.fontAnswer.font.italic = true;
    // Weight 700 reads back as bold, and 125 tenths reads back as 12.5 points.
    service.fontAnswer.weight = 700;
    service.fontAnswer.pointSizeTenths = 125;
    service.fontAnswer.color = 0x0000FF;
    service.fontAnswer.flags = 0x141;
    cCommonDialogs dialogs(service);
    FontValue font;
    ChooseFontArgs args;
    args.CurFont = &font;
    args.Color = 0x0000FF;
    args.MinSize = 6;
    args.flags = 0x258;
    ASSERT_TRUE(dialogs.ChooseFont(args));
    // Of 0x258, which is 0x200 + 0x40 + 0x10 + 0x8, only 0x40 reaches the request. 0x1, 0x100 and
    // 0x2000 are added by the call.
    EXPECT_EQ(service.fontRequests[0].flags, 0x1 | 0x100 | 0x2000 | 0x40);
    EXPECT_EQ(font.name, QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(font.bold);
    EXPECT_TRUE(font.italic);
    EXPECT_DOUBLE_EQ(font.size, 12.5);
    // The flags the dialog returned replace the flags given.
    EXPECT_EQ(args.flags, 0x141);

    // A cancel leaves the font passed in untouched.
    service.fontAnswer.accepted = false;
    FontValue unchanged;
    args.CurFont = &unchanged;
    EXPECT_FALSE(dialogs.ChooseFont(args));
    EXPECT_EQ(unchanged, FontValue());
}

TEST(CommonDialogsPrintTest, PrintResultsReachThePrinterObject) {
    FakeDialogService service;
    // The answer asks for pages 2 to 5, collated. A pages range reads back as PrintRange 1.
    service.printAnswer = {true, dialogs::PrintRange::Pages, 2, 5, 1, true, false};
    cCommonDialogs dialogs(service);
    QPrinter target;
    PrintDlgArgs args;
    args.Printer = &target;
    args.Copies = 1;
    ASSERT_TRUE(dialogs.PrintDlg(args));
    ASSERT_EQ(service.printRequests.size(), 1);
    // The page limit sent is 65535.
    EXPECT_EQ(service.printRequests[0].maxPage, 65535);
    // An accepted dialog hands back a printer in hdc, and its orientation is copied to the
    // caller's printer.
    EXPECT_NE(args.hdc, nullptr);
    EXPECT_EQ(args.PrintRange, 1);
    EXPECT_EQ(args.FromPage, 2);
    EXPECT_EQ(args.ToPage, 5);
    EXPECT_TRUE(args.Collate);
    EXPECT_EQ(target.pageLayout().orientation(), args.hdc->pageLayout().orientation());

    // A cancel returns no printer and an API result of 0.
    service.printAnswer.accepted = false;
    PrintDlgArgs cancelled;
    EXPECT_FALSE(dialogs.PrintDlg(cancelled));
    EXPECT_EQ(cancelled.hdc, nullptr);
    EXPECT_EQ(dialogs.APIReturn(), 0);
}

TEST(CommonDialogsPrintTest, PageSetupMarginsInInchesOrMillimetres) {
    FakeDialogService service;
    service.pageSetupAnswer = {true, {25.4, 12.7, 25.4, 63.5}};
    cCommonDialogs dialogs(service);
    PageSetupArgs2 inches;
    inches.LeftMargin = 1.0f;
    inches.TopMargin = 0.75f;
    ASSERT_TRUE(dialogs.PageSetupDlg2(inches));
    // The request converts inches to millimetres: 1 × 25.4 = 25.4 and 0.75 × 25.4 = 19.05. The
    // answer is converted back: 12.7 mm is 0.5 inch and 63.5 mm is 2.5 inches.
    EXPECT_DOUBLE_EQ(service.pageSetupRequests[0].margins.left, 25.4);
    EXPECT_DOUBLE_EQ(service.pageSetupRequests[0].margins.top, 19.05);
    EXPECT_FLOAT_EQ(inches.TopMargin, 0.5f);
    EXPECT_FLOAT_EQ(inches.BottomMargin, 2.5f);

    PageSetupArgs whole; // whole numbers, halves to even: 0.5 -> 0, 2.5 -> 2
    ASSERT_TRUE(dialogs.PageSetupDlg(whole));
    EXPECT_EQ(whole.LeftMargin, 1);
    EXPECT_EQ(whole.TopMargin, 0);
    EXPECT_EQ(whole.BottomMargin, 2);

    // A failed open first leaves an API result of -1 and extended error 0x3002, so that a
    // successful page setup is seen to reset both.
    service.fileAnswer = [](const dialogs::FileDialogRequest&) {
        return dialogs::FileDialogOutcome{-1, 0x3002, {}, {}, 0, 0};
    };
    OpenFileArgs failed;
    dialogs.GetOpenFileName(failed);
    ASSERT_EQ(dialogs.APIReturn(), -1);
    PageSetupArgs2 millimetres;
    // Units 1 keeps millimetres, so 25.4 comes back unconverted.
    millimetres.Units = 1;
    ASSERT_TRUE(dialogs.PageSetupDlg2(millimetres));
    EXPECT_FLOAT_EQ(millimetres.LeftMargin, 25.4f);
    EXPECT_EQ(dialogs.APIReturn(), 0);
    EXPECT_EQ(dialogs.ExtendedError(), 0);
}

TEST(CommonDialogsTitleTest, FileTitleIsTheNameWithoutFolder) {
    FakeDialogService service;
    cCommonDialogs dialogs(service);
    EXPECT_EQ(dialogs.GetFileTitle(QStringLiteral("/photos/holiday.jpg")), QStringLiteral("holiday.jpg"));
    EXPECT_EQ(dialogs.GetFileTitle(QString()), QString());
    // The title is the part after the last slash. A name too long for the buffer gives an empty
    // title rather than a cut one.
    EXPECT_EQ(dialogs.GetFileTitle(QStringLiteral("/a/") + QString(300, QLatin1Char('b'))), QString());
}

} // namespace
