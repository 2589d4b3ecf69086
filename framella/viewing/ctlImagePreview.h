// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/BackgroundWork.h"
#include "common/Colour.h"
#include "common/Picture.h"
#include "common/PropertyTable.h"
#include "framella/viewing/PreviewGeometry.h"
#include "framella/viewing/PreviewRenderer.h"

#include <QWidget>

class PropertyBag;
class QMenu;
class QScrollBar;
class QSlider;
class QTimer;

namespace preview {
class FrameView;
}

/// The zoomable preview: one picture at a zoom of 10 to 5000 % in a scrollable frame, with a zoom
/// slider under it, a border around it and a right-click menu of four zoom levels. Ctrl + wheel
/// zooms about the pointer, the wheel scrolls (Shift + wheel sideways), a left drag pans and + / - /
/// 0 zoom from the keyboard. Only the part of the picture that the frame shows is drawn, in kept
/// tiles. Owned by its parent window; GUI thread only.
class ctlImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit ctlImagePreview(QWidget* parent = nullptr);
    ~ctlImagePreview() override;

    PicturePtr Picture() const { return m_picture; }
    /// Stores the picture (shared, never copied), then sizes it for the zoom and sets the bars.
    void SetPicture(PicturePtr value);
    /// The same, with a small image of the whole picture (its thumbnail) shown scaled at once while
    /// the picture itself is decoded or played in the background.
    void showPicture(PicturePtr value, QImage atHand);
    /// Whether what the frame shows is the picture itself at the zoom (nothing stands in for it and
    /// no work for it is outstanding).
    bool showsPictureSharp() const;
    /// Percent, 10..5000; a value outside is brought into the range.
    int Zoom() const;
    void SetZoom(int value);
    bool ShowZoomSlider() const { return m_showZoomSlider; }
    void SetShowZoomSlider(bool value);
    COLORREF BorderColor() const { return m_borderColor; }
    void SetBorderColor(COLORREF value);
    /// Pixels; the layout uses a new width at the next resize.
    short BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(short value);
    /// The frame's background; writing it at run time colours the control's own background too.
    COLORREF BackColor() const { return m_frameBackColor; }
    void SetBackColor(COLORREF value);

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    static const PropertyTable<ctlImagePreview>& properties();

    /// Sizes the surface for the zoom and centres it (live while the slider moves).
    void ApplyZoom();
    /// Works the scroll bars out from the surface and the frame (when a change is finished).
    void UpdateScrollBars();

    // The state of the parts, for the windows that hold the control and for tests.
    const preview::Surface& surface() const { return m_surface; }
    const preview::ScrollBarState& verticalBarState() const { return m_vertical; }
    const preview::ScrollBarState& horizontalBarState() const { return m_horizontal; }
    const preview::PreviewLayout& partsLayout() const { return m_layout; }
    /// The frame's inner size in pixels.
    QSize frameSize() const;
    /// What the preview shows instead of the picture when it cannot be drawn; empty otherwise.
    QString errorText() const { return m_renderer.errorText(); }
    /// Words the frame shows where a picture would be (a file that could not be read at all);
    /// empty shows the picture. A picture set later is shown only once the notice is emptied.
    QString notice() const { return m_notice; }
    void setNotice(const QString& text);
    /// The message the frame shows instead of a picture (the notice, or why the picture can no
    /// longer be drawn); empty while there is a picture to show. The scroll bars stay disabled then.
    QString frameMessage() const;
    const preview::PreviewRenderer& renderer() const { return m_renderer; }
    QMenu* zoomMenu() const { return m_menu; }
    QWidget* frameWidget() const;
    QSlider* zoomSlider() const { return m_slider; }
    QScrollBar* verticalBar() const { return m_vbar; }
    QScrollBar* horizontalBar() const { return m_hbar; }
    /// Scrolls to the given bar values (clamped to the bars' ranges) and moves the surface there.
    void scrollTo(int horizontalValue, int verticalValue);
    /// Zooms by `steps` (x1.25 each) keeping the picture point under `anchor` (frame pixels) in place.
    void zoomAbout(int steps, QPointF anchor);

Q_SIGNALS:
    /// A stored property was written.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class preview::FrameView;

    void restoreBackColor(COLORREF value);
    void layoutParts();
    void frameResized();
    void placeSurfaceFromBars();
    void setSurface(const preview::Surface& surface);
    void syncBarWidgets();
    /// Disables both bars when the frame shows a message: there is nothing to scroll over.
    void disableBarsForMessage();
    void refreshSurface();
    void zoomSliderMoved(int value);
    void idleWork();
    void zoomChosen(int zoom);
    /// Sizes the surface for the zoom and works the bars out, drawing once at the final place.
    void zoomAndPlace();
    /// Hands the work the renderer wants to the background pool (one piece at a time).
    void startBackgroundWork();
    void backgroundWorkDone(const preview::PreviewRenderer::Work& work, QImage result, const QString& error);

    // Mouse handling of the frame.
    void frameMousePressed(QMouseEvent* event);
    void frameMouseMoved(QMouseEvent* event);
    void frameMouseReleased(QMouseEvent* event);
    void frameWheel(QWheelEvent* event);
    void paintFrame(QPainter& painter, const QRect& exposed);

    PicturePtr m_picture;
    QString m_notice;
    bool m_showZoomSlider = true;
    COLORREF m_borderColor = colours::systemColour(colours::kWindowText);
    short m_borderWidth = 1;
    COLORREF m_frameBackColor = colours::systemColour(colours::kButtonFace);
    COLORREF m_ownBackColor = colours::systemColour(colours::kButtonFace);
    bool m_rightButton = false;

    preview::PreviewLayout m_layout;
    preview::Surface m_surface;
    preview::ScrollBarState m_vertical;
    preview::ScrollBarState m_horizontal;
    preview::PreviewRenderer m_renderer;

    preview::FrameView* m_frame = nullptr;
    QScrollBar* m_vbar = nullptr;
    QScrollBar* m_hbar = nullptr;
    QSlider* m_slider = nullptr;
    QMenu* m_menu = nullptr;
    QTimer* m_idle = nullptr;

    std::shared_ptr<background::ReplyBox<ctlImagePreview>> m_replies;
    bool m_working = false;
    bool m_holdDrawing = false;

    bool m_panning = false;
    QPoint m_panStart;
    QPoint m_panStartValues;
    bool m_updatingBars = false;
};
