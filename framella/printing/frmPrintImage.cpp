// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/frmPrintImage.h"

#include "common/AppError.h"
#include "common/Font.h"
#include "common/PropertyBag.h"
#include "common/Units.h"
#include "framella/printing/PageLayout.h"
#include "framella/printing/ctlImagePrinter.h"
#include "framella/viewing/ctlImagePreview.h"
#include "framella/widgets/ctlStyledButton.h"
#include "framella/widgets/ctlWindowFrame.h"

#include <QMessageBox>

#include <exception>

namespace {

// Converts a rectangle given in twips to pixels by rounding each of the four values on its own.
// The window's fixed size and every child's place go through it, so they all rest on the same
// conversion.
QRect fromTwips(int left, int top, int width, int height) {
    const auto px = [](int twips) { return qRound(units::pixelsFromTwips(twips)); };
    return QRect(px(left), px(top), px(width), px(height));
}

// Builds a property bag from name/value pairs in the order given, each written with an empty
// QVariant as its default. The children then take their settings through their own ReadProperties,
// the same path as stored settings.
PropertyBag bagOf(std::initializer_list<std::pair<const char*, QVariant>> values) {
    PropertyBag bag;
    for (const auto& [name, value] : values)
        bag.writeVariant(QString::fromLatin1(name), value, QVariant());
    return bag;
}

// Creates a command button owned by parent. Every button gets the same fixed style properties;
// only the caption and the rectangle differ from one button to the next.
ctlStyledButton* makeButton(QWidget* parent, const QString& caption, QRect place) {
    auto* button = new ctlStyledButton(parent);
    const FontValue arial{QStringLiteral("Arial"), 8.25};
    button->ReadProperties(bagOf({{"BTYPE", 3},
                                  {"TX", caption},
                                  {"ENAB", true},
                                  {"FONT", QVariant::fromValue(arial)},
                                  {"COLTYPE", 1},
                                  {"FOCUSR", true},
                                  {"BCOL", QVariant::fromValue<COLORREF>(14933984)},
                                  {"BCOLO", QVariant::fromValue<COLORREF>(14933984)},
                                  {"FCOL", QVariant::fromValue<COLORREF>(0)},
                                  {"FCOLO", QVariant::fromValue<COLORREF>(0)},
                                  {"MCOL", QVariant::fromValue<COLORREF>(12632256)},
                                  {"MPTR", QVariant::fromValue<short>(0)},
                                  {"UMCOL", true},
                                  {"SOFT", false},
                                  {"PICPOS", 0},
                                  {"NGREY", false},
                                  {"FX", 2},
                                  {"HAND", false},
                                  {"CHECK", false},
                                  {"VALUE", false}}));
    button->setGeometry(place);
    return button;
}

} // namespace

// Builds the frame, the page-layout editor, the preview and five buttons. The editor receives the
// same PrinterService, which the window does not own.
frmPrintImage::frmPrintImage(printer::PrinterService& printers, QWidget* parent) : QDialog(parent) {
    // With this attribute, any close (Cancel, or the frame's cancel action) destroys the window.
    // Each print command therefore needs a new window, and no pointer to it may be used once it
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print"));
    setModal(true);
    // Only the size of the converted rectangle is used, so the window cannot be resized.
    setFixedSize(fromTwips(0, 0, 11145, 7695).size());

    wfm = new ctlWindowFrame(this);
    wfm->ReadProperties(
        bagOf({{"picturerightwidth", 84},
               {"formborderleftwidth", 4},
               {"formborderbottomheight", 4},
               {"formborderrightwidth", 4},
               {"allowmaximize", false},
               // A modal window cannot be minimised: the program would wait on a window out of sight.
               {"allowminimize", false},
               {"captionfont", QVariant::fromValue(FontValue{QStringLiteral("Trebuchet MS"), 9, true, true})},
               {"captioncolor", QVariant::fromValue<COLORREF>(8388608)},
               {"minimizetotray", false},
               {"traytip", QStringLiteral(" Print ")}}));
    wfm->setCancelAction([this] { close(); });

    imagePrinter = new ctlImagePrinter(printers, this);
    imagePrinter->move(fromTwips(120, 360, 0, 0).topLeft());
    // Starting values for the editor are colour on, a 5 × 5 inch picture and its background
    // colour. ShowPrint replaces the picture size whenever it is given a non-null picture.
    imagePrinter->ReadProperties(bagOf({{"ColorMode", QVariant::fromValue<short>(1)},
                                        {"ImageHeight", 5.0},
                                        {"ImageWidth", 5.0},
                                        {"BackColor", QVariant::fromValue<COLORREF>(16761024)}}));

    imagePreview = new ctlImagePreview(this);
    imagePreview->setGeometry(fromTwips(5880, 480, 5055, 5415));

    cmdFitBest = makeButton(this, QStringLiteral("Best fit"), fromTwips(5880, 6120, 1215, 375));
    cmdFitCenter = makeButton(this, QStringLiteral("Center"), fromTwips(5880, 6600, 1215, 375));
    cmdFitReset = makeButton(this, QStringLiteral("Reset"), fromTwips(5880, 7080, 1215, 375));
    cmdPrint = makeButton(this, QStringLiteral("Print"), fromTwips(9720, 6120, 1215, 375));
    cmdCancel = makeButton(this, QStringLiteral("Cancel"), fromTwips(9720, 7080, 1215, 375));

    // FitBest is called with its default argument, so Best fit may turn the page's orientation.
    connect(cmdFitBest, &ctlStyledButton::Click, this, [this] { imagePrinter->FitBest(); });
    connect(cmdFitCenter, &ctlStyledButton::Click, this, [this] { imagePrinter->FitCenter(); });
    connect(cmdFitReset, &ctlStyledButton::Click, this, [this] { imagePrinter->FitReset(); });
    connect(cmdPrint, &ctlStyledButton::Click, this, &frmPrintImage::cmdPrint_Click);
    connect(cmdCancel, &ctlStyledButton::Click, this, [this] { close(); });

    // Default message sink. setMessageSink may replace it, and cmdPrint_Click reports through
    // whichever sink is current.
    m_message = [this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Zarvo Framella 11 Professional"), text);
    };
}

frmPrintImage::~frmPrintImage() = default;

// The preview and the editor share the same PicturePtr. With a null picture, the picture fields
// keep their earlier values, such as the 5 × 5 set in the constructor.
void frmPrintImage::ShowPrint(const PicturePtr& picture) {
    imagePreview->SetPicture(picture);
    imagePrinter->SetPicture(picture);
    if (picture) {
        // Sizes come from HIMETRIC units, hundredths of a millimetre, 2540 to the inch.
        imagePrinter->SetImageWidth(static_cast<float>(printing::naturalInchesRounded(picture->widthHimetric())));
        imagePrinter->SetImageHeight(static_cast<float>(printing::naturalInchesRounded(picture->heightHimetric())));
    }
    // Blocks until the window closes; nothing follows this call because closing also disposes of
    // the window.
    exec();
}

// An AppError's own text is shown as is; any other std::exception is wrapped, with what() decoded
// as local 8-bit text. Other thrown types are not caught here.
void frmPrintImage::cmdPrint_Click() {
    // A print that cannot be made says why; the window stays open so the user can mend the fields.
    try {
        imagePrinter->PrintImage();
    } catch (const AppError& error) {
        m_message(error.description());
    } catch (const std::exception& error) {
        m_message(QStringLiteral("The picture could not be printed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}
