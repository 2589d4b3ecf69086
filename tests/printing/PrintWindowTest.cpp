// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/ctlImagePrinter.h"
#include "framella/printing/frmPrintImage.h"
#include "framella/viewing/ctlImagePreview.h"
#include "framella/widgets/ctlLabelTextBox.h"
#include "framella/widgets/ctlStyledButton.h"
#include "framella/widgets/ctlWindowFrame.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "tests/support/FakePrinterService.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using printer::FakePrinterService;

namespace {

// A 4:3 picture of 1600 x 1200 pixels, 16.67 x 12.5 in at its natural size.
PicturePtr photo() {
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(40, 140, 60));
    return ImagePicture::make(image);
}

/// Opens a print window for `picture` and runs `inside` while it is shown modally.
QPointer<frmPrintImage> runWindow(FakePrinterService& printers, const PicturePtr& picture,
                                  const std::function<void(frmPrintImage&)>& inside, QStringList* messages) {
    // The window is created on the heap. The QPointer turns null once the window is deleted, which
    // is how the tests see that it closed.
    auto* window = new frmPrintImage(printers);
    QPointer<frmPrintImage> guard(window);
    // Error messages go into the list instead of a dialog, so a failed print cannot block the
    // test.
    window->setMessageSink([messages](const QString& text) { *messages << text; });
    // The zero-delay timer fires once ShowPrint is running, so `inside` works on the shown modal
    // window. Each `inside` here ends by closing the window so that ShowPrint returns.
    QTimer::singleShot(0, window, [window, inside] { inside(*window); });
    window->ShowPrint(picture);
    return guard;
}

// Clicks the button's centre so the press lands inside its clickable area.
void click(ctlStyledButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// FRAMELLA_SCREENSHOT_DIR comes from the build. The directory is created if missing, and the
// window's rendering is saved there under the given name.
void saveShot(QWidget& w, const char* name) {
    const QString dir = QStringLiteral(FRAMELLA_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    w.grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

} // namespace

TEST(PrintWindow, OpensWithTheNaturalSizeFitsPrintsAndClosesOnCancel) {
    FakePrinterService printers({QStringLiteral("PDF")}, QStringLiteral("PDF"));
    QStringList messages;
    const PicturePtr picture = photo();
    bool ran = false;
    QPointer<frmPrintImage> window = runWindow(
        printers, picture,
        [&](frmPrintImage& w) {
            ran = true;
            EXPECT_TRUE(w.isModal());
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Print"));
            // The window and its controls sit at the fixed design geometry.
            EXPECT_EQ(w.size(), QSize(743, 513));
            EXPECT_EQ(w.imagePrinter->pos(), QPoint(8, 24));
            EXPECT_EQ(w.imagePreview->geometry(), QRect(392, 32, 337, 361));
            EXPECT_EQ(w.cmdPrint->geometry(), QRect(648, 408, 81, 25));
            EXPECT_EQ(w.cmdCancel->geometry(), QRect(648, 472, 81, 25));
            EXPECT_EQ(w.cmdFitBest->Caption(), QStringLiteral("Best fit"));
            // The preview and the panel both hold the caller's picture pointer.
            EXPECT_EQ(w.imagePreview->Picture(), picture) << "the same object, not a copy";
            EXPECT_EQ(w.imagePrinter->Picture(), picture);

            ctlImagePrinter& e = *w.imagePrinter;
            // On opening, the picture gets its natural size rounded to two decimals. This is
            // larger than the paper, so its rectangle runs past the paper's right edge.
            EXPECT_EQ(e.txtPictureWidth->Text(), QStringLiteral("16.67"));
            EXPECT_EQ(e.txtPictureHeight->Text(), QStringLiteral("12.5"));
            EXPECT_TRUE(e.OrientationPortrait());
            EXPECT_TRUE(e.chkPrintColor->isChecked()) << "the window's stored colour setting";
            EXPECT_GT(e.canvasLayout().image.right(), e.canvasLayout().paper.right()) << "runs past the paper";
            saveShot(w, "print_window_opened.png");

            // Best fit turns the page for the 4:3 picture, with the same numbers as the layout
            // tests.
            click(w.cmdFitBest);
            EXPECT_FALSE(e.OrientationPortrait());
            EXPECT_EQ(e.txtPictureWidth->Text(), QStringLiteral("8.5"));
            EXPECT_EQ(e.txtPictureHeight->Text(), QStringLiteral("6.38"));
            saveShot(w, "print_window_best_fit.png");
            click(w.cmdFitCenter);
            EXPECT_EQ(e.MarginLeft(), QStringLiteral("1.25"));
            EXPECT_EQ(e.MarginRight(), QStringLiteral("1.25"));
            EXPECT_EQ(e.MarginTop(), QStringLiteral("1.06"));
            EXPECT_EQ(e.MerginBottom(), QStringLiteral("1.06"));
            saveShot(w, "print_window_centered.png");

            // A successful print leaves the window open for more jobs.
            click(w.cmdPrint);
            EXPECT_EQ(printers.jobs.size(), 1);
            EXPECT_TRUE(w.isVisible()) << "Print leaves the window open";

            // 40000 copies is out of range, so the error goes to the message sink and nothing is
            // printed.
            e.SetCopy(QStringLiteral("40000"));
            click(w.cmdPrint);
            EXPECT_EQ(printers.jobs.size(), 1) << "bad copies print nothing";
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("from 1 to 32767")));
            EXPECT_TRUE(w.isVisible());

            // Reset writes the unrounded natural width with fifteen significant digits.
            click(w.cmdFitReset);
            EXPECT_EQ(e.txtPictureWidth->Text(), QStringLiteral("16.6665354330709"));
            // The boxes are far narrower than fifteen digits: they show the start, "16.66...", never
            // the last digits ("330709"), which read as another number.
            w.grab(); // the boxes scroll their text when they are painted
            QLineEdit* box = e.txtPictureWidth->textBox();
            ASSERT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width()) << "the text is cut";
            // A caret rectangle near the left edge and a cursor position of 0 show that the box
            // displays the start of the number.
            const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            EXPECT_LT(caret.left(), 4) << "the first digit shows";
            EXPECT_EQ(box->cursorPosition(), 0);
            saveShot(w, "print_window_reset.png");
            click(w.cmdCancel);
        },
        &messages);
    // ran shows that the checks ran while the window was up.
    ASSERT_TRUE(ran);
    ASSERT_SOON(window.isNull()); // Cancel destroys the window
    ASSERT_TRUE(window.isNull());

    // A new window starts from the stored settings, not from what the last one printed with.
    runWindow(
        printers, picture,
        [&](frmPrintImage& w) {
            // The second window starts from the stored settings: portrait, a 1.5 margin and 1
            // copy, even though the last window was turned to landscape and printed.
            EXPECT_TRUE(w.imagePrinter->OrientationPortrait());
            EXPECT_EQ(w.imagePrinter->MarginLeft(), QStringLiteral("1.5"));
            EXPECT_EQ(w.imagePrinter->Copy(), QStringLiteral("1"));
            w.close(); // the close box closes like Cancel
        },
        &messages);
}

