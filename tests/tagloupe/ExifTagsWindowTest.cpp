// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/ExifListing.h"
#include "tagloupe/ExifTagsLayout.h"
#include "tagloupe/cPaneSplitter.h"
#include "tagloupe/frmExifTags.h"
#include "tagloupe/metadata/PictureMetadata.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/FakeScreenService.h"
#include "tests/support/TestSupport.h"
#include "tests/tagloupe/ExifFixtures.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using dialogs::MessageIcon;

namespace {

// Counts start-up and shut-down calls. With fail set, Startup reports failure without running the
// base start-up at all, because the && stops first.
class CountingComponent final : public metadata::MetadataComponent {
public:
    bool Startup() override {
        ++startups;
        return !fail && metadata::MetadataComponent::Startup();
    }
    // Only counts; the base shut-down is not called.
    void Shutdown() override { ++shutdowns; }
    bool fail = false;
    int startups = 0;
    int shutdowns = 0;
};

// The colour an empty pane is expected to show.
const QColor kFace(0xE0, 0xE0, 0xE0);

// Each channel may differ by at most 11, which absorbs small colour shifts such as JPEG
// compression makes.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

class ExifTagsWindowTest : public ::testing::Test {
protected:
    // Stops the test at once when no temporary folder could be made, before any fixture writes
    // into it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Builds the window from the fixture's services and waits until it is exposed, so geometry and
    // grabbed pixels are final. The component's Startup has run once this returns, as the first
    // test checks.
    void makeWindow() {
        window = std::make_unique<frmExifTags>(component, dialogs, screen);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The list's lines from top to bottom.
    QStringList listLines() const {
        QStringList lines;
        for (int i = 0; i < window->lstEXIFTags->count(); ++i)
            lines << window->lstEXIFTags->item(i)->text();
        return lines;
    }

    // Renders the picture pane as it is drawn now.
    QImage pane() const { return window->picImage->grab().toImage(); }

    QTemporaryDir dir;
    CountingComponent component;
    dialogs::FakeDialogService dialogs;
    dialogs::FakeScreenService screen;
    std::unique_ptr<frmExifTags> window;
};

TEST_F(ExifTagsWindowTest, StartsWithTheSplitterBoundAndAnEmptyPane) {
    makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zarvo EXIF Viewer"));
    EXPECT_EQ(component.startups, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(window->splitter().Orientation(), cPaneSplitter::kSideBySide);
    EXPECT_FALSE(window->splitter().FullDrag());
    // The divider starts at 128 and the list at 132, which leaves a 4-pixel bar between the panes.
    // With no file open, the pane shows the face colour.
    EXPECT_EQ(window->picImage->geometry(), QRect(0, 0, 128, window->picSplit->height()));
    EXPECT_EQ(window->lstEXIFTags->x(), 132);
    EXPECT_EQ(window->lstEXIFTags->width(), window->picSplit->width() - 132);
    const QImage image = pane();
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, image.height() / 2), kFace));
}

