// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "common/PropertyBag.h"
#include "common/PropertyTable.h"
#include "common/Units.h"
#include "framella/printing/PageCanvas.h"
#include "framella/printing/ctlImagePrinter.h"
#include "framella/widgets/ctlLabelTextBox.h"
#include "platform/picture/ImagePicture.h"
#include "tests/support/FakePrinterService.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using printer::FakePrinterService;

namespace {

// Builds a solid picture of the given pixel size. The fits only use its size; the fill just makes
// it visible when the panel is drawn.
PicturePtr picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return ImagePicture::make(image);
}

// Each test gets a fresh panel bound to a fake service that lists "Laser" and "PDF", with "Laser"
// as the default. Sent jobs can be inspected through printers.jobs.
class ImagePrinter : public ::testing::Test {
protected:
    FakePrinterService printers{{QStringLiteral("Laser"), QStringLiteral("PDF")}, QStringLiteral("Laser")};
    // Declared after printers so that it is built after it, since the panel takes the service when
    // it is constructed.
    ctlImagePrinter editor{printers};
};

} // namespace

TEST_F(ImagePrinter, PanelPlacesAndCanvasAtDesignValues) {
    // Pins the panel and its fields to the fixed design geometry and field settings. Any layout
    // change must update these numbers.
    EXPECT_EQ(editor.size(), QSize(377, 482));
    EXPECT_EQ(editor.picCanvas()->geometry(), QRect(88, 132, 201, 201));
    EXPECT_EQ(editor.txtMarginTop->geometry(), QRect(152, 84, 73, 43));
    EXPECT_EQ(editor.txtPrintCopy->geometry(), QRect(287, 428, 81, 27));
    EXPECT_EQ(editor.txtPaperWidth->Caption(), QStringLiteral("Paper width"));
    EXPECT_EQ(editor.txtMarginTop->Layout(), 1);
    EXPECT_EQ(editor.txtPaperWidth->WidthTextBox(), 40);
    EXPECT_EQ(editor.txtPrintCopy->WidthTextBox(), 30);
    EXPECT_EQ(editor.txtPaperWidth->BackColor(), 16761024u);
    EXPECT_EQ(editor.txtPaperWidth->AlignmentText(), 2);

    // At 18 canvas pixels per inch the 8.5 x 11 in paper is 153 x 198, centred across the
    // 201-pixel canvas at x = 24. The 1.5 in left margin adds 27 to give 51, and the 1 in top
    // margin adds 18 to give 19.5.
    const printing::CanvasLayout& l = editor.canvasLayout();
    EXPECT_EQ(l.paper, QRectF(24, 1.5, 153, 198));
    EXPECT_EQ(l.margin, QRectF(51, 19.5, 108, 162));
    // The default 6 x 6 in picture is 108 x 108 pixels and starts at the margin corner.
    EXPECT_EQ(l.image, QRectF(51, 19.5, 108, 108));
}

