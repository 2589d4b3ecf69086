// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/ctlImagePrinter.h"

#include "common/Font.h"
#include "common/PropertyBag.h"
#include "common/PropertyTable.h"
#include "common/Units.h"
#include "framella/printing/PageCanvas.h"
#include "framella/printing/PrintJob.h"
#include "framella/widgets/ctlLabelTextBox.h"
#include "platform/printer/PrinterService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>

#include <cmath>

namespace {

using printing::readNumber;

/// Design positions are twips; the control works in pixels of the 96-dpi layout.
QRect fromTwips(int left, int top, int width, int height) {
    // Each value rounds on its own at 15 twips per pixel: 5655 twips is 377 pixels and 7230 is
    // 482.
    const auto px = [](int twips) { return qRound(units::pixelsFromTwips(twips)); };
    return QRect(px(left), px(top), px(width), px(height));
}

constexpr COLORREF kFieldBack = 16761024;    // 0xFFC0C0
constexpr COLORREF kFieldBorder = 16711680;  // 0xFF0000
constexpr COLORREF kFieldCaption = 12582912; // 0xC00000

ctlLabelTextBox* makeField(QWidget* parent, const QString& caption, const QString& text, QRect place, bool above,
                           int boxWidth) {
    auto* field = new ctlLabelTextBox(parent);
    // An empty bag is read before the styling, so the setters below override whatever that read
    // leaves.
    field->ReadProperties(PropertyBag());
    const FontValue arial{QStringLiteral("Arial"), 8.25};
    field->SetCaption(caption);
    field->SetBackColor(kFieldBack);
    field->SetBorder(true);
    field->SetBorderColor(kFieldBorder);
    field->SetCellPadding(2);
    field->SetFontCaption(arial);
    field->SetFontText(arial);
    field->SetColorCaption(kFieldCaption);
    field->SetAlignmentText(2);
    // Layout 0 puts the caption beside the box, the case fitCaptionBesideBox adjusts; 1 is used
    // for the margin fields.
    field->SetLayout(above ? 1 : 0);
    field->SetWidthTextBox(boxWidth);
    field->setGeometry(place);
    // The Change connections are made later in the constructor, so these first texts trigger no
    // canvas refresh.
    field->SetText(text);
    return field;
}

// The fields were sized for the desktop fonts of their day. Where a caption beside its box comes
// out a pixel or two wider than the room the field leaves it ("Picture height" in Liberation Sans),
// its letters close up by a fraction of a pixel rather than the caption being cut. Captions that
// would need more than kTightestSpacing stay as they are.
constexpr qreal kTightestSpacing = -0.5;

void fitCaptionBesideBox(ctlLabelTextBox* field) {
    QLabel* label = field->label();
    const QString caption = label->text();
    // Only side-by-side fields with a caption are adjusted.
    if (field->Layout() != 0 || caption.isEmpty())
        return;
    // The room left for the caption: the field width less two borders, three paddings and the box.
    const qreal room = field->width() - 2.0 * field->BorderWidth() - 3.0 * field->CellPadding() - field->WidthTextBox();
    QFont font = label->font();
    // Measured at normal spacing, so a later call never starts from a font that is already
    // tightened.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const qreal needed = QFontMetricsF(font).horizontalAdvance(caption);
    if (needed > room) {
        // The spacing is added after every letter, the last one included.
        const qreal spacing = std::floor((room - needed) / caption.size() * 100.0) / 100.0;
        // A caption that would need more than half a pixel less per letter keeps normal spacing.
        if (spacing >= kTightestSpacing)
            font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    }
    // Set whenever the caption is adjusted at all, which also clears an earlier tightening when
    // the caption now fits.
    label->setFont(font);
}

// A number the program writes shows its first digits: the boxes are narrower than a natural size
// with fifteen digits, and a box that showed the last ones would read as another number.
void writeField(ctlLabelTextBox* field, const QString& text) {
    field->SetText(text);
    field->textBox()->setCursorPosition(0);
}

} // namespace