TEST_F(ExifTagsWindowTest, OpenListsTheItemsAndStretchesThePictureOverThePane) {
    const QString file = fixtures::writeEveryTypeJpeg(dir.filePath(QStringLiteral("types.jpg")));
    ASSERT_FALSE(file.isEmpty());
    makeWindow();
    dialogs.confirmFile(file);
    QTest::mouseClick(window->cmdOpen, Qt::LeftButton);

    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    const dialogs::FileDialogRequest& request = dialogs.fileRequests[0];
    // The open dialog gets the viewer's filter in NUL form with the first pair chosen, and 0x1000
    // as its only flag.
    EXPECT_EQ(request.filter, QStringLiteral("JPEG Files (*.jpg)%1*.JPG%1All Files (*.*)%1*.*%1%1").arg(QChar(0)));
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.defaultExt, QStringLiteral("JPG"));
    EXPECT_EQ(request.flags, 0x1000);
    EXPECT_EQ(request.owner, window.get());
    EXPECT_TRUE(request.title.isEmpty());
    EXPECT_TRUE(request.file.isEmpty());

    EXPECT_EQ(window->txtFilename->text(), file);
    metadata::MetadataImage reference;
    reference.LoadFile(file);
    // The list must match exifTagLines for the same file, line for line.
    EXPECT_EQ(listLines(), exifTagLines(reference));
    for (const QString& line : fixtures::kEveryTypeLines)
        EXPECT_TRUE(listLines().contains(line)) << line.toStdString();

    // Red at both corners and at the centre means the 40 by 30 picture is stretched over the whole
    // pane, not drawn at its own size.
    const QImage image = pane();
    for (QPoint p :
         {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1), QPoint(image.width() / 2, image.height() / 2)})
        EXPECT_TRUE(near(image.pixelColor(p), Qt::red)) << p.x() << "," << p.y();
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // A screen reader finds the picture as a graphic and each listing line as a list item.
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(window->picImage);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->role(), QAccessible::Graphic);
    EXPECT_EQ(pane->text(QAccessible::Name), "Picture");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->lstEXIFTags);
    ASSERT_NE(list, nullptr);
    QStringList announced;
    // Children of other roles are skipped; the names of the items must equal the lines, in order.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        if (item && item->role() == QAccessible::ListItem)
            announced << item->text(QAccessible::Name);
    }
    EXPECT_EQ(announced, listLines());
}

TEST_F(ExifTagsWindowTest, ASecondFileReplacesTheFirstAndCancelKeepsIt) {
    const QString types = fixtures::writeEveryTypeJpeg(dir.filePath(QStringLiteral("types.jpg")));
    const QString plain = fixtures::writePlainJpeg(dir.filePath(QStringLiteral("plain.jpg")), {8, 8}, Qt::blue);
    ASSERT_FALSE(types.isEmpty());
    makeWindow();
    dialogs.confirmFile(types);
    window->mnufileopen->trigger();
    ASSERT_GT(window->lstEXIFTags->count(), 10);

    // The plain file has no EXIF items, so the list empties. A cancel afterwards keeps both the
    // name and the blue picture.
    dialogs.confirmFile(plain);
    window->mnufileopen->trigger();
    EXPECT_EQ(window->lstEXIFTags->count(), 0);
    EXPECT_EQ(window->txtFilename->text(), plain);

    dialogs.cancelFile();
    window->mnufileopen->trigger();
    EXPECT_EQ(window->txtFilename->text(), plain);
    ASSERT_NE(window->currentImage(), nullptr);
    EXPECT_TRUE(near(pane().pixelColor(5, 5), Qt::blue));
}

TEST_F(ExifTagsWindowTest, ABadFileShowsWhyAndLeavesThePaneEmpty) {
    const QString good = fixtures::writePlainJpeg(dir.filePath(QStringLiteral("good.jpg")));
    const QString bad = dir.filePath(QStringLiteral("notes.jpg"));
    fixtures::writeAll(bad, QByteArray("not a picture"));
    makeWindow();
    // The good file opens first, to show that a refused file also drops the picture shown before
    // it.
    dialogs.confirmFile(good);
    window->mnufileopen->trigger();
    dialogs.confirmFile(bad);
    window->mnufileopen->trigger();

    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("An error occurred trying to show the information for this file: "
                             "the file is not a JPEG picture."));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Zarvo EXIF Viewer"));
    EXPECT_EQ(window->currentImage(), nullptr);
    // The name stays in the text box even though the file was refused.
    EXPECT_EQ(window->txtFilename->text(), bad);
    EXPECT_TRUE(near(pane().pixelColor(10, 10), kFace));
}

