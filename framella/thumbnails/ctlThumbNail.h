// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/BackgroundWork.h"
#include "common/ErrorReport.h"
#include "framella/thumbnails/ThumbNailCell.h"

#include <QWidget>

#include <memory>

class PictureLoader;
class PropertyBag;
class QLineEdit;
class QMenu;

/// The stand-alone thumbnail cell (the main window's mini preview): a widget around one
/// ThumbNailCell, drawn by the same code as the list's cells. Its picture is decoded once on the
/// program's background pool, at most at the screen's size, and kept: a resize (a splitter step)
/// only scales the kept image, and painting never decodes. Resizes and paints open no message box:
/// a picture that cannot be drawn (its file went or broke since it was listed) shows the
/// broken-picture mark and a notice with the reason in the picture area instead. Owned by its
/// parent widget; GUI thread.
class ctlThumbNail : public QWidget, private CellHost {
    Q_OBJECT
public:
    explicit ctlThumbNail(QWidget* parent = nullptr);
    ~ctlThumbNail() override;

    PicturePtr Picture() const { return m_cell.Picture(); }
    /// Shows the picture; its drawing follows from the background (`drawingPending` until then).
    void SetPicture(PicturePtr picture);
    /// Whether the picture's drawing is still being made.
    bool drawingPending() const { return m_decoding != nullptr || m_drawPosted; }
    QString FileName() const { return m_cell.FileName(); }
    void SetFileName(const QString& value) { m_cell.SetFileName(value); }
    QString FilePath() const { return m_cell.FilePath(); }
    /// Passes the loader's AppError on unchanged; the cell then keeps what it showed.
    void LoadPictureFromFile(const QString& FileName, const PictureLoader& loader);
    void Clear();
    /// What the picture area shows instead of a picture that could not be drawn ("This picture can
    /// no longer be shown." and the reason), or empty. Also the control's tooltip and accessible
    /// description.
    const QString& notice() const { return m_notice; }
    /// Why the picture could not be drawn (the error's description), or empty.
    const QString& drawingFailure() const { return m_drawingFailure.description; }

    int CellPadding() const { return m_cell.CellPadding(); }
    void SetCellPadding(int value) { m_cell.SetCellPadding(value); }
    COLORREF FileNameBackColor() const { return m_cell.FileNameBackColor(); }
    void SetFileNameBackColor(COLORREF value) { m_cell.SetFileNameBackColor(value); }
    FontValue FileNameFont() const { return m_cell.FileNameFont(); }
    void SetFileNameFont(const FontValue& value) { m_cell.SetFileNameFont(value); }
    int PictureBorder() const { return m_cell.PictureBorder(); }
    void SetPictureBorder(int value) { m_cell.SetPictureBorder(value); }
    COLORREF BackColor() const { return m_cell.BackColor(); }
    void SetBackColor(COLORREF value) { m_cell.SetBackColor(value); }
    bool NoRename() const { return m_cell.NoRename(); }
    void SetNoRename(bool value) { m_cell.SetNoRename(value); }
    int Checked() const { return m_cell.Checked(); }
    void SetChecked(int value) { m_cell.SetChecked(value); }
    bool AutoCheckUncheck() const { return m_cell.AutoCheckUncheck(); }
    void SetAutoCheckUncheck(bool value) { m_cell.SetAutoCheckUncheck(value); }
    bool AutoVerbMenu() const { return m_cell.AutoVerbMenu(); }
    void SetAutoVerbMenu(bool value) { m_cell.SetAutoVerbMenu(value); }
    bool FileNameBox() const { return m_cell.FileNameBox(); }
    void SetFileNameBox(bool value) { m_cell.SetFileNameBox(value); }
    bool CheckBox() const { return m_cell.CheckBox(); }
    void SetCheckBox(bool value) { m_cell.SetCheckBox(value); }
    COLORREF FocusColor() const { return m_cell.FocusColor(); }
    void SetFocusColor(COLORREF value) { m_cell.SetFocusColor(value); }
    COLORREF FocusBackColor() const { return m_cell.FocusBackColor(); }
    void SetFocusBackColor(COLORREF value) { m_cell.SetFocusBackColor(value); }
    int BorderStyleFileName() const { return m_cell.BorderStyleFileName(); }
    void SetBorderStyleFileName(int value) { m_cell.SetBorderStyleFileName(value); }
    QString ExternalViewer() const { return m_cell.ExternalViewer(); }
    void SetExternalViewer(const QString& value) { m_cell.SetExternalViewer(value); }
    QString ExternalEditor() const { return m_cell.ExternalEditor(); }
    void SetExternalEditor(const QString& value) { m_cell.SetExternalEditor(value); }
    QString ExternalPrinter() const { return m_cell.ExternalPrinter(); }
    void SetExternalPrinter(const QString& value) { m_cell.SetExternalPrinter(value); }

    void InitProperties() { m_cell.InitProperties(); }
    void ReadProperties(const PropertyBag& bag) { m_cell.ReadProperties(bag); }
    void WriteProperties(PropertyBag& bag) const { m_cell.WriteProperties(bag); }

    ThumbNailCell& cell() { return m_cell; }
    const ThumbNailCell& cell() const { return m_cell; }
    /// The context menu of commands (shown on a right click when AutoVerbMenu is on); its items are
    /// connected by whoever provides the commands.
    QMenu* autoVerbMenu() const { return m_menu; }
    /// Whether the focus frame is shown (the cell, its picture or its name box has the focus).
    bool focusFrameShown() const;

Q_SIGNALS:
    void Click();
    void RightClick();
    void DblClick();
    /// A stored property was written (the host saves its layout then).
    void PropertyChanged(const QString& name);
    /// The picture shown could not be drawn (its file went or broke since it was listed): why.
    void DrawingFailed(const QString& reason);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void cellChanged(const ThumbNailCell& cell) override;
    void cellPropertyChanged(const ThumbNailCell& cell, const QString& name) override;
    void cellWantsDrawing(const ThumbNailCell& cell) override;
    /// Draws the picture area from the kept image, or asks the pool for one.
    void refreshDrawing();
    /// The largest drawing the cell can need: the screen, in device pixels.
    QSize decodeBox() const;
    void decoded(const PicturePtr& picture, QSize box, QImage image, const QString& error);
    void startRename();
    void finishRename();
    /// Shows the failure of the drawing just made, if any, as the notice.
    void takeDrawingFailure();
    void setNotice(const QString& text);

    /// Keeps a drawing's failure for the notice instead of asking in a message box.
    struct DrawingFailure final : ErrorReporter {
        bool askContinue(const QString&, const QString& text) override;
        bool report(const ErrorLocation& where, const AppError& error, const QString& supportAddress) override;
        void forget() {
            description.clear();
            fresh = false;
        }
        QString description;
        bool fresh = false;
    };
    DrawingFailure m_drawingFailure;
    QString m_notice;
    ThumbNailCell m_cell;
    thumbnails::CellPart m_pressedPart = thumbnails::CellPart::Outside;
    thumbnails::CellPart m_focusPart = thumbnails::CellPart::Surface;
    bool m_releaseAfterDoubleClick = false;
    QMenu* m_menu = nullptr;
    QLineEdit* m_editor = nullptr;

    // The picture as decoded in the background for this cell, scaled on every resize.
    std::shared_ptr<background::ReplyBox<ctlThumbNail>> m_replies;
    PicturePtr m_decoding; // on its way from the pool
    QSize m_decodingBox;
    PicturePtr m_keptPicture;
    QSize m_keptBox;
    QImage m_kept;
    QString m_keptError; // why the kept picture could not be drawn
    bool m_drawPosted = false;
};
