// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/FieldLayout.h"

#include "common/Rounding.h"

namespace fields {

namespace {

// A placement step succeeds only with a size that is not negative; a failing step leaves the part
// where it was.
bool place(QRectF& part, double left, double top, double width, double height) {
    // Only a negative size rejects the step; a zero width or height is accepted, so a control with
    // no room to spare still gets an empty rectangle for the part.
    if (width < 0 || height < 0)
        return false;
    part = QRectF(left, top, width, height);
    return true;
}

} // namespace

LabelTextBoxPlaces computeLabelTextBoxLayout(const LabelTextBoxInputs& in, const LabelTextBoxPlaces& current) {
    // Starting from a copy of the current places is what lets a rejected step leave its part where
    // it was while the other steps go on.
    LabelTextBoxPlaces out = current;
    const double sw = in.control.width();
    const double sh = in.control.height();
    const double bw = in.borderWidth;
    const double cp = in.cellPadding;
    const double tw = in.boxWidth;
    if (in.layout == 0) {
        // The label keeps its own height and fills the room left of the box.
        const double lh = current.label.height();
        // The label width is the control width less two borders, three paddings (left edge,
        // between label and box, right edge) and the box; e.g. 200 wide with the defaults gives
        // 200 - 2 - 12 - 100 = 86.
        place(out.label, bw + cp, (sh - lh) / 2, sw - 2 * bw - 3 * cp - tw, lh);
        // The box's left edge is taken from out.label, so if the label step was rejected the box
        // lines up with the label's previous width.
        place(out.box, bw + 2 * cp + out.label.width(), bw + cp, tw, sh - 2 * bw - 2 * cp);
    } else {
        const double lw = in.caption.width();
        const double lh = in.caption.height();
        // The label takes the caption's size at its old top-left corner before being centred, so
        // it has that size even if the centring step is rejected.
        out.label = QRectF(out.label.topLeft(), QSizeF(lw, lh));
        place(out.label, (sw - lw) / 2, bw + cp, lw, lh);
        // The box height leaves two borders, three paddings (top, between label and box, bottom)
        // and the label's height.
        place(out.box, (sw - tw) / 2, bw + 2 * cp + lh, tw, sh - 2 * bw - 3 * cp - lh);
    }
    place(out.border, 0, 0, sw, sh);
    return out;
}

FileBrowserPlaces computeFileBrowserLayout(const FileBrowserInputs& in, const FileBrowserPlaces& current) {
    FileBrowserPlaces out = current;
    const double sw = in.control.width();
    const double sh = in.control.height();
    const double lw = in.caption.width();
    const double lh = in.caption.height();
    const double bw = in.buttonWidth;
    // The box fills the room between the label plus the gap and the button; e.g. 300 wide, caption
    // 60 and button 25 put the box at 65 with width 210 and the button at 275.
    place(out.box, lw + kFileBrowserGap, 0, sw - lw - bw - kFileBrowserGap, sh);
    place(out.button, sw - bw, 0, bw, sh);
    out.label = QRectF(out.label.topLeft(), QSizeF(lw, lh));
    // The label is centred on the box's height, which is the box's old height if the box step was
    // rejected.
    place(out.label, 0, (out.box.height() - lh) / 2, lw, lh);
    return out;
}

QRect toWidgetRect(const QRectF& place) {
    const int left = rounding::roundToInt(place.left());
    const int top = rounding::roundToInt(place.top());
    const int right = rounding::roundToInt(place.left() + place.width());
    const int bottom = rounding::roundToInt(place.top() + place.height());
    // Rounding the edges rather than the size keeps parts that share an edge touching after
    // rounding; an edge pair that crosses gives a zero size instead of a negative one.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

} // namespace fields