TEST_F(ExifTagsWindowTest, AFileFromTheCommandLineOpensAsFileOpenWouldOpenIt) {
    // The name holds a quote and $( ), which a shell would treat specially. exiv2 gets it through
    // QProcess arguments without a shell, and OpenFile must take it as it stands.
    const QString file = fixtures::writeEveryTypeJpeg(dir.filePath(QStringLiteral("it's a $(photo).jpg")));
    ASSERT_FALSE(file.isEmpty());
    makeWindow();
    window->OpenFile(file);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.fileRequests.isEmpty()) << "no open dialog";
    EXPECT_EQ(window->txtFilename->text(), file);
    ASSERT_NE(window->currentImage(), nullptr);
    metadata::MetadataImage reference;
    reference.LoadFile(file);
    EXPECT_EQ(listLines(), exifTagLines(reference));
    EXPECT_FALSE(near(pane().pixelColor(10, 10), kFace)) << "the picture is drawn over the pane";
}

TEST_F(ExifTagsWindowTest, ACommandLinePathThatIsNoReadableFileIsRefusedAndChangesNothing) {
    const QString good = fixtures::writePlainJpeg(dir.filePath(QStringLiteral("good.jpg")));
    const struct {
        QString path;
        QString why;
    } cases[] = {
        {dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("the file does not exist.")},
        {dir.path(), QStringLiteral("this is a folder, not a file.")},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh window, and the message list is cleared so that only this
        // case's message counts.
        window.reset();
        dialogs.messages.clear();
        makeWindow();
        window->OpenFile(c.path);
        ASSERT_EQ(dialogs.messages.size(), 1) << c.path.toStdString();
        EXPECT_EQ(dialogs.messages[0].text,
                  QStringLiteral("An error occurred trying to show the information for this file: ") + c.why);
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
        EXPECT_TRUE(window->txtFilename->text().isEmpty()) << "the window is as it starts";
        EXPECT_EQ(window->currentImage(), nullptr);
        EXPECT_EQ(window->lstEXIFTags->count(), 0);
        // The program goes on as without the argument.
        dialogs.confirmFile(good);
        window->mnufileopen->trigger();
        EXPECT_EQ(window->txtFilename->text(), good);
        EXPECT_NE(window->currentImage(), nullptr);
    }
}

TEST_F(ExifTagsWindowTest, ACommandLineFileAfterAFailedStartUpIsNotOpened) {
    const QString file = fixtures::writePlainJpeg(dir.filePath(QStringLiteral("good.jpg")));
    component.fail = true;
    makeWindow();
    // After a failed start-up, OpenFile does nothing and shows no second message.
    window->OpenFile(file);
    EXPECT_EQ(dialogs.messages.size(), 1) << "only the start-up failure";
    EXPECT_TRUE(window->txtFilename->text().isEmpty());
    EXPECT_EQ(window->currentImage(), nullptr);
}

TEST_F(ExifTagsWindowTest, AFileWithoutItsPictureListsItsItemsAndThePaneSaysWhy) {
    const QString good = fixtures::writeEveryTypeJpeg(dir.filePath(QStringLiteral("good.jpg")));
    ASSERT_FALSE(good.isEmpty());
    const QByteArray bytes = fixtures::readAll(good);
    const QString file = dir.filePath(QStringLiteral("no-picture.jpg"));
    // The file is cut before its first start-of-scan marker (FF DA) and closed with an
    // end-of-image marker (FF D9). Its EXIF segment stays, but it holds no picture data.
    fixtures::writeAll(file, bytes.left(bytes.indexOf(QByteArray("\xFF\xDA", 2))) + QByteArray("\xFF\xD9", 2));
    makeWindow();
    dialogs.confirmFile(file);
    window->mnufileopen->trigger();

    EXPECT_TRUE(dialogs.messages.isEmpty());
    for (const QString& line : fixtures::kEveryTypeLines)
        EXPECT_TRUE(listLines().contains(line)) << line.toStdString();
    // No red picture in the pane, and dark text in its middle row.
    const QImage image = pane();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            EXPECT_FALSE(near(c, Qt::red)) << x << "," << y;
            // Dark pixels are counted only within a quarter of the height from the middle row, so
            // more than 20 of them shows that text is drawn there.
            if (c.lightness() < 100 && std::abs(y - image.height() / 2) < image.height() / 4)
                ++dark;
        }
    EXPECT_GT(dark, 20) << "the pane says nothing";
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window->picImage);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description),
              QStringLiteral("No picture to show: the file holds no picture data."));

    // The next file with a picture shows it and says nothing more.
    dialogs.confirmFile(good);
    window->mnufileopen->trigger();
    EXPECT_TRUE(near(pane().pixelColor(5, 5), Qt::red));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(window->picImage)->text(QAccessible::Description).isEmpty());
}