TEST_F(ImagePrinter, EditingAFieldOrTheOrientationRedrawsAndTheFitsWriteTheFields) {
    // Typing straight into the inner line edit must also redraw. Unreadable text reads as 0, so
    // the margin starts on the paper edge at 24.
    editor.txtMarginLeft->textBox()->setText(QStringLiteral("letters"));
    EXPECT_EQ(editor.canvasLayout().margin.left(), 24) << "letters draw as a 0 margin";
    editor.txtMarginLeft->SetText(QStringLiteral("1.5"));

    // Clicking the second orientation button swaps the paper to 198 x 153 at (1.5, 24). It leaves
    // every typed field as it was.
    QTest::mouseClick(editor.optPaperOrientation[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(editor.OrientationPortrait());
    EXPECT_EQ(editor.canvasLayout().paper, QRectF(1.5, 24, 198, 153));
    EXPECT_EQ(editor.MarginLeft(), QStringLiteral("1.5")) << "switching changes no field";

    // A 4:3 picture. FitBest may change the orientation even though portrait was set just before
    // it.
    editor.SetPicture(picture(1600, 1200));
    editor.SetOrientationPortrait(true);
    editor.FitBest();
    EXPECT_FALSE(editor.OrientationPortrait());
    // Landscape leaves 8.5 in of width inside the margins, so the height is 8.5 * 1200 / 1600 =
    // 6.375, written as 6.38.
    EXPECT_EQ(editor.txtPictureWidth->Text(), QStringLiteral("8.5"));
    EXPECT_EQ(editor.txtPictureHeight->Text(), QStringLiteral("6.38"));
    editor.FitCenter();
    // Centring on 11 x 8.5 paper gives (11 - 8.5) / 2 = 1.25 on each side and (8.5 - 6.38) / 2 =
    // 1.06 top and bottom.
    EXPECT_EQ(editor.MarginLeft(), QStringLiteral("1.25"));
    EXPECT_EQ(editor.MarginRight(), QStringLiteral("1.25"));
    EXPECT_EQ(editor.MarginTop(), QStringLiteral("1.06"));
    EXPECT_EQ(editor.MerginBottom(), QStringLiteral("1.06"));
    editor.SetPicture(picture(960, 720));
    // FitReset uses the picture's natural size, so 960 x 720 pixels gives 10 x 7.5 in.
    editor.FitReset();
    EXPECT_EQ(editor.txtPictureWidth->Text(), QStringLiteral("10"));
    EXPECT_EQ(editor.txtPictureHeight->Text(), QStringLiteral("7.5"));
    EXPECT_EQ(editor.canvasLayout().image.width(), 10 * 18.0) << "the canvas follows the fit";

    // Huge, overflowing and non-numeric text in the paper and picture fields must pass through
    // both fits and a full repaint without throwing.
    for (const char* absurd : {"1e30", "-1e30", "1e400", "NaN"}) {
        editor.txtPaperWidth->SetText(QString::fromLatin1(absurd));
        editor.txtPictureWidth->SetText(QString::fromLatin1(absurd));
        editor.FitBest();
        editor.FitCenter();
        editor.grab(); // draws without failing
    }
}

TEST_F(ImagePrinter, PersistedPropertiesInOrderWithBothOrientationsAndTheSizeFallback) {
    // The persisted names and their order are fixed, including the "MerginBottom" spelling. Stored
    // settings are read back by these names.
    EXPECT_EQ(ctlImagePrinter::properties().names(),
              (QStringList{"PaperWidth", "PaperHeight", "MarginTop", "MerginBottom", "MarginLeft", "MarginRight",
                           "Orientation", "Copy", "ColorMode", "ImageHeight", "ImageWidth", "OrientationPortrait",
                           "Picture", "BackColor"}));
    // After InitProperties every property holds its default, and defaults are not written, so the
    // bag stays empty.
    editor.InitProperties();
    PropertyBag bag;
    editor.WriteProperties(bag);
    EXPECT_TRUE(bag.isEmpty());

    // Each setter emits PropertyChanged once with the property's name, in call order, so the
    // second signal names ImageWidth.
    QSignalSpy changed(&editor, &ctlImagePrinter::PropertyChanged);
    editor.SetColorMode(1);
    editor.SetImageWidth(5.0f);
    editor.SetBackColor(16761024);
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("ImageWidth"));
    editor.WriteProperties(bag);
    // Only the three changed properties are written, and they come in the fixed property order.
    EXPECT_EQ(bag.names(), (QStringList{"ColorMode", "ImageWidth", "BackColor"}));

    // "OrientationPortrait" is applied after "Orientation" and decides; a missing size keeps the field's number.
    PropertyBag stored;
    // Both orientation keys are stored with conflicting values, so the result shows which key is
    // applied last.
    stored.writeVariant(QStringLiteral("Orientation"), QVariant(true), QVariant(false));
    stored.writeVariant(QStringLiteral("OrientationPortrait"), QVariant(false), QVariant(true));
    ctlImagePrinter other(printers);
    // No ImageHeight is stored, so the height field keeps its typed 4.25 while the width field
    // shows its default of 6.
    other.txtPictureHeight->SetText(QStringLiteral("4.25"));
    other.ReadProperties(stored);
    EXPECT_FALSE(other.OrientationPortrait());
    EXPECT_EQ(other.txtPictureHeight->Text(), QStringLiteral("4.25"));
    EXPECT_EQ(other.txtPictureWidth->Text(), QStringLiteral("6"));
}

TEST_F(ImagePrinter, ShowingFillsTheListAndPrintUsesTheChosenPrinter) {
    // Showing the panel fills the printer list. The selection is the first entry, whatever the
    // service reports as its default.
    editor.show();
    EXPECT_EQ(editor.cboPrinter->count(), 2);
    EXPECT_EQ(editor.cboPrinter->currentText(), QStringLiteral("Laser")) << "the first listed, not the default";
    // A second refresh appends the names again, so the list now holds duplicates.
    editor.RefreshPrinterList();
    EXPECT_EQ(editor.cboPrinter->count(), 4) << "the list is not emptied first";

    editor.SetPicture(picture(600, 600));
    editor.cboPrinter->setCurrentIndex(1);
    // 2.5 copies rounds half to even, giving 2, and colour mode 1 is sent as colour.
    editor.SetCopy(QStringLiteral("2.5"));
    editor.SetColorMode(1);
    editor.PrintImage();
    ASSERT_EQ(printers.jobs.size(), 1);
    EXPECT_EQ(printers.jobs[0].printer, QStringLiteral("PDF"));
    EXPECT_EQ(printers.jobs[0].settings.copies, 2);
    EXPECT_EQ(printers.jobs[0].settings.colorMode, printer::ColorMode::Color);

    // Unreadable copies throw AppError before anything is sent, and the panel stays enabled so the
    // value can be corrected.
    editor.SetCopy(QStringLiteral("abc"));
    EXPECT_THROW(editor.PrintImage(), AppError);
    EXPECT_EQ(printers.jobs.size(), 1) << "nothing printed";
    EXPECT_TRUE(editor.isEnabled());
}

// Renders the design layout into a 402 x 402 image at device pixel ratio 2, so each logical pixel
// covers two device pixels per side.
TEST(PageCanvasDrawing, ShapesSitOnDevicePixelsAtRatioTwoAndTheCanvasIsAGraphic) {
    printing::PageFields design;
    const printing::CanvasLayout layout = printing::computeCanvas(design, QSizeF(201, 201));
    printing::CanvasColours colours;
    colours.background = QColor(0xC0, 0xC0, 0xFF);
    colours.paper = Qt::white;
    colours.marginLine = Qt::black;
    QImage image(402, 402, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    {
        QPainter p(&image);
        // The painter must end before the image is read, hence the inner scope.
        printing::renderCanvas(p, QSizeF(201, 201), layout, colours);
    }
    // Picture rectangle 108 x 108 at (51, 19.5): its red outline is the device pixel row 39.
    EXPECT_EQ(image.pixelColor(150, 39), QColor(Qt::red));
    // Two device rows below the outline lie inside the picture rectangle and show its fill colour.
    EXPECT_EQ(image.pixelColor(150, 41), colours.pictureFill);
    EXPECT_EQ(image.pixelColor(150, 38), Qt::white) << "nothing blurs above the outline";
    EXPECT_EQ(image.pixelColor(60, 300), Qt::white) << "paper";
    // Device (340, 399) is logical (170, 199.5). The paper ends at y 199.5, while its shadow,
    // offset by 3, runs on to 202.5.
    EXPECT_EQ(image.pixelColor(340, 399), colours.shadow) << "shadow below the paper";
    EXPECT_EQ(image.pixelColor(10, 10), colours.background);

    // The canvas widget must report itself to assistive tools as a graphic, with a fixed name and
    // the caller's description.
    printing::PageCanvas canvas;
    canvas.resize(201, 201);
    canvas.setPage(layout, colours, QStringLiteral("Portrait paper 8.5 x 11 in"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Graphic);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Page preview"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Portrait paper 8.5 x 11 in"));
}
