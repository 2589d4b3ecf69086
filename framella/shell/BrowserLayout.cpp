// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/BrowserLayout.h"

#include "common/modFileSystem.h"

#include <cmath>

namespace BrowserLayout {

// Gives no rectangle when width or height is negative, so the caller leaves that control where it
// is. A zero size still yields a placement, and left and top may take any value.
std::optional<QRect> placement(int left, int top, int width, int height) {
    if (width < 0 || height < 0)
        return std::nullopt;
    return QRect(left, top, width, height);
}

// Splits the area between the toolbar and the status bar. For example, clientHeight 600,
// statusHeight 20 and toolbarHeight 30 give paneHeight 550. With splitterLeft 200 and
// splitterWidth 4, the browser starts at x 204 with width clientWidth − 204.
MainLayout computeMainLayout(const MainInputs& in) {
    const int paneHeight = in.clientHeight - in.statusHeight - in.toolbarHeight;
    const int browserLeft = in.splitterLeft + in.splitterWidth;
    MainLayout out;
    out.splitter = placement(in.splitterLeft, in.toolbarHeight, in.splitterWidth, paneHeight);
    out.explorer = placement(0, in.toolbarHeight, in.splitterLeft, paneHeight);
    out.browser = placement(browserLeft, in.toolbarHeight, in.clientWidth - browserLeft, paneHeight);
    return out;
}

FolderPaneLayout computeFolderPaneLayout(const FolderPaneInputs& in) {
    FolderPaneLayout out;
    out.splitter = placement(0, in.splitterTop, in.paneWidth, in.splitterHeight);
    out.tree = placement(0, 0, in.paneWidth, in.splitterTop);
    // When the tree gets no rectangle (a negative splitterTop), the tree's current height is used
    // instead, so the mini preview still takes what remains below the splitter.
    const int treeHeight = out.tree ? out.tree->height() : in.currentTreeHeight;
    out.miniPreview =
        placement(0, in.splitterTop + in.splitterHeight, in.paneWidth, in.paneHeight - treeHeight - in.splitterHeight);
    return out;
}

BrowserPaneLayout computeBrowserPaneLayout(const BrowserPaneInputs& in) {
    BrowserPaneLayout out;
    out.progress = placement(0, 0, in.paneWidth, in.progressHeight);
    // The same fallback applies to the progress width. The status text offset lies 100 pixels
    // before that width.
    const int progressWidth = out.progress ? out.progress->width() : in.currentProgressWidth;
    out.statusOffsetX = progressWidth - 100;
    out.thumbnailList = placement(0, in.progressHeight, in.paneWidth, in.paneHeight - in.progressHeight);
    return out;
}

// Only the left button held alone counts as a drag; left plus any other button does not.
bool isSplitterDrag(Qt::MouseButtons buttons) {
    return buttons == Qt::LeftButton;
}

// For example, position 200 with pointer offset 10 gives 208.
int draggedSplitterPosition(int position, int pointerOffset) {
    return position + pointerOffset - 2;
}

// The ratio is floored, so 2 of 3 gives 66. A total of zero or less gives 0 rather than dividing.
int progressPercent(int loaded, int total) {
    if (total <= 0)
        return 0;
    const double ratio = static_cast<double>(loaded) / static_cast<double>(total);
    return static_cast<int>(std::floor(ratio * 100.0));
}

QString progressStatusText(int loaded, int total) {
    return QString::number(progressPercent(loaded, total)) + QStringLiteral(" %");
}

QString searchingTitle(const QString& searchPath) {
    return QStringLiteral("Searching in ") + searchPath;
}

QString totalTitle(int imageTotal) {
    return QStringLiteral("Total of ") + QString::number(imageTotal) + QStringLiteral(" image(s) found.");
}

QString initialCaption() {
    return QStringLiteral("Zarvo Framella 11");
}

QString folderCaption(const QString& folderPath) {
    return modFileSystem::SetTrailingBackslash(folderPath, false) + QStringLiteral(" - Zarvo Framella 11 Professional");
}

} // namespace BrowserLayout