TEST_F(ExifTagsWindowTest, FailedStartUpDisablesEverythingButTheWindowStillCloses) {
    component.fail = true;
    makeWindow();
    // A start-up failure shows an exclamation message and disables every control, action and menu
    // listed below.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Graphics Initialisation Failed."));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Zarvo EXIF Viewer"));
    for (QWidget* control : std::initializer_list<QWidget*>{window->lblFilename, window->txtFilename, window->cmdOpen,
                                                            window->picSplit, window->picImage, window->lstEXIFTags})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    for (QAction* action : {window->mnufileopen, window->mnufilequit, window->mnuhelpabout,
                            window->mnufile->menuAction(), window->mnuhelp->menuAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();

    // Neither Ctrl+O nor F4 acts while everything is disabled: no dialog is requested and the
    // window stays open.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_F4);
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
    EXPECT_TRUE(window->isVisible());

    // Closing still works and shuts the component down once. Destroying the window afterwards adds
    // no second shut-down.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(component.shutdowns, 1);
    window.reset();
    EXPECT_EQ(component.shutdowns, 1);
}

TEST_F(ExifTagsWindowTest, QuitReleasesThePictureAndShutsTheComponentDown) {
    const QString file = fixtures::writePlainJpeg(dir.filePath(QStringLiteral("plain.jpg")));
    makeWindow();
    dialogs.confirmFile(file);
    window->mnufileopen->trigger();
    ASSERT_NE(window->currentImage(), nullptr);
    // Quit hides the window, releases the picture and shuts the component down once.
    window->mnufilequit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->currentImage(), nullptr);
    EXPECT_EQ(component.shutdowns, 1);
}

TEST_F(ExifTagsWindowTest, AboutBoxShowsNameAndVersion) {
    makeWindow();
    window->mnuhelpabout->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QStringList lines = dialogs.messages[0].text.split(QLatin1Char('\n'));
    // Four lines: the name, the version, an empty line, then a non-empty last line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Zarvo EXIF Viewer"));
    EXPECT_EQ(lines[1], QStringLiteral("Version 1.0"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_FALSE(lines[3].isEmpty());
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
}

TEST_F(ExifTagsWindowTest, ResizingFollowsTheLayoutRuleAndSkipsImpossibleSizes) {
    makeWindow();
    QWidget* client = window->centralWidget();
    window->resize(800, 600);
    // The resize is applied through events, so the test waits for the client width before
    // measuring.
    ASSERT_SOON(client->width() == 800);
    const int w = client->width();
    const int h = client->height();
    // The pixel numbers are the layout test's units divided by 15: 1200 is 80, 1035 is 69, 60 is
    // 4, 720 is 48 and 30 is 2.
    EXPECT_EQ(window->txtFilename->width(), w - 80 - 69 - 4);
    EXPECT_EQ(window->cmdOpen->x(), window->txtFilename->geometry().right() + 1 + 2);
    // The split area ends 8 pixels (120 units) short of the client width, and loses the 48-pixel
    // top row plus 4.
    EXPECT_EQ(window->picSplit->size(), QSize(w - 8, h - 48 - 4));
    EXPECT_EQ(window->linSep->geometry().right() + 1, w - 8);
    EXPECT_EQ(window->lstEXIFTags->width(), window->picSplit->width() - 132);

    // Too small for the split area: it keeps its size while the other steps still apply.
    const QSize splitBefore = window->picSplit->size();
    // A client under 52 pixels high would give the split area a negative height, so that step is
    // skipped, while the button still follows the text box.
    window->resize(120, 40);
    ASSERT_SOON(client->width() == 120);
    ASSERT_LT(client->height(), 48 + 4);
    EXPECT_EQ(window->picSplit->size(), splitBefore);
    EXPECT_EQ(window->cmdOpen->x(), window->txtFilename->geometry().right() + 1 + 2);
}

TEST_F(ExifTagsWindowTest, DraggingTheDividerMovesThePanesOnRelease) {
    makeWindow();
    QWidget* split = window->picSplit;
    const QPoint start(130, 40);
    // The press at x 130 lands on the bar between 128 and 132. It starts a drag that shows one bar
    // through the screen service.
    screen.setCursorPos(split->mapToGlobal(start));
    QTest::mousePress(split, Qt::LeftButton, {}, start);
    EXPECT_TRUE(window->splitter().isDragging());
    EXPECT_EQ(screen.visibleBars().size(), 1u);

    screen.setCursorPos(split->mapToGlobal(QPoint(230, 40)));
    // Sent directly with the left button held; the drag is not full, so the panes do not move yet.
    QMouseEvent move(QEvent::MouseMove, QPointF(230, 40), split->mapToGlobal(QPointF(230, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(split, &move);
    EXPECT_EQ(window->picImage->width(), 128);
    QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(230, 40));
    EXPECT_FALSE(window->splitter().isDragging());
    EXPECT_TRUE(screen.visibleBars().empty());
    // The release moves the divider by the 100 pixels dragged: 128 + 100 = 228, and the list
    // follows at 232.
    EXPECT_EQ(window->picImage->width(), 228);
    EXPECT_EQ(window->lstEXIFTags->x(), 232);
}

TEST_F(ExifTagsWindowTest, PressingAndDraggingOnThePictureOrTheListLeavesTheDivider) {
    const QString file = fixtures::writeEveryTypeJpeg(dir.filePath(QStringLiteral("types.jpg")));
    ASSERT_FALSE(file.isEmpty());
    makeWindow();
    dialogs.confirmFile(file);
    window->mnufileopen->trigger();
    ASSERT_NE(window->currentImage(), nullptr);

    // The way a person tries it: press on the pane, drag to the right, let go.
    for (QWidget* pane : {static_cast<QWidget*>(window->picImage), window->lstEXIFTags->viewport()}) {
        const QPoint start(20, 40);
        screen.setCursorPos(pane->mapToGlobal(start));
        QTest::mousePress(pane, Qt::LeftButton, {}, start);
        EXPECT_FALSE(window->splitter().isDragging()) << pane->objectName().toStdString();
        EXPECT_TRUE(screen.visibleBars().empty());
        EXPECT_FALSE(screen.confinement().has_value()) << "the pointer stays free";
        const QPoint end = start + QPoint(100, 0);
        screen.setCursorPos(pane->mapToGlobal(end));
        QMouseEvent move(QEvent::MouseMove, QPointF(end), pane->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pane, &move);
        QTest::mouseRelease(pane, Qt::LeftButton, {}, end);
        EXPECT_EQ(window->picImage->width(), 128);
        EXPECT_EQ(window->lstEXIFTags->x(), 132);
        EXPECT_EQ(window->splitter().Position(), 128);
    }

    // The sizing cursor shows over the divider only.
    QWidget* split = window->picSplit;
    // A hover at x 130 is over the bar, so only the split area shows the sizing cursor.
    QMouseEvent hover(QEvent::MouseMove, QPointF(130, 40), split->mapToGlobal(QPointF(130, 40)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(split, &hover);
    EXPECT_EQ(split->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(window->picImage->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(window->lstEXIFTags->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ExifTagsWindowTest, ALineTheListShowsOnlyInPartShowsWholeInItsTooltip) {
    const QString file = fixtures::writePlainJpeg(dir.filePath(QStringLiteral("long.jpg")));
    QString description;
    // Words are added until the text reaches at least 300 characters, then it ends with end, too
    // long for the list to show whole.
    for (int i = 1; description.size() < 300; ++i)
        description += QStringLiteral("word%1 ").arg(i);
    description += QStringLiteral("end");
    ASSERT_TRUE(fixtures::exiv2Modify(file, {QStringLiteral("set Exif.Image.Make Ascii Examplecam"),
                                             QStringLiteral("set Exif.Image.Copyright Ascii ") + description}));
    // A value with a line break: the list shows its first line and cuts it there ("…").
    ASSERT_FALSE(fixtures::runTool(QStringLiteral("exiftool"),
                                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-E"),
                                    QStringLiteral("-Artist=Ann Example&#xa;Second Studio"), file})
                     .isNull());
    makeWindow();
    dialogs.confirmFile(file);
    window->mnufileopen->trigger();
    // Lines list as the tag name, a space, then the value.
    const QString longLine = QStringLiteral("Copyright ") + description;
    const QString twoLines = QStringLiteral("Artist Ann Example\nSecond Studio");
    ASSERT_TRUE(listLines().contains(longLine)) << listLines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(listLines().contains(twoLines)) << listLines().join(QLatin1Char('|')).toStdString();

    // Hovering a line asks for its tooltip, as the pointer resting on it does.
    const auto tipFor = [&](const QString& line) {
        QListWidget* list = window->lstEXIFTags;
        const QList<QListWidgetItem*> items = list->findItems(line, Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1);
        // A point 20 by 4 pixels inside the item's top-left corner lies on its text.
        const QPoint at = list->visualItemRect(items.value(0)).topLeft() + QPoint(20, 4);
        QToolTip::hideText(); // a tooltip goes a moment after it is hidden
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString longTip = tipFor(longLine);
    // The tooltip holds the whole line, from the first words through to end, and markup follows
    // that final word.
    EXPECT_TRUE(longTip.contains(QStringLiteral("Copyright word1 word2")) && longTip.contains(QStringLiteral(" end<")))
        << longTip.toStdString();
    const QString twoTip = tipFor(twoLines);
    EXPECT_TRUE(twoTip.contains(QStringLiteral("Ann Example\nSecond Studio"))) << twoTip.toStdString();
    EXPECT_TRUE(tipFor(QStringLiteral("Make Examplecam")).isEmpty()) << "a line shown whole needs no tooltip";
    QToolTip::hideText();
}

TEST(ExifTagsLayoutTest, StepsApplyOnTheirOwn) {
    ExifTagsLayoutInputs in;
    in.innerWidth = 9570;
    in.innerHeight = 6600;
    // In the form's own units, a width of 9570 gives a text box of 9570 − 1200 − 1035 − 60 = 7275
    // and puts the button at 1200 + 7275 + 30 = 8505. The separator ends 120 short at 9450, and
    // the split height is 6600 − 720 − 60 = 5820.
    const ExifTagsLayout out = computeExifTagsLayout(in);
    EXPECT_EQ(out.linSepX2, 9450);
    EXPECT_EQ(out.txtFilenameWidth, 9570 - 1200 - 1035 - 60);
    EXPECT_EQ(out.cmdOpenLeft, 1200 + 7275 + 30);
    EXPECT_EQ(out.picSplitWidth, 9450);
    EXPECT_EQ(out.picSplitHeight, 6600 - 720 - 60);

    in.innerWidth = 1500; // the text box would get a negative width: it keeps 7215
    in.innerHeight = 700;
    const ExifTagsLayout small = computeExifTagsLayout(in);
    // 1500 − 2295 is −795, so no width is given. 700 − 780 is −80, so no height is given either,
    // while the separator still ends at 1500 − 120 = 1380.
    EXPECT_FALSE(small.txtFilenameWidth.has_value());
    EXPECT_EQ(small.cmdOpenLeft, 1200 + 7215 + 30);
    EXPECT_FALSE(small.picSplitHeight.has_value());
    EXPECT_EQ(small.linSepX2, 1380);
}

} // namespace