ctlImagePrinter::ctlImagePrinter(printer::PrinterService& printers, QWidget* parent)
    : QWidget(parent), m_printers(printers) {
    // A fixed size: every child below is placed at absolute design positions that do not scale.
    setFixedSize(fromTwips(0, 0, 5655, 7230).size());
    setAutoFillBackground(true);
    setFont(FontValue{QStringLiteral("Arial"), 8.25}.toQFont());
    // A default PageFields supplies the first texts, the same values the property table gives as
    // defaults.
    const printing::PageFields design;

    lblPrinter = new QLabel(QStringLiteral("Printer"), this);
    lblPrinter->move(fromTwips(120, 180, 0, 0).topLeft());
    lblPrinter->adjustSize();
    cboPrinter = new QComboBox(this);
    cboPrinter->setEditable(false);
    cboPrinter->setGeometry(fromTwips(705, 120, 4815, 315));
    cboPrinter->setAccessibleName(QStringLiteral("Printer"));
    // Said at once, not only when Print is pressed: an empty list shows why nothing can be printed.
    cboPrinter->setPlaceholderText(kNoPrinter);
    lblPrinter->setBuddy(cboPrinter);

    // Paper and picture fields put their caption beside a box of width 40; the margin fields put
    // theirs above a box of width 60.
    txtPaperWidth =
        makeField(this, QStringLiteral("Paper width"), design.paperWidth, fromTwips(960, 660, 1695, 405), false, 40);
    txtPaperHeight =
        makeField(this, QStringLiteral("Paper height"), design.paperHeight, fromTwips(2985, 660, 1695, 405), false, 40);
    txtMarginTop =
        makeField(this, QStringLiteral("Top margin"), design.marginTop, fromTwips(2280, 1260, 1095, 645), true, 60);
    m_canvas = new printing::PageCanvas(this);
    m_canvas->setGeometry(fromTwips(1320, 1980, 3015, 3015));
    txtMarginLeft =
        makeField(this, QStringLiteral("Left margin"), design.marginLeft, fromTwips(120, 3165, 1095, 645), true, 60);
    txtMarginRight =
        makeField(this, QStringLiteral("Right margin"), design.marginRight, fromTwips(4425, 3165, 1095, 645), true, 60);
    txtMarginBottom = makeField(this, QStringLiteral("Bottom margin"), design.marginBottom,
                                fromTwips(2280, 5085, 1095, 645), true, 60);
    txtPictureHeight = makeField(this, QStringLiteral("Picture height"), design.pictureHeight,
                                 fromTwips(960, 5880, 1695, 405), false, 40);
    txtPictureWidth = makeField(this, QStringLiteral("Picture width"), design.pictureWidth,
                                fromTwips(2985, 5880, 1695, 405), false, 40);

    lblPaperOrientation = new QLabel(QStringLiteral("Orientation"), this);
    lblPaperOrientation->move(fromTwips(120, 6510, 0, 0).topLeft());
    lblPaperOrientation->adjustSize();
    // The group, owned by this control, makes the two options exclusive; ids 0 and 1 match the
    // optPaperOrientation indexes.
    auto* group = new QButtonGroup(this);
    optPaperOrientation[0] = new QRadioButton(QStringLiteral("Portrait"), this);
    optPaperOrientation[0]->setGeometry(fromTwips(1080, 6510, 975, 195));
    optPaperOrientation[1] = new QRadioButton(QStringLiteral("Landscape"), this);
    optPaperOrientation[1]->setGeometry(fromTwips(2160, 6510, 1215, 195));
    group->addButton(optPaperOrientation[0], 0);
    group->addButton(optPaperOrientation[1], 1);
    // Portrait at the start, matching the design PageFields.
    optPaperOrientation[0]->setChecked(true);
    txtPrintCopy =
        makeField(this, QStringLiteral("Copy(s)"), design.copies, fromTwips(4305, 6420, 1215, 405), false, 30);
    chkPrintColor = new QCheckBox(QStringLiteral("Print in color"), this);
    chkPrintColor->setGeometry(fromTwips(120, 6900, 1335, 195));

    // Every length field redraws the canvas on Change; copies plays no part in the drawing and is
    // not connected.
    for (ctlLabelTextBox* field : {txtPaperWidth, txtPaperHeight, txtMarginTop, txtMarginBottom, txtMarginLeft,
                                   txtMarginRight, txtPictureWidth, txtPictureHeight})
        connect(field, &ctlLabelTextBox::Change, this, &ctlImagePrinter::RefreshCanvas);
    // Only the fields whose caption sits beside the box; a margin field would return at once
    // anyway.
    for (ctlLabelTextBox* field : {txtPaperWidth, txtPaperHeight, txtPictureHeight, txtPictureWidth, txtPrintCopy})
        fitCaptionBesideBox(field);
    // clicked fires on user clicks, not on setChecked, so code that calls selectOrientation
    // refreshes the canvas itself.
    for (QRadioButton* option : optPaperOrientation)
        connect(option, &QRadioButton::clicked, this, &ctlImagePrinter::RefreshCanvas);

    // The tab order follows the page: printer, paper, margins, picture, orientation, copies, colour.
    QWidget::setTabOrder(cboPrinter, txtPaperWidth);
    QWidget::setTabOrder(txtPaperWidth, txtPaperHeight);
    QWidget::setTabOrder(txtPaperHeight, txtMarginTop);
    QWidget::setTabOrder(txtMarginTop, txtMarginLeft);
    QWidget::setTabOrder(txtMarginLeft, txtMarginRight);
    QWidget::setTabOrder(txtMarginRight, txtMarginBottom);
    QWidget::setTabOrder(txtMarginBottom, txtPictureHeight);
    QWidget::setTabOrder(txtPictureHeight, txtPictureWidth);
    QWidget::setTabOrder(txtPictureWidth, optPaperOrientation[0]);
    QWidget::setTabOrder(optPaperOrientation[0], optPaperOrientation[1]);
    QWidget::setTabOrder(optPaperOrientation[1], txtPrintCopy);
    QWidget::setTabOrder(txtPrintCopy, chkPrintColor);

    // applyBackColor already ends with RefreshCanvas; the call after it draws again with the same
    // fields.
    applyBackColor();
    RefreshCanvas();
}

