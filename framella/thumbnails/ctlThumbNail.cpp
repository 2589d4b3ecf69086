// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ctlThumbNail.h"

#include "common/AppError.h"
#include "common/Rounding.h"
#include "common/Units.h"
#include "framella/thumbnails/AutoVerbMenu.h"
#include "framella/thumbnails/LoadFailures.h"
#include "framella/viewing/modGraphics.h"
#include "platform/picture/SmoothDraw.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QToolTip>

#include <exception>

#include <algorithm>
#include <utility>

using thumbnails::CellPart;

namespace {

// Only presses on the surface or the picture lead to Click, RightClick or the menu. The check box
// and the name box are handled separately in the mouse handlers.
bool raisesCellEvents(CellPart part) {
    return part == CellPart::Surface || part == CellPart::Picture;
}

/// The picture's own size in pixels.
QSize pixelSize(const Picture& picture) {
    // Himetric extent divided by the factor, rounded half to even, so a value exactly between two
    // pixels goes to the even one.
    return {static_cast<int>(rounding::roundHalfEven(picture.widthHimetric() / units::kHimetricFactor)),
            static_cast<int>(rounding::roundHalfEven(picture.heightHimetric() / units::kHimetricFactor))};
}

/// On a worker: the whole picture drawn at its own size, or smaller to fit `box`. The error
/// description when it cannot be read; a null image for an empty picture.
std::pair<QImage, QString> decodeFitting(const PicturePtr& picture, QSize box) {
    background::yieldToTheWindow();
    try {
        const QSize own = pixelSize(*picture);
        if (own.isEmpty())
            return {};
        // Only shrinks. Own 4000x3000 in a 1920x1080 box becomes 1440x1080, and a picture already
        // within the box keeps its size. expandedTo keeps an extreme shape such as 10000x1, which
        // scales to 1920x0, at 1920x1.
        const QSize size = (own.width() > box.width() || own.height() > box.height())
                               ? own.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                               : own;
        // Transparent, so that parts the picture leaves undrawn stay clear. refreshDrawing later
        // lays this image over the picture background.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The source rect is the picture's own pixel size and the target is the whole image, so
        // the draw itself does the scaling.
        picture->draw(painter, QRectF(image.rect()), QRectF(QPointF(), QSizeF(own)));
        return {image, {}};
    } catch (const AppError& e) {
        // Every exception becomes a description, so nothing escapes onto the pool thread. An empty
        // picture returned earlier, with a null image and an empty error.
        return {QImage(), e.description()};
    } catch (const std::exception& e) {
        return {QImage(), QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {QImage(), QStringLiteral("The picture could not be drawn")};
    }
}

} // namespace

// The cell reports its drawing errors to m_drawingFailure, so they become notices instead of
// message boxes.
ctlThumbNail::ctlThumbNail(QWidget* parent)
    : QWidget(parent),
      m_cell(m_drawingFailure, this),
      m_menu(createAutoVerbMenu(this)),
      m_replies(std::make_shared<background::ReplyBox<ctlThumbNail>>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    m_cell.setDrawnByHost(true);
    m_cell.setDevicePixelRatio(devicePixelRatioF());
    // The cell takes its property defaults, then the widget's current size.
    m_cell.InitProperties();
    m_cell.setSize(width(), height());
}

// Both handlers record the text, mark it fresh and return false. The caller stops, and
// takeDrawingFailure shows the text at its next call.
bool ctlThumbNail::DrawingFailure::askContinue(const QString&, const QString& text) {
    description = text;
    fresh = true;
    return false;
}

bool ctlThumbNail::DrawingFailure::report(const ErrorLocation&, const AppError& error, const QString&) {
    description = error.description();
    fresh = true;
    return false; // the drawing stops; the area keeps its background
}

// The old failure is forgotten first. When the loader throws, the two steps after it are skipped,
// so the notice that was shown stays.
void ctlThumbNail::LoadPictureFromFile(const QString& FileName, const PictureLoader& loader) {
    m_drawingFailure.forget();
    m_cell.LoadPictureFromFile(FileName, loader);
    setNotice({});
    takeDrawingFailure();
}

void ctlThumbNail::Clear() {
    m_drawingFailure.forget();
    setNotice({});
    m_cell.Clear();
}

void ctlThumbNail::takeDrawingFailure() {
    // std::exchange reads and clears the flag in one step, so each failure becomes the notice and
    // raises DrawingFailed once only.
    if (!std::exchange(m_drawingFailure.fresh, false))
        return;
    setNotice(modGraphics::kNoLongerShown + QLatin1Char('\n') + m_drawingFailure.description);
    Q_EMIT DrawingFailed(m_drawingFailure.description);
}

void ctlThumbNail::setNotice(const QString& text) {
    // The same text returns at once, so repeated calls cause no repaint or accessibility change.
    if (text == m_notice)
        return;
    m_notice = text;
    setToolTip(text);
    setAccessibleDescription(text);
    update();
}

ctlThumbNail::~ctlThumbNail() {
    // Workers hold the reply box by shared pointer, so it can outlive this widget. It is closed
    // before the members go.
    m_replies->close();
    // An open editor loses the focus while the children go; this cell must not hear of it then.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
}

void ctlThumbNail::SetPicture(PicturePtr picture) {
    // Compared before SetPicture replaces the cell's picture. Setting the same picture again keeps
    // the notice and the load failure.
    const bool another = picture != m_cell.Picture();
    m_drawingFailure.forget();
    if (another)
        setNotice({});
    m_cell.SetPicture(std::move(picture));
    // A load failure recorded for an earlier picture is cleared once another picture replaces it.
    if (another && !m_cell.loadFailure().isEmpty())
        m_cell.setLoadFailure({});
    takeDrawingFailure();
}

// m_drawPosted turns any number of requests into one queued refreshDrawing. drawingPending reports
// the flag while the call waits.
void ctlThumbNail::cellWantsDrawing(const ThumbNailCell&) {
    // Asked from inside a resize, a paint or a property change: the drawing follows in a turn of
    // its own, once for all of them.
    if (m_drawPosted)
        return;
    m_drawPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_drawPosted = false;
            refreshDrawing();
        },
        Qt::QueuedConnection);
}