TEST(PrintWindow, NoPrinterSaysSoAndStaysUsable) {
    // A default-constructed fake lists no printers.
    FakePrinterService none;
    QStringList messages;
    runWindow(
        none, photo(),
        [&](frmPrintImage& w) {
            EXPECT_EQ(w.imagePrinter->cboPrinter->count(), 0);
            // Said before Print is pressed: the empty list reads that no printer is installed.
            QComboBox* list = w.imagePrinter->cboPrinter;
            // With no printers the list has no selection and shows a placeholder. The same text is
            // its accessible description, so assistive tools announce it.
            EXPECT_EQ(list->currentIndex(), -1);
            EXPECT_EQ(list->placeholderText(), QStringLiteral("No printer is installed"));
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(list);
            ASSERT_NE(a11y, nullptr);
            EXPECT_EQ(a11y->text(QAccessible::Description), QStringLiteral("No printer is installed"));
            saveShot(w, "print_window_no_printer.png");
            // Print still reports through the message sink and leaves the window open.
            click(w.cmdPrint);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("No printer is installed")));
            EXPECT_TRUE(w.isVisible());
            click(w.cmdCancel);
        },
        &messages);
}

TEST(PrintWindow, TheFrameOffersNoMinimiseAndEveryCaptionShowsWhole) {
    FakePrinterService printers({QStringLiteral("PDF")}, QStringLiteral("PDF"));
    QStringList messages;
    runWindow(
        printers, photo(),
        [&](frmPrintImage& w) {
            // A modal window minimised would leave the program waiting on a window out of sight.
            EXPECT_FALSE(w.wfm->AllowMinimize());
            // The minimise and maximise boxes are hidden, and only the close box stays.
            EXPECT_FALSE(w.wfm->box(frame::BoxKind::Minimize)->isVisible());
            EXPECT_FALSE(w.wfm->box(frame::BoxKind::Maximize)->isVisible());
            EXPECT_TRUE(w.wfm->box(frame::BoxKind::Close)->isVisible());

            // Each caption fits the label the field gives it ("Picture height", not "Picture heigh").
            ctlImagePrinter& e = *w.imagePrinter;
            // Each field's label must be at least as wide as its caption in the label's font.
            for (ctlLabelTextBox* field :
                 {e.txtPaperWidth, e.txtPaperHeight, e.txtMarginTop, e.txtMarginBottom, e.txtMarginLeft,
                  e.txtMarginRight, e.txtPictureWidth, e.txtPictureHeight, e.txtPrintCopy}) {
                QLabel* label = field->label();
                EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
                // For fields with layout 0 the label must also end before the text box begins.
                if (field->Layout() == 0) {
                    EXPECT_LE(label->geometry().right(), field->textBox()->x()) << label->text().toStdString();
                }
            }
            click(w.cmdCancel);
        },
        &messages);
}

TEST(PrintWindow, APictureWhoseFileHasGoneShowsWhyWithNothingToScroll) {
    // The temporary directory is removed when the object goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.png"));
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path));
    FilePictureLoader loader;
    // The picture is loaded while its file exists, and then the file is deleted, so the window
    // meets a picture whose file is gone.
    const PicturePtr picture = loader.LoadPicture(path);
    ASSERT_TRUE(QFile::remove(path));

    FakePrinterService printers({QStringLiteral("PDF")}, QStringLiteral("PDF"));
    QStringList messages;
    runWindow(
        printers, picture,
        [&](frmPrintImage& w) {
            ctlImagePreview* p = w.imagePreview;
            // The preview's frame message names the missing file, and both scroll bars are
            // disabled.
            EXPECT_TRUE(p->frameMessage().contains(QStringLiteral("gone.png"))) << p->frameMessage().toStdString();
            EXPECT_FALSE(p->horizontalBar()->isEnabled());
            EXPECT_FALSE(p->verticalBar()->isEnabled());
            saveShot(w, "print_window_file_gone.png");
            click(w.cmdCancel);
        },
        &messages);
}