ctlImagePrinter::~ctlImagePrinter() = default;

QWidget* ctlImagePrinter::picCanvas() const {
    return m_canvas;
}

const PropertyTable<ctlImagePrinter>& ctlImagePrinter::properties() {
    using T = ctlImagePrinter;
    // Built once on first use. Orientation and OrientationPortrait are bound to the same getter
    // and setter, and the image sizes are stored as double but set through the float setters.
    static const PropertyTable<T> table =
        PropertyTable<T>()
            .add<QString>("PaperWidth", QStringLiteral("8.5"), &T::paperWidth, &T::SetpaperWidth)
            .add<QString>("PaperHeight", QStringLiteral("11"), &T::paperHeight, &T::SetpaperHeight)
            .add<QString>("MarginTop", QStringLiteral("1"), &T::MarginTop, &T::SetMarginTop)
            .add<QString>("MerginBottom", QStringLiteral("1"), &T::MerginBottom, &T::SetMerginBottom)
            .add<QString>("MarginLeft", QStringLiteral("1.5"), &T::MarginLeft, &T::SetMarginLeft)
            .add<QString>("MarginRight", QStringLiteral("1"), &T::MarginRight, &T::SetMarginRight)
            .add<bool>("Orientation", true, &T::OrientationPortrait, &T::SetOrientationPortrait)
            .add<QString>("Copy", QStringLiteral("1"), &T::Copy, &T::SetCopy)
            .add<short>("ColorMode", short(0), &T::ColorMode, &T::SetColorMode)
            .add<double>("ImageHeight", 6.0, &T::ImageHeight, [](T& c, double v) { c.SetImageHeight(float(v)); })
            .add<double>("ImageWidth", 6.0, &T::ImageWidth, [](T& c, double v) { c.SetImageWidth(float(v)); })
            .add<bool>("OrientationPortrait", true, &T::OrientationPortrait, &T::SetOrientationPortrait)
            .add<PicturePtr>("Picture", PicturePtr(), &T::Picture, &T::SetPicture)
            .add<COLORREF>("BackColor", colours::systemColour(0x0F), &T::BackColor, &T::SetBackColor);
    return table;
}

void ctlImagePrinter::InitProperties() {
    // Hands this control to the shared table, which holds each property's default.
    properties().initialise(*this);
}

void ctlImagePrinter::ReadProperties(const PropertyBag& bag) {
    // A missing picture size keeps the number its field holds, not the stored default.
    const QString width = txtPictureWidth->Text();
    const QString height = txtPictureHeight->Text();
    properties().read(*this, bag);
    // Each key is checked on its own, so a bag holding only one size puts back only the other's
    // text.
    if (!bag.find(QStringLiteral("ImageWidth")))
        txtPictureWidth->SetText(width);
    if (!bag.find(QStringLiteral("ImageHeight")))
        txtPictureHeight->SetText(height);
}

void ctlImagePrinter::WriteProperties(PropertyBag& bag) const {
    properties().write(*this, bag);
}

void ctlImagePrinter::markChanged(const char* name) {
    // Raised by each setter after it has changed the control, with the property's stored name,
    // spelled as in the table.
    Q_EMIT PropertyChanged(QString::fromLatin1(name));
}