QSize ctlThumbNail::decodeBox() const {
    const QScreen* shown = screen();
    // Screen size times the pixel ratio gives device pixels: 1280x720 at 2.0 is 2560x1440. With no
    // screen a fixed 1920x1080 is used. expandedTo makes the box at least the cell's picture area.
    const QSize screenSize = shown ? shown->size() * devicePixelRatioF() : QSize(1920, 1080);
    return screenSize.expandedTo(m_cell.pictureDeviceSize());
}

void ctlThumbNail::refreshDrawing() {
    const PicturePtr picture = m_cell.Picture();
    const QSize size = m_cell.pictureDeviceSize();
    if (!picture || size.isEmpty())
        return;
    // The kept image is reused for the same picture when one of four holds. Either its decode
    // failed, or it is null (an empty picture), or its box covers the needed size, or it is
    // already the picture's full own size. A 1920x1080 box cannot serve a 2500-wide area, unless
    // the picture itself is no larger than what was kept.
    const bool keptFits =
        m_keptPicture == picture && (!m_keptError.isEmpty() || m_kept.isNull() ||
                                     (m_keptBox.width() >= size.width() && m_keptBox.height() >= size.height()) ||
                                     m_kept.size() == pixelSize(*picture));
    if (keptFits) {
        // A failure is shown through the cell's load failure and is not decoded again. The failure
        // is set only when it differs, so repeated refreshes change nothing.
        if (!m_keptError.isEmpty()) {
            if (m_cell.loadFailure() != m_keptError)
                m_cell.setLoadFailure(m_keptError);
            return;
        }
        // An opaque drawing of exactly the area's device size, in the picture background. The kept
        // image is drawn smoothly into the rect that fits the picture's aspect, and when there is
        // no fitted rect only the background is restored.
        QImage drawing(size, QImage::Format_RGB32);
        drawing.fill(ThumbNailCell::pictureBackground());
        const auto fitted =
            modGraphics::fittedRect(picture->widthHimetric(), picture->heightHimetric(), size.width(), size.height());
        if (fitted && !m_kept.isNull()) {
            QPainter painter(&drawing);
            picture::drawImageSmooth(painter, QRectF(fitted->X, fitted->Y, fitted->Width, fitted->Height), m_kept,
                                     QRectF(m_kept.rect()));
        }
        m_cell.restorePictureImage(std::move(drawing));
        return;
    }
    const QSize box = decodeBox();
    // The same picture and box are already queued, so no second job is started. A different box,
    // after a screen change for instance, starts another.
    if (m_decoding == picture && m_decodingBox == box)
        return; // on its way
    m_decoding = picture;
    m_decodingBox = box;
    // The job captures the reply box and the picture, not this, so the widget may be destroyed
    // while it runs.
    background::pool()->start([replies = m_replies, picture, box] {
        auto [image, error] = decodeFitting(picture, box);
        replies->post([picture, box, image = std::move(image), error = std::move(error)](ctlThumbNail& cell) mutable {
            cell.decoded(picture, box, std::move(image), error);
        });
    });
}

