// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/frmExifTags.h"

#include "common/AppError.h"
#include "common/Colour.h"
#include "common/InputCodes.h"
#include "common/Rounding.h"
#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/ScreenService.h"
#include "tagloupe/ExifListing.h"
#include "tagloupe/ExifTagsLayout.h"
#include "tagloupe/cCommonDialogs.h"
#include "tagloupe/cPaneSplitter.h"
#include "tagloupe/metadata/PictureMetadata.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <new>

using namespace metadata;

namespace {

// Background of the client area, label, button, splitter and picture pane, applied through
// setBackground.
constexpr COLORREF kFaceColour = 0xE0E0E0;
// Pixels between the pane's edge and the text that says why it shows no picture.
constexpr int kMissingMargin = 8;
// ShowFile appends the failure's description to this text; the trailing space separates the two.
const QString kShowFileError = QStringLiteral("An error occurred trying to show the information for this file: ");
const QString kStartupFailed = QStringLiteral("Graphics Initialisation Failed.");
// Description and pattern pairs separated by "|"; the open dialog's filter index 1 selects the
// JPEG pair.
const QString kOpenFilter = QStringLiteral("JPEG Files (*.jpg)|*.JPG|All Files (*.*)|*.*");
const QString kLegalNotice =
    QStringLiteral("Copyright (C) Zarvo. Free software under the GNU General Public License, version 2 or later.");

// Design places in twips.
struct TwipsRect {
    // Twips, converted to pixels by placeTwips, which divides each value by the twips per pixel of
    // its axis and rounds.
    double left, top, width, height;
};
// With 15 twips per pixel, for example, this becomes 4, 16, 73, 21 pixels (60 / 15, 240 / 15, 1095
// / 15, 315 / 15).
constexpr TwipsRect kLblFilename{60, 240, 1095, 315};
constexpr TwipsRect kTxtFilename{1200, 180, 7215, 375};
constexpr TwipsRect kCmdOpen{8520, 180, 1035, 375};
// The separator runs from X1 to X2, 10140 twips wide, and is one pixel high (twipsPerPixelY
// twips).
constexpr double kLinSepX1 = 60, kLinSepY = 660, kLinSepX2 = 10200;
// The splitter's container; picImage and lstEXIFTags are placed relative to its top-left corner.
constexpr TwipsRect kPicSplit{60, 720, 9435, 6195};
constexpr TwipsRect kPicImage{0, 0, 7035, 6075};
constexpr TwipsRect kLstExifTags{7140, 0, 2235, 6105};
// The window's outer size is 9690 x 7200 twips; its client area is that less the frame and caption.
constexpr int kClientWidthPx = 638;
constexpr int kClientHeightPx = 449;

// Both the Window and Button roles are set so that plain widgets and the push button take the
// colour; a plain QWidget paints its Window colour only with auto-fill on.
void setBackground(QWidget* widget, COLORREF colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colours::toQColor(colour));
    palette.setColor(QPalette::Button, colours::toQColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

namespace {

/// Screen readers meet the picture pane as a graphic, named like the pane.
QAccessibleInterface* picturePaneAccessible(const QString& className, QObject* object) {
    // Queried for each object whose accessible interface is requested; returning null for every
    // other class leaves the answer to the other factories.
    if (className == QLatin1String("PicturePane") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

/// The tag list's lines as the list draws them, with a tooltip holding the whole line wherever the
/// list does not show all of it: a line running past the list's edge, or a value with line breaks,
/// which the list cuts after its first line ("…"). The tooltip wraps to the screen; a line too long
/// for any tooltip (a maker note of thousands of bytes) shows its first kTipCharacters characters.
class WholeLineTips final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Caps the tooltip text; longer lines are cut at this many characters and end with " …".
    static constexpr int kTipCharacters = 2000;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Help events other than tooltips (What's This and the like) keep the base behaviour.
        if (event->type() != QEvent::ToolTip || !view)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QString text = index.data(Qt::DisplayRole).toString();
        // The whole line is in view: any tooltip left from another row is hidden and the event
        // counts as handled, so the base tooltip never appears.
        if (!isCut(item, text, view)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // A 5000-character maker note, for example, shows its first 2000 characters followed by "
        // …".
        if (text.size() > kTipCharacters)
            text = text.left(kTipCharacters) + QStringLiteral(" …");
        // Passing the row's rectangle makes the tooltip close once the cursor leaves that row.
        QToolTip::showText(event->globalPos(), tipText(text), view->viewport(), option.rect);
        return true;
    }

private:
    /// Whether the list shows `text` only in part: its widest line does not fit the part of the row
    /// in view (less the margins the style keeps), or it has more lines than the row.
    static bool isCut(const QStyleOptionViewItem& item, const QString& text, const QAbstractItemView* view) {
        const QStyle* style = view->style();
        // The style's focus-frame margin plus one, kept on each side of the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
        // The text rectangle is clipped to the viewport, so a row scrolled partly out of view
        // counts as cut.
        const QRect shown = room.intersected(view->viewport()->rect()).adjusted(margin, 0, -margin, 0);
        const QStringList lines = text.split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, item.fontMetrics.horizontalAdvance(line));
        const int left = room.left() + margin;
        // Example: a text left of 3 with a widest line of 200 px, against a shown right edge of
        // 150, gives 203 > 151, so the line is cut; a left edge scrolled out of view also counts
        // as cut.
        if (left < shown.left() || left + widest > shown.right() + 1)
            return true;
        // Only multi-line text can be cut by height: for example, 3 lines at 13 px need 39 px,
        // more than a 17 px row.
        return lines.size() > 1 && lines.size() * item.fontMetrics.height() > room.height();
    }

    /// Rich text, so the tooltip wraps the line instead of running off the screen.
    static QString tipText(const QString& text) {
        // Escaping makes "<" and "&" in tag values appear literally; pre-wrap keeps spaces and
        // breaks while letting long lines wrap.
        return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
    }
};

} // namespace

PicturePane::PicturePane(QWidget* parent) : QWidget(parent) {
    // The static initialiser runs once, so the factory is installed only when the first pane is
    // built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(picturePaneAccessible);
        return true;
    }();
    (void)factoryInstalled;
}

void PicturePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a callback the pane shows only the background its palette fills.
    if (!onPaint)
        return;
    // Nothing may leave a paint event; a picture that can't be drawn leaves the pane empty.
    try {
        onPaint(painter);
    } catch (...) {
    }
}

frmExifTags::frmExifTags(MetadataComponent& component, dialogs::DialogService& dialogs, dialogs::ScreenService& screen,
                         QWidget* parent)
    : QMainWindow(parent), m_component(component), m_dialogs(dialogs), m_screen(screen) {
    setWindowTitle(kTitle);
    QFont font;
    // The first family available on the system is used; the other is the fallback.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(8.25);
    setFont(font);
    buildMenus();
    buildControls();
    // The client area keeps its design size because the menu bar's preferred height is added below
    // it.
    resize(kClientWidthPx, kClientHeightPx + menuBar()->sizeHint().height());
    // Must follow buildControls: startUp binds the splitter to picImage and lstEXIFTags.
    startUp();
}

frmExifTags::~frmExifTags() {
    // shutDown is guarded, so a close followed by destruction releases the image and component
    // once.
    shutDown();
    // The panes go with the window; the splitter must not outlive its view of them.
    m_splitter.reset();
}

void frmExifTags::placeTwips(QWidget* widget, double left, double top, double width, double height) {
    // Twips per pixel are integers; each axis is divided by its own factor.
    const int tx = m_screen.twipsPerPixelX();
    const int ty = m_screen.twipsPerPixelY();
    widget->setGeometry(rounding::roundToInt(left / tx), rounding::roundToInt(top / ty),
                        rounding::roundToInt(width / tx), rounding::roundToInt(height / ty));
}

void frmExifTags::buildMenus() {
    mnufile = menuBar()->addMenu(QStringLiteral("&File"));
    mnufile->setObjectName(QStringLiteral("mnufile"));
    mnufileopen = mnufile->addAction(QStringLiteral("&Open..."));
    mnufileopen->setObjectName(QStringLiteral("mnufileopen"));
    mnufileopen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnufile->addSeparator()->setObjectName(QStringLiteral("mnufilesplit"));
    mnufilequit = mnufile->addAction(QStringLiteral("&Quit"));
    mnufilequit->setObjectName(QStringLiteral("mnufilequit"));
    mnufilequit->setShortcut(QKeySequence(Qt::Key_F4));
    mnuhelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
    mnuhelpabout = mnuhelp->addAction(QStringLiteral("&About Zarvo EXIF Viewer..."));
    mnuhelpabout->setObjectName(QStringLiteral("mnuhelpabout"));

    // The menu item and cmdOpen both run openCommand.
    connect(mnufileopen, &QAction::triggered, this, &frmExifTags::openCommand);
    connect(mnufilequit, &QAction::triggered, this, &QWidget::close);
    connect(mnuhelpabout, &QAction::triggered, this, &frmExifTags::showAbout);
}

void frmExifTags::buildControls() {
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setBackground(m_client, kFaceColour);
    setCentralWidget(m_client);
    // The client's resize events reach eventFilter, which runs layoutWindow.
    m_client->installEventFilter(this);

    lblFilename = new QLabel(QStringLiteral("&Filename:"), m_client);
    lblFilename->setObjectName(QStringLiteral("lblFilename"));
    setBackground(lblFilename, kFaceColour);
    placeTwips(lblFilename, kLblFilename.left, kLblFilename.top, kLblFilename.width, kLblFilename.height);

    txtFilename = new QLineEdit(m_client);
    txtFilename->setObjectName(QStringLiteral("txtFilename"));
    placeTwips(txtFilename, kTxtFilename.left, kTxtFilename.top, kTxtFilename.width, kTxtFilename.height);
    lblFilename->setBuddy(txtFilename);

    cmdOpen = new QPushButton(QStringLiteral("&Open..."), m_client);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    setBackground(cmdOpen, kFaceColour);
    placeTwips(cmdOpen, kCmdOpen.left, kCmdOpen.top, kCmdOpen.width, kCmdOpen.height);
    connect(cmdOpen, &QPushButton::clicked, this, &frmExifTags::openCommand);

    linSep = new QFrame(m_client);
    linSep->setObjectName(QStringLiteral("linSep"));
    setBackground(linSep, colours::systemColour(colours::kScrollBar));
    // A height of twipsPerPixelY twips comes to exactly one pixel.
    placeTwips(linSep, kLinSepX1, kLinSepY, kLinSepX2 - kLinSepX1, m_screen.twipsPerPixelY());

    picSplit = new QWidget(m_client);
    picSplit->setObjectName(QStringLiteral("picSplit"));
    setBackground(picSplit, kFaceColour);
    // Mouse tracking delivers moves without a held button, so the splitter can set the sizing
    // cursor as the mouse crosses the divider.
    picSplit->setMouseTracking(true);
    placeTwips(picSplit, kPicSplit.left, kPicSplit.top, kPicSplit.width, kPicSplit.height);
    // eventFilter forwards picSplit's resize and mouse events to the splitter.
    picSplit->installEventFilter(this);

    picImage = new PicturePane(picSplit);
    picImage->setObjectName(QStringLiteral("picImage"));
    picImage->setAccessibleName(QStringLiteral("Picture"));
    setBackground(picImage, kFaceColour);
    placeTwips(picImage, kPicImage.left, kPicImage.top, kPicImage.width, kPicImage.height);
    // The callback captures this; picImage is a child of this window and is destroyed with it.
    picImage->onPaint = [this](QPainter& painter) { paintPicture(painter); };
    // A resize of the pane makes eventFilter prepare the scaled picture again.
    picImage->installEventFilter(this);

    lstEXIFTags = new QListWidget(picSplit);
    lstEXIFTags->setObjectName(QStringLiteral("lstEXIFTags"));
    lstEXIFTags->setAccessibleName(QStringLiteral("EXIF items"));
    // Items stay in the order ListExifTags adds them.
    lstEXIFTags->setSortingEnabled(false);
    lstEXIFTags->setUniformItemSizes(true);
    // The list is the delegate's parent and deletes it.
    lstEXIFTags->setItemDelegate(new WholeLineTips(lstEXIFTags));
    placeTwips(lstEXIFTags, kLstExifTags.left, kLstExifTags.top, kLstExifTags.width, kLstExifTags.height);
}

void frmExifTags::startUp() {
    // Side by side with FullDrag off: an inverted bar follows a drag and the panes move on
    // release. Bind takes picSplit, picImage's parent, as the container.
    m_splitter = std::make_unique<cPaneSplitter>(m_screen);
    m_splitter->SetOrientation(cPaneSplitter::kSideBySide);
    m_splitter->SetFullDrag(false);
    m_splitter->Bind(picImage, lstEXIFTags);

    // A true result means the graphics component is ready; otherwise the user is told and the
    // window is disabled.
    if (m_component.Startup())
        return;
    m_dialogs.showMessage(this, kStartupFailed, dialogs::MessageIcon::Exclamation, kTitle);
    disableEverything();
}

void frmExifTags::disableEverything() {
    // Every widget but the client is disabled; OpenFile checks mnufileopen's enabled state, so it
    // then ignores any path passed in.
    for (QWidget* child : findChildren<QWidget*>())
        if (child != m_client)
            child->setEnabled(false);
    for (QAction* action : findChildren<QAction*>())
        action->setEnabled(false);
    for (QMenu* menu : {mnufile, mnuhelp})
        menu->menuAction()->setEnabled(false);
}

void frmExifTags::openCommand() {
    // Made for this one command and dropped when it returns.
    cCommonDialogs dialogs(m_dialogs);
    OpenFileArgs args;
    args.FileMustExist = true;
    args.Filter = kOpenFilter;
    args.FilterIndex = 1;
    args.DefaultExt = QStringLiteral("JPG");
    args.Owner = this;
    // False on cancel; the name box and the shown file stay as they were.
    if (!dialogs.GetOpenFileName(args))
        return;
    txtFilename->setText(args.Filename);
    ShowFile(args.Filename);
}

void frmExifTags::OpenFile(const QString& path) {
    // Disabled after a failed startup; a path arriving then is ignored.
    if (!mnufileopen->isEnabled())
        return;
    // The open dialog only returns files that exist; a path that is no readable file is refused
    // with ShowFile's message and leaves no name in the box.
    const QFileInfo info(path);
    // The box receives only a readable file's path, but ShowFile runs for any path so that its
    // message reports the failure.
    if (info.isFile() && info.isReadable())
        txtFilename->setText(path);
    ShowFile(path);
}

void frmExifTags::ShowFile(const QString& path) {
    // The old list and image go first, so a failed load never shows the previous file's picture.
    lstEXIFTags->clear();
    m_currentImage.reset();
    picImage->update();
    QString failure;
    try {
        m_currentImage = std::make_unique<MetadataImage>();
        m_currentImage->LoadFile(path);
        ListExifTags(*m_currentImage);
        prepareScaledPicture();
        picImage->setAccessibleDescription(missingPictureText());
        // repaint draws at once, after the scaled picture is ready, instead of waiting for the
        // event loop.
        picImage->repaint();
        return;
    } catch (const AppError& error) {
        failure = error.description();
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("there is not enough memory for this picture.");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // With no image, paintPicture draws nothing; the update clears whatever was drawn.
    m_currentImage.reset();
    picImage->setAccessibleDescription({});
    picImage->update();
    m_dialogs.showMessage(this, kShowFileError + failure, dialogs::MessageIcon::Information, kTitle);
}

void frmExifTags::ListExifTags(const MetadataImage& image) {
    // Items are numbered from 1, so indices run 1 ... count.
    const int count = image.ExifItemCount();
    for (int i = 1; i <= count; ++i)
        lstEXIFTags->addItem(exifTagLine(image.ExifItem(i)));
}

void frmExifTags::prepareScaledPicture() {
    // Scaling a photograph takes a while; doing it here keeps the paint that follows to drawing.
    // The same device size as the paint asks for (the pane's rectangle at the screen's density).
    const QSize size = pictureDestination();
    // Skipped when there is no image or the pane has no area; the whole picture is requested in
    // device pixels.
    if (m_currentImage && !size.isEmpty())
        m_currentImage->scaledPart(m_currentImage->picture().rect(),
                                   DrawingSurface::deviceSize(size, picImage->devicePixelRatioF()), true);
}

QSize frmExifTags::pictureDestination() const {
    const int tx = m_screen.twipsPerPixelX();
    const int ty = m_screen.twipsPerPixelY();
    const QRect inner = picImage->contentsRect();
    // Example: 469 px at 15 twips per pixel gives 469 × 15 = 7035 twips, and 7035 / 15 = 469 px.
    const int width = rounding::roundToInt(static_cast<double>(inner.width()) * tx) / tx;
    const int height = rounding::roundToInt(static_cast<double>(inner.height()) * ty) / ty;
    return {width, height};
}

void frmExifTags::paintPicture(QPainter& painter) {
    if (!m_currentImage)
        return;
    // A non-empty PictureMissing holds the reason there is no picture; the text replaces the
    // drawing.
    if (!m_currentImage->PictureMissing().isEmpty()) {
        paintMissingPicture(painter);
        return;
    }
    // The surface wraps this paint's painter only and is detached before the painter ends.
    DrawingSurface surface;
    surface.Attach(painter);
    surface.SetQuality(DrawingSurface::kQualitySmooth);
    const QSize size = pictureDestination();
    surface.DrawStretched(*m_currentImage, 0, 0, size.width(), size.height(), 0, 0, m_currentImage->PixelWidth(),
                          m_currentImage->PixelHeight(), DrawingSurface::kUnitPixel, 0, 0, 0);
    surface.Detach();
}

QString frmExifTags::missingPictureText() const {
    if (!m_currentImage || m_currentImage->PictureMissing().isEmpty())
        return {};
    return QStringLiteral("No picture to show: ") + m_currentImage->PictureMissing();
}

void frmExifTags::paintMissingPicture(QPainter& painter) {
    // Why the pane stays empty, in the middle of it; the items beside it are listed as usual.
    const QRect area =
        picImage->contentsRect().adjusted(kMissingMargin, kMissingMargin, -kMissingMargin, -kMissingMargin);
    // A pane narrower or lower than 16 pixels leaves no room, and nothing is drawn; a 469 × 405
    // contents area, for example, gives 453 × 389.
    if (area.isEmpty())
        return;
    painter.setPen(picImage->palette().color(QPalette::WindowText));
    painter.setFont(picImage->font());
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, missingPictureText());
}

void frmExifTags::layoutWindow() {
    const int tx = m_screen.twipsPerPixelX();
    const int ty = m_screen.twipsPerPixelY();
    ExifTagsLayoutInputs in;
    // The layout is computed in twips: pixel sizes are multiplied by twips per pixel and the
    // results converted back by px.
    in.innerWidth = static_cast<double>(m_client->width()) * tx;
    in.innerHeight = static_cast<double>(m_client->height()) * ty;
    in.tx = tx;
    in.ty = ty;
    in.linSepX1 = static_cast<double>(linSep->x()) * tx;
    in.txtFilenameLeft = static_cast<double>(txtFilename->x()) * tx;
    in.txtFilenameWidth = static_cast<double>(txtFilename->width()) * tx;
    in.cmdOpenWidth = static_cast<double>(cmdOpen->width()) * tx;
    in.picSplitLeft = static_cast<double>(picSplit->x()) * tx;
    in.picSplitTop = static_cast<double>(picSplit->y()) * ty;
    const ExifTagsLayout out = computeExifTagsLayout(in);

    const auto px = [](double twips, int perPixel) { return rounding::roundToInt(twips / perPixel); };
    // Each output is optional; an absent one leaves the control as it is. Example: X2 10200 less
    // X1 60 at 15 twips gives 676 px; negative widths become 0.
    if (out.linSepX2)
        linSep->resize(std::max(0, px(*out.linSepX2 - in.linSepX1, tx)), linSep->height());
    if (out.txtFilenameWidth)
        txtFilename->resize(px(*out.txtFilenameWidth, tx), txtFilename->height());
    if (out.cmdOpenLeft)
        cmdOpen->move(px(*out.cmdOpenLeft, tx), cmdOpen->y());
    // picSplit is resized only when both sizes are given; its resize event then relays the
    // splitter.
    if (out.picSplitWidth && out.picSplitHeight)
        picSplit->resize(px(*out.picSplitWidth, tx), px(*out.picSplitHeight, ty));
}

void frmExifTags::showAbout() {
    const QString text = kTitle + QLatin1Char('\n') + QStringLiteral("Version 1.0") + QLatin1Char('\n') +
                         QLatin1Char('\n') + kLegalNotice;
    m_dialogs.showMessage(this, text, dialogs::MessageIcon::Information, kTitle);
}

void frmExifTags::shutDown() {
    // closeEvent and the destructor both call this; the flag makes the second call do nothing.
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_currentImage) {
        m_currentImage->Release();
        m_currentImage.reset();
    }
    m_component.Shutdown();
}