// Each expansion defines a getter that returns the field's current text and a setter that writes
// it showing its first digits and raises PropertyChanged; the setters do not redraw, the length
// fields' Change connections do.
#define FIELD_PROPERTY(Getter, Setter, field, name)                                                                    \
    QString ctlImagePrinter::Getter() const {                                                                          \
        return field->Text();                                                                                          \
    }                                                                                                                  \
    void ctlImagePrinter::Setter(const QString& value) {                                                               \
        writeField(field, value);                                                                                      \
        markChanged(name);                                                                                             \
    }
FIELD_PROPERTY(paperWidth, SetpaperWidth, txtPaperWidth, "PaperWidth")
FIELD_PROPERTY(paperHeight, SetpaperHeight, txtPaperHeight, "PaperHeight")
FIELD_PROPERTY(MarginTop, SetMarginTop, txtMarginTop, "MarginTop")
FIELD_PROPERTY(MerginBottom, SetMerginBottom, txtMarginBottom, "MerginBottom")
FIELD_PROPERTY(MarginLeft, SetMarginLeft, txtMarginLeft, "MarginLeft")
FIELD_PROPERTY(MarginRight, SetMarginRight, txtMarginRight, "MarginRight")
FIELD_PROPERTY(Copy, SetCopy, txtPrintCopy, "Copy")
#undef FIELD_PROPERTY

short ctlImagePrinter::ColorMode() const {
    return chkPrintColor->isChecked() ? 1 : 0;
}

void ctlImagePrinter::SetColorMode(short value) {
    // Any non-zero value means colour; ColorMode reads back only 0 or 1.
    chkPrintColor->setChecked(value != 0);
    markChanged("ColorMode");
}

float ctlImagePrinter::ImageWidth() const {
    // Reads the text as readNumber does, so text with no number gives 0.
    return static_cast<float>(readNumber(txtPictureWidth->Text()));
}

void ctlImagePrinter::SetImageWidth(float value) {
    // Written with at most 7 significant digits.
    writeField(txtPictureWidth, printing::formatSingle(value));
    markChanged("ImageWidth");
}

float ctlImagePrinter::ImageHeight() const {
    return static_cast<float>(readNumber(txtPictureHeight->Text()));
}

void ctlImagePrinter::SetImageHeight(float value) {
    writeField(txtPictureHeight, printing::formatSingle(value));
    markChanged("ImageHeight");
}

bool ctlImagePrinter::OrientationPortrait() const {
    return optPaperOrientation[0]->isChecked();
}

void ctlImagePrinter::SetOrientationPortrait(bool value) {
    // selectOrientation changes the buttons without emitting clicked, so the canvas is refreshed
    // here.
    selectOrientation(value);
    RefreshCanvas();
    markChanged("OrientationPortrait");
}

void ctlImagePrinter::SetPicture(const PicturePtr& value) {
    // Only stored here; the fits and the print read it when they run.
    m_picture = value;
    markChanged("Picture");
}

void ctlImagePrinter::SetBackColor(COLORREF value) {
    m_backColor = value;
    applyBackColor();
    markChanged("BackColor");
}

void ctlImagePrinter::applyBackColor() {
    // Converted against the control's current palette before any widget's palette changes.
    const QColor colour = colours::toQColor(m_backColor, palette());
    for (QWidget* w : std::initializer_list<QWidget*>{this, m_canvas, chkPrintColor, optPaperOrientation[0],
                                                      optPaperOrientation[1]}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        // Both Window and the widget's own background role get the colour, for widgets whose
        // background role is not Window.
        p.setColor(w->backgroundRole(), colour);
        w->setPalette(p);
        // With auto fill each widget paints its own palette background instead of showing its
        // parent through.
        w->setAutoFillBackground(true);
    }
    RefreshCanvas();
}

void ctlImagePrinter::selectOrientation(bool portrait) {
    // Both buttons are set explicitly; in the exclusive group, checking one already unchecks the
    // other.
    optPaperOrientation[portrait ? 0 : 1]->setChecked(true);
    optPaperOrientation[portrait ? 1 : 0]->setChecked(false);
}