void ctlThumbNail::decoded(const PicturePtr& picture, QSize box, QImage image, const QString& error) {
    // Only the reply for the latest request clears the pending mark. A reply for an earlier box is
    // still kept, but drawingPending stays true.
    if (m_decoding == picture && m_decodingBox == box)
        m_decoding.reset();
    // A reply for a picture no longer shown is dropped, after its pending mark was cleared.
    if (picture != m_cell.Picture())
        return; // another picture was set meanwhile
    m_keptPicture = picture;
    m_keptBox = box;
    m_kept = std::move(image);
    m_keptError = error;
    if (error.isEmpty() && !m_cell.loadFailure().isEmpty())
        m_cell.setLoadFailure({});
    // The notice is set before refreshDrawing, which now finds the kept result for this picture
    // and draws from it or sets the load failure. DrawingFailed comes last, once the cell shows
    // the failure.
    setNotice(error.isEmpty() ? QString() : modGraphics::kNoLongerShown + QLatin1Char('\n') + error);
    refreshDrawing();
    if (!error.isEmpty())
        Q_EMIT DrawingFailed(error);
}

bool ctlThumbNail::focusFrameShown() const {
    // While renaming, the editor child has the focus, so the frame stays on.
    if (m_editor && m_editor->hasFocus())
        return true;
    return hasFocus() && m_focusPart != CellPart::CheckBox;
}

void ctlThumbNail::cellChanged(const ThumbNailCell&) {
    update();
}

void ctlThumbNail::cellPropertyChanged(const ThumbNailCell&, const QString& name) {
    Q_EMIT PropertyChanged(name);
}

bool ctlThumbNail::event(QEvent* event) {
    // A picture that could not be drawn tells why.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // A drawing notice is preferred over the cell's load failure.
        const QString why = m_notice.isEmpty() ? m_cell.loadFailure() : m_notice;
        if (why.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), why, this);
        return true;
    }
    // Moved to a screen with another pixel density: the picture is drawn again for it.
    if (event->type() == QEvent::ScreenChangeInternal)
        m_cell.setDevicePixelRatio(devicePixelRatioF());
    return QWidget::event(event);
}

void ctlThumbNail::paintEvent(QPaintEvent*) {
    // The ratio is set again on every paint, so a screen change that brought no event still gets a
    // drawing at the right density.
    m_cell.setDevicePixelRatio(devicePixelRatioF());
    takeDrawingFailure();
    QPainter painter(this);
    paintThumbNailCell(painter, m_cell, CellPaintOptions{focusFrameShown(), this});
    if (m_notice.isEmpty())
        return;
    // The broken-picture mark above the notice, both centred in the picture area.
    const QRect area = m_cell.pictureInnerRect();
    if (area.isEmpty())
        return;
    painter.fillRect(area, ThumbNailCell::pictureBackground());
    // Layout: the text area is the picture area inset by 6. With an area of 100x100 the text area
    // is 88x88; text needing 30 leaves min(48, 88-30-8) = 48 for the mark, and top is
    // text.top()+1. The mark is drawn only when it is at least 16 high; the text then starts 8
    // below it.
    const QRect text = area.adjusted(6, 6, -6, -6);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QRect needed = painter.fontMetrics().boundingRect(text, flags, m_notice);
    const int markHeight = std::min(48, std::max(0, text.height() - needed.height() - 8));
    const int top = text.top() + std::max(0, (text.height() - needed.height() - markHeight - 8) / 2);
    if (markHeight >= 16)
        thumbnails::paintBrokenPictureMark(painter, QRect(text.left(), top, text.width(), markHeight));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(text.left(), top + (markHeight >= 16 ? markHeight + 8 : 0), text.width(), needed.height()),
                     flags, m_notice);
}

