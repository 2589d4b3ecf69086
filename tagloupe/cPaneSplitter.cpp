// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/cPaneSplitter.h"

#include "common/AppError.h"
#include "common/Rounding.h"
#include "platform/dialogs/ScreenService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

namespace {

// A checkerboard of single pixels, 16 x 8, two bytes a row.
constexpr std::array<std::uint32_t, 4> kPattern{0xAAAA5555u, 0xAAAA5555u, 0xAAAA5555u, 0xAAAA5555u};

// Moves a pane; a negative size can't be placed and leaves the pane where it was.
void movePane(QWidget* pane, int left, int top, int width, int height) {
    if (pane == nullptr || width < 0 || height < 0)
        return;
    pane->setGeometry(left, top, width, height);
}

} // namespace

cPaneSplitter::cPaneSplitter(dialogs::ScreenService& screen, QString programName, QObject* parent)
    : QObject(parent), m_screen(screen), m_programName(std::move(programName)) {
    if (m_programName.isEmpty())
        m_programName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

cPaneSplitter::~cPaneSplitter() {
    if (m_barShown)
        drawDragBar();
    if (m_dragging)
        m_screen.releaseCursor();
    deleteDragBrush();
}

void cPaneSplitter::raiseInvalidValue() const {
    throw AppError(errors::kInvalidPropertyValue, QStringLiteral("Invalid property value"),
                   m_programName + QStringLiteral(".cPaneSplitter"));
}

int cPaneSplitter::checkedPane(int pane) {
    if (pane != 1 && pane != 2)
        throw AppError(errors::kSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return pane - 1;
}

Qt::CursorShape cPaneSplitter::cursorShape() const {
    return m_orientation == kStacked ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}

void cPaneSplitter::SetOrientation(int value) {
    if (value == m_orientation)
        return;
    m_orientation = value;
    if (m_container)
        m_container->setCursor(cursorShape());
    Resize();
}

void cPaneSplitter::SetFullDrag(bool value) {
    if (value == m_fullDrag)
        return;
    if (m_barShown)
        drawDragBar(); // a bar left on the screen would never be removed
    m_fullDrag = value;
    if (value)
        deleteDragBrush();
    else
        createDragBrush();
}

float cPaneSplitter::Proportion() {
    if (m_proportion > 1.0f)
        m_proportion = 1.0f;
    return m_proportion * 100.0f;
}

void cPaneSplitter::SetProportion(float percent) {
    if (!(percent >= 0.0f && percent <= 100.0f))
        raiseInvalidValue();
    m_proportion = percent / 100.0f;
    Resize();
}

void cPaneSplitter::SetPosition(int value) {
    if (value == m_position)
        return;
    m_position = value;
    if (m_container) {
        clampPosition();
        updateProportion();
    }
    Resize();
}

void cPaneSplitter::SetSplitterSize(int value) {
    if (value == m_splitterSize)
        return;
    if (value < 0)
        raiseInvalidValue();
    m_splitterSize = value;
    Resize();
}

int cPaneSplitter::MinimumSize(int pane) const {
    return m_minimum[static_cast<std::size_t>(checkedPane(pane))];
}

void cPaneSplitter::SetMinimumSize(int pane, int value) {
    int& slot = m_minimum[static_cast<std::size_t>(checkedPane(pane))];
    if (slot == value)
        return;
    slot = value;
    Resize();
}

int cPaneSplitter::MaximumSize(int pane) const {
    return m_maximum[static_cast<std::size_t>(checkedPane(pane))];
}

void cPaneSplitter::SetMaximumSize(int pane, int value) {
    m_maximum[static_cast<std::size_t>(checkedPane(pane))] = value;
}

void cPaneSplitter::Bind(QWidget* leftTop, QWidget* rightBottom) {
    if (!m_container && leftTop)
        m_container = leftTop->parentWidget();
    m_first = leftTop;
    m_second = rightBottom;
    for (QWidget* pane : {leftTop, rightBottom}) {
        if (pane && m_container && pane->parentWidget() != m_container) {
            const bool wasHidden = pane->isHidden();
            pane->setParent(m_container);
            if (!wasHidden)
                pane->show();
        }
        // The sizing cursor belongs to the divider: a pane without a cursor of its own would take
        // the container's.
        if (pane && !pane->testAttribute(Qt::WA_SetCursor))
            pane->setCursor(Qt::ArrowCursor);
    }
    Resize();
}

bool cPaneSplitter::isBound() const {
    return m_container && m_first && m_second;
}

int cPaneSplitter::extent() const {
    if (!m_container)
        return 0;
    const QRect client = m_container->contentsRect();
    return m_orientation == kStacked ? client.height() : client.width();
}

void cPaneSplitter::clampPosition() {
    const int total = extent();
    // Each later rule wins over the earlier ones: minimums over maximums, pane 1 over pane 2.
    if (m_maximum[1] > 0 && total - m_position - m_splitterSize > m_maximum[1])
        m_position = total - m_maximum[1] - m_splitterSize;
    if (m_maximum[0] > 0 && m_position > m_maximum[0])
        m_position = m_maximum[0];
    if (m_minimum[1] > 0 && total - m_position - m_splitterSize < m_minimum[1])
        m_position = total - m_minimum[1] - m_splitterSize;
    if (m_minimum[0] > 0 && m_position < m_minimum[0])
        m_position = m_minimum[0];
}

void cPaneSplitter::updateProportion() {
    const int total = extent();
    // An empty container has no meaningful fraction; the last one stays.
    if (total > 0)
        m_proportion = static_cast<float>(m_position) / static_cast<float>(total);
}

void cPaneSplitter::Resize() {
    if (!isBound())
        return;
    if (m_keepProportion) {
        m_position = rounding::roundToInt(static_cast<double>(extent()) * static_cast<double>(m_proportion));
        clampPosition();
    }
    layoutPanes();
}

void cPaneSplitter::layoutPanes() {
    const QRect client = m_container->contentsRect();
    const int p = m_position;
    const int q = p + m_splitterSize;
    if (m_orientation == kStacked) {
        movePane(m_first, client.left(), client.top(), client.width(), p);
        movePane(m_second, client.left(), client.top() + q, client.width(), client.height() - q);
    } else {
        movePane(m_first, client.left(), client.top(), p, client.height());
        movePane(m_second, client.left() + q, client.top(), client.width() - q, client.height());
    }
}

void cPaneSplitter::movePosition(QPoint cursor) {
    const QPoint delta = cursor - m_dragStart;
    m_position = m_dragStartPosition + (m_orientation == kStacked ? delta.y() : delta.x());
    clampPosition();
}

QRect cPaneSplitter::barRect() const {
    const QRect r = m_screen.windowRect(*m_container);
    if (m_orientation == kStacked)
        return QRect(r.left(), r.top() + m_position, r.width(), m_splitterSize);
    return QRect(r.left() + m_position, r.top(), m_splitterSize, r.height());
}

void cPaneSplitter::drawDragBar() {
    m_barShown = !m_barShown;
    if (m_screen.drawsOnDisplay()) {
        m_screen.invertBar(m_bar, m_dragBrush);
        return;
    }
    // The display cannot be drawn on: the bar is a child of the container's window, over its panes,
    // placed from the same screen rectangle; drawing it again removes it, as inverting does.
    delete m_overlay;
    if (!m_barShown || !m_container)
        return;
    QWidget* window = m_container->window();
    QWidget* bar = dialogs::makeDragBar(m_dragBrush, window).release(); // the window owns it
    bar->setGeometry(QRect(window->mapFromGlobal(m_bar.topLeft()), m_bar.size()));
    bar->show();
    bar->raise();
    m_overlay = bar;
}

bool cPaneSplitter::onDivider(float x, float y) const {
    // The divider is the part of the container that the panes leave uncovered; a press that reaches
    // the container from inside a pane (which passes its mouse presses on) is not on it. A pixel
    // column covers [left, left + width).
    const auto covers = [x, y](const QRect& r) {
        return x >= r.x() && x < r.x() + r.width() && y >= r.y() && y < r.y() + r.height();
    };
    if (!covers(m_container->contentsRect()))
        return false;
    for (const QWidget* pane : {m_first.data(), m_second.data()})
        if (!pane->isHidden() && covers(pane->geometry()))
            return false;
    return true;
}

void cPaneSplitter::MouseDown(short Button, short, float x, float y) {
    if (Button != 1 || !isBound() || !onDivider(x, y))
        return;
    bool cancel = false;
    Q_EMIT Split(x, y, cancel);
    if (cancel)
        return;
    m_dragging = true;
    m_dragStart = m_screen.cursorPos();
    m_dragStartPosition = m_position;
    m_screen.confineCursor(m_screen.windowRect(*m_container));
    if (!m_fullDrag) {
        m_bar = barRect();
        drawDragBar();
    }
}

void cPaneSplitter::MouseMove(short, short, float, float) {
    if (!isBound())
        return;
    m_container->setCursor(cursorShape());
    if (!m_dragging)
        return;
    const QPoint cursor = m_screen.cursorPos();
    if (m_barShown)
        drawDragBar();
    movePosition(cursor);
    if (m_fullDrag) {
        layoutPanes();
        return;
    }
    m_bar = barRect();
    drawDragBar();
}

void cPaneSplitter::MouseUp(short, short, float, float) {
    if (!isBound() || !m_dragging)
        return;
    m_screen.releaseCursor();
    const QPoint cursor = m_screen.cursorPos();
    if (m_barShown)
        drawDragBar();
    movePosition(cursor);
    layoutPanes();
    updateProportion();
    m_dragging = false;
}

void cPaneSplitter::createDragBrush() {
    deleteDragBrush();
    std::array<uchar, 16> bits{};
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        // The words lie in memory low byte first: 0x55 0x55 0xAA 0xAA.
        for (std::size_t b = 0; b < 4; ++b)
            bits[i * 4 + b] = static_cast<uchar>((kPattern[i] >> (8 * b)) & 0xFF);
    }
    // Two bytes a row, each bit one pixel, most significant bit on the left.
    QImage image(16, 8, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const uchar byte = bits[static_cast<std::size_t>(y * 2 + x / 8)];
            image.setPixel(x, y, (byte >> (7 - x % 8)) & 1u);
        }
    m_dragBrush = QBrush(image);
}

void cPaneSplitter::deleteDragBrush() {
    m_dragBrush = QBrush();
}