void frmExifTags::closeEvent(QCloseEvent* event) {
    shutDown();
    // Accepting lets the window close.
    event->accept();
}

bool frmExifTags::eventFilter(QObject* watched, QEvent* event) {
    // A client resize runs layoutWindow, which may resize picSplit; that resize relays the panes,
    // and picImage's own resize then prepares the scaled picture.
    if (watched == m_client && event->type() == QEvent::Resize) {
        layoutWindow();
    } else if (watched == picImage && event->type() == QEvent::Resize) {
        try {
            // Nothing may leave an event filter, so a scaling failure is dropped here.
            prepareScaledPicture();
        } catch (const std::exception&) {
            // The paint will try again and draw nothing if it fails too.
        }
    } else if (watched == picSplit) {
        switch (event->type()) {
        case QEvent::Resize:
            if (m_splitter)
                m_splitter->Resize();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            if (!m_splitter)
                break;
            // The position is in picSplit's coordinates, the container pixels the splitter
            // expects.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const auto x = static_cast<float>(mouse->position().x());
            const auto y = static_cast<float>(mouse->position().y());
            const short shift = shiftCode(mouse->modifiers());
            // Press and release pass the button that changed, while a move passes every button
            // held.
            if (event->type() == QEvent::MouseButtonPress)
                m_splitter->MouseDown(mouseButtonCode(mouse->button()), shift, x, y);
            else if (event->type() == QEvent::MouseMove)
                m_splitter->MouseMove(mouseButtonCode(mouse->buttons()), shift, x, y);
            else
                m_splitter->MouseUp(mouseButtonCode(mouse->button()), shift, x, y);
            // Mouse events on picSplit are consumed here; resize and all other events go on to the
            // base filter.
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