// The widgets are the only store of the page model; every call reads them afresh.
printing::PageFields ctlImagePrinter::fields() const {
    printing::PageFields f;
    f.paperWidth = txtPaperWidth->Text();
    f.paperHeight = txtPaperHeight->Text();
    f.marginTop = txtMarginTop->Text();
    f.marginBottom = txtMarginBottom->Text();
    f.marginLeft = txtMarginLeft->Text();
    f.marginRight = txtMarginRight->Text();
    f.pictureWidth = txtPictureWidth->Text();
    f.pictureHeight = txtPictureHeight->Text();
    f.copies = txtPrintCopy->Text();
    f.portrait = OrientationPortrait();
    f.colour = chkPrintColor->isChecked();
    return f;
}

// Only the fields the fits change: the paper sizes and copies are never written here.
void ctlImagePrinter::setFields(const printing::PageFields& f) {
    // Each changed text raises its field's Change; unchanged ones stay quiet.
    const auto set = [](ctlLabelTextBox* field, const QString& text) {
        if (field->Text() != text)
            writeField(field, text);
    };
    set(txtMarginLeft, f.marginLeft);
    set(txtMarginRight, f.marginRight);
    set(txtMarginTop, f.marginTop);
    set(txtMarginBottom, f.marginBottom);
    set(txtPictureWidth, f.pictureWidth);
    set(txtPictureHeight, f.pictureHeight);
    // The orientation changes without clicked, so callers refresh the canvas afterwards.
    if (f.portrait != OrientationPortrait())
        selectOrientation(f.portrait);
}

void ctlImagePrinter::RefreshCanvas() {
    // Nothing to draw until the canvas exists.
    if (!m_canvas)
        return;
    const printing::PageFields f = fields();
    // The last layout is passed in, so a value that cannot be computed, for example with a paper
    // width of 0, keeps its last value.
    m_canvasLayout = printing::computeCanvas(f, m_canvas->size(), m_canvasLayout);
    printing::CanvasColours c;
    c.background = colours::toQColor(m_backColor, palette());
    c.paper = colours::toQColor(colours::systemColour(0x05), palette());
    c.marginLine = colours::toQColor(colours::systemColour(0x08), palette());
    // The description uses the texts as typed, so a screen reader hears what the fields show. The
    // first arg call fills %1 to %8 and the second fills %9.
    const QString description =
        QStringLiteral("%1 paper %2 x %3 in, margins left %4, right %5, top %6, bottom %7 in, picture %8 x %9 in")
            .arg(f.portrait ? QStringLiteral("Portrait") : QStringLiteral("Landscape"), f.paperWidth, f.paperHeight,
                 f.marginLeft, f.marginRight, f.marginTop, f.marginBottom, f.pictureWidth)
            .arg(f.pictureHeight);
    m_canvas->setPage(m_canvasLayout, c, description);
}

void ctlImagePrinter::FitBest(bool KeepOrientation) {
    printing::PageFields f = fields();
    // Without a picture the fields go back unchanged and only the canvas is refreshed.
    if (m_picture)
        printing::fitBest(f, m_picture->widthHimetric(), m_picture->heightHimetric(), KeepOrientation);
    // setFields writes only changed texts, each raising Change; the explicit refresh covers a
    // change of orientation.
    setFields(f);
    RefreshCanvas();
}

void ctlImagePrinter::FitCenter() {
    printing::PageFields f = fields();
    // Needs no picture: it centres whatever picture size the fields hold.
    printing::fitCenter(f);
    setFields(f);
    RefreshCanvas();
}

void ctlImagePrinter::FitReset() {
    printing::PageFields f = fields();
    if (m_picture)
        printing::fitReset(f, m_picture->widthHimetric(), m_picture->heightHimetric());
    setFields(f);
    RefreshCanvas();
}

void ctlImagePrinter::RefreshPrinterList() {
    // addItems appends to the list; the first entry is selected whenever the list is not empty.
    cboPrinter->addItems(m_printers.printerNames());
    if (cboPrinter->count() > 0)
        cboPrinter->setCurrentIndex(0);
    // A screen reader meets the empty list with the same words the list shows.
    cboPrinter->setAccessibleDescription(cboPrinter->count() > 0 ? QString() : kNoPrinter);
}

void ctlImagePrinter::PrintImage() {
    // Redraws first so the canvas matches the fields being printed; an AppError from printImage
    // passes on to the caller.
    RefreshCanvas();
    printing::printImage(m_printers, fields(), cboPrinter->currentText(), m_picture);
}

void ctlImagePrinter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only
    // shows the program makes rebuild colours, printers and drawing.
    if (event->spontaneous())
        return;
    // Colours first, then the printer list, then the drawing at the size the control now has.
    applyBackColor();
    RefreshPrinterList();
    RefreshCanvas();
}
