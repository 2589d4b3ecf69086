// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class ctlThumbNailList;
class QObject;
class QWidget;

/// What screen readers and other assistive tools see of the thumbnail grid: the list's viewport is
/// a list whose children are its cells (name: the file name; states: selected, focused, checked,
/// unchecked or mixed; actions: toggle the check mark, open the preview, show the menu). A cell's
/// interface is made only when a tool asks for it, so a folder of 10,000 pictures costs nothing
/// until then. GUI thread only.
namespace thumbnails::accessibility {

/// Registers the interfaces with Qt's accessibility layer (once; later calls do nothing).
void install();

/// Tells tools that a cell gained the focus, changed its check mark or its selection. `index` is
/// the list's cell index (1 and up).
void notifyFocus(ctlThumbNailList& list, QWidget* viewport, int index);
void notifyStateChanged(ctlThumbNailList& list, QWidget* viewport, int index);
/// The cells were replaced (a new folder, an emptied list).
void notifyReset(QWidget* viewport);

} // namespace thumbnails::accessibility
