// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QRectF>
#include <QSizeF>

/// Pure placement of the labelled text box's and the file field's parts. No widgets: the controls
/// pass in their sizes and the parts' current places and get back where the parts go. All values
/// are pixels of the control's own surface and may carry halves (a centred part of odd spare room).
namespace fields {

/// Where the parts of a labelled text box are (or go).
struct LabelTextBoxPlaces {
    QRectF label;
    QRectF box;
    QRectF border;
};

struct LabelTextBoxInputs {
    QSizeF control;         ///< the control's inner size
    double borderWidth = 1; ///< outline width of the border rectangle, counted whether shown or not
    double cellPadding = 4;
    double boxWidth = 100;
    QSizeF caption; ///< the label's size when it is sized to its caption
    int layout = 0; ///< 0: label left of the box; any other value: label above the box
};

/// The parts' new places. A step whose size would come out negative (a control too small for its
/// parts) is skipped and that part keeps its place in `current`; the other steps still run.
LabelTextBoxPlaces computeLabelTextBoxLayout(const LabelTextBoxInputs& in, const LabelTextBoxPlaces& current);

/// Where the parts of a file field are (or go).
struct FileBrowserPlaces {
    QRectF label;
    QRectF box;
    QRectF button;
};

struct FileBrowserInputs {
    QSizeF control;
    QSizeF caption; ///< the label's size, sized to its caption and font
    double buttonWidth = 25;
};

/// The gap between the label's right edge and the box, pixels.
inline constexpr double kFileBrowserGap = 5;

/// The parts' new places; a step with a negative size is skipped as above.
FileBrowserPlaces computeFileBrowserLayout(const FileBrowserInputs& in, const FileBrowserPlaces& current);

/// A layout rectangle in whole pixels for a child widget: each edge rounded, a half to even.
QRect toWidgetRect(const QRectF& place);

} // namespace fields