void ctlThumbNail::resizeEvent(QResizeEvent*) {
    m_cell.setSize(width(), height());
    takeDrawingFailure();
}

void ctlThumbNail::showEvent(QShowEvent*) {
    m_cell.setDevicePixelRatio(devicePixelRatioF());
    takeDrawingFailure();
    update();
}

void ctlThumbNail::mousePressEvent(QMouseEvent* event) {
    // The pressed part decides what the release does. It also becomes the focus part, so a press
    // on the check box hides the focus frame.
    m_pressedPart = m_cell.partAt(event->position().toPoint());
    m_focusPart = m_pressedPart;
    update();
    // Renaming starts on a left press in the name box when NoRename is off.
    if (m_pressedPart == CellPart::NameBox && !m_cell.NoRename() && event->button() == Qt::LeftButton)
        startRename();
}

void ctlThumbNail::mouseReleaseEvent(QMouseEvent* event) {
    const CellPart pressed = m_pressedPart;
    m_pressedPart = CellPart::Outside;
    // Qt sends a release after the double-click event. It is swallowed so that a double click does
    // not also raise Click.
    if (m_releaseAfterDoubleClick) {
        m_releaseAfterDoubleClick = false;
        return;
    }
    const QPoint pos = event->position().toPoint();
    const CellPart released = m_cell.partAt(pos);
    // The box toggles only when both the left press and the release are on it. A press there never
    // goes on to the cell's click events.
    if (pressed == CellPart::CheckBox) {
        if (released == CellPart::CheckBox && event->button() == Qt::LeftButton)
            m_cell.toggleCheckBox();
        return;
    }
    if (!raisesCellEvents(pressed))
        return;
    // The cell hears of the release even when the pointer left it. It raises an event only when
    // the release is still inside, and click() chooses which one.
    m_cell.mouseReleased(event->button());
    if (released == CellPart::Outside)
        return;
    switch (m_cell.click()) {
    case CellClick::Click:
        Q_EMIT Click();
        break;
    case CellClick::RightClick:
        Q_EMIT RightClick();
        break;
    case CellClick::ShowMenu:
        m_menu->popup(mapToGlobal(pos));
        break;
    }
}

void ctlThumbNail::mouseDoubleClickEvent(QMouseEvent* event) {
    const CellPart part = m_cell.partAt(event->position().toPoint());
    // Parts without cell events treat the second click as another press. A quick double click on
    // the check box therefore toggles it twice.
    if (!raisesCellEvents(part)) {
        mousePressEvent(event);
        return;
    }
    m_releaseAfterDoubleClick = true;
    Q_EMIT DblClick();
}

void ctlThumbNail::focusInEvent(QFocusEvent*) {
    update();
}

void ctlThumbNail::focusOutEvent(QFocusEvent*) {
    update();
}

void ctlThumbNail::startRename() {
    if (m_editor)
        return;
    // A child of this widget, so the name box geometry applies as it is. The connection's receiver
    // is this, so it ends when either object goes.
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(QStringLiteral("txtFileName"));
    m_editor->setFrame(false);
    m_editor->setFont(m_cell.FileNameFont().toQFont());
    m_editor->setText(m_cell.FileName());
    m_editor->setGeometry(m_cell.layout().nameBox);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, colours::toQColor(m_cell.FileNameBackColor()));
    m_editor->setPalette(palette);
    connect(m_editor, &QLineEdit::editingFinished, this, &ctlThumbNail::finishRename);
    m_editor->show();
    m_editor->setFocus(Qt::MouseFocusReason);
}

void ctlThumbNail::finishRename() {
    QLineEdit* editor = m_editor;
    if (!editor)
        return;
    // Cleared first, so the editingFinished that hiding may raise finds no editor and returns.
    // deleteLater is used because this can run inside the editor's own signal.
    m_editor = nullptr;
    m_cell.renameTo(editor->text());
    editor->hide();
    editor->deleteLater();
}
