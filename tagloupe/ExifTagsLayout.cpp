// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/ExifTagsLayout.h"

#include "common/Rounding.h"

ExifTagsLayout computeExifTagsLayout(const ExifTagsLayoutInputs& in) {
    ExifTagsLayout out;
    // The separator keeps the same margin at both ends; a line can't have a bad size.
    out.linSepX2 = in.innerWidth - 2 * in.linSepX1;

    const double textWidth =
        rounding::roundHalfEven(in.innerWidth - in.txtFilenameLeft - in.cmdOpenWidth - 4.0 * in.tx);
    if (textWidth >= 0)
        out.txtFilenameWidth = textWidth;

    // The button sits two pixels right of the text box, wherever the box ended up.
    out.cmdOpenLeft = in.txtFilenameLeft + out.txtFilenameWidth.value_or(in.txtFilenameWidth) + 2.0 * in.tx;

    const double splitWidth = in.innerWidth - 2 * in.picSplitLeft;
    const double splitHeight = in.innerHeight - in.picSplitTop - 4.0 * in.ty;
    if (splitWidth >= 0 && splitHeight >= 0) {
        out.picSplitWidth = splitWidth;
        out.picSplitHeight = splitHeight;
    }
    return out;
}
