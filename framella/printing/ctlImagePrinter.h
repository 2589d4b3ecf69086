// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Picture.h"
#include "framella/printing/PageLayout.h"

#include <QWidget>

#include <array>

class ctlLabelTextBox;
class PropertyBag;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
template <typename Owner> class PropertyTable;

namespace printer {
class PrinterService;
}

namespace printing {
/// The page drawing of the editor: paper, shadow, dotted margin outline and picture rectangle.
/// Draws through renderCanvas at the screen's device pixels; exposes the layout to accessibility.
class PageCanvas;
} // namespace printing

/// The page-layout editor of the print window: nine labelled fields (paper, margins, picture size,
/// copies), the orientation options, colour printing, the printer list and a drawing of the page.
/// The field texts are the page model; fits and printing read them afresh each time. Prints through
/// the PrinterService it is given (not owned, must outlive it). GUI thread only.
class ctlImagePrinter : public QWidget {
    Q_OBJECT
public:
    /// What the printer list shows while it is empty.
    static inline const QString kNoPrinter = QStringLiteral("No printer is installed");

    explicit ctlImagePrinter(printer::PrinterService& printers, QWidget* parent = nullptr);
    ~ctlImagePrinter() override;

    QString paperWidth() const;
    void SetpaperWidth(const QString& value);
    QString paperHeight() const;
    void SetpaperHeight(const QString& value);
    QString MarginTop() const;
    void SetMarginTop(const QString& value);
    QString MerginBottom() const;
    void SetMerginBottom(const QString& value);
    QString MarginLeft() const;
    void SetMarginLeft(const QString& value);
    QString MarginRight() const;
    void SetMarginRight(const QString& value);
    QString Copy() const;
    void SetCopy(const QString& value);
    /// 0 off, 1 on (any other value counts as on).
    short ColorMode() const;
    void SetColorMode(short value);
    /// Inches, read from the picture fields; written with up to 7 significant digits.
    float ImageWidth() const;
    void SetImageWidth(float value);
    float ImageHeight() const;
    void SetImageHeight(float value);
    bool OrientationPortrait() const;
    void SetOrientationPortrait(bool value);
    PicturePtr Picture() const { return m_picture; }
    void SetPicture(const PicturePtr& value);
    COLORREF BackColor() const { return m_backColor; }
    void SetBackColor(COLORREF value);

    /// Picture as large as the printable area allows; may turn the page unless KeepOrientation.
    void FitBest(bool KeepOrientation = false);
    void FitCenter();
    void FitReset();
    /// Adds the installed printers' names to the list (not emptied first) and selects the first.
    void RefreshPrinterList();
    /// Prints the picture with the page model's settings. Throws AppError with a message a person
    /// can act on when nothing could be printed (no printer, bad copies, refused job...).
    void PrintImage();

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    static const PropertyTable<ctlImagePrinter>& properties();

    /// The page model as the fields hold it now.
    printing::PageFields fields() const;
    /// The canvas shapes of the last redraw, pixels of the canvas.
    const printing::CanvasLayout& canvasLayout() const { return m_canvasLayout; }

    ctlLabelTextBox* txtPaperWidth = nullptr;
    ctlLabelTextBox* txtPaperHeight = nullptr;
    ctlLabelTextBox* txtMarginTop = nullptr;
    ctlLabelTextBox* txtMarginBottom = nullptr;
    ctlLabelTextBox* txtMarginLeft = nullptr;
    ctlLabelTextBox* txtMarginRight = nullptr;
    ctlLabelTextBox* txtPictureWidth = nullptr;
    ctlLabelTextBox* txtPictureHeight = nullptr;
    ctlLabelTextBox* txtPrintCopy = nullptr;
    std::array<QRadioButton*, 2> optPaperOrientation{};
    QCheckBox* chkPrintColor = nullptr;
    QComboBox* cboPrinter = nullptr;
    QLabel* lblPrinter = nullptr;
    QLabel* lblPaperOrientation = nullptr;
    QWidget* picCanvas() const;

Q_SIGNALS:
    /// A stored property was written.
    void PropertyChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RefreshCanvas();
    void setFields(const printing::PageFields& fields);
    void selectOrientation(bool portrait);
    void applyBackColor();
    void markChanged(const char* name);

    printer::PrinterService& m_printers;
    printing::PageCanvas* m_canvas = nullptr;
    printing::CanvasLayout m_canvasLayout;
    PicturePtr m_picture;
    COLORREF m_backColor = colours::systemColour(0x0F);
};
