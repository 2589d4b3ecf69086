// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QRect>
#include <QString>

#include <optional>

/// Geometry and texts of the main window, as free functions on plain values (all lengths in
/// pixels). A placement that would need a negative width or height is "failed": its optional is
/// empty and the caller leaves that control where it was.
namespace BrowserLayout {

inline constexpr int kDesignSplitterLeft = 192; ///< vertical splitter, from the client area's left
inline constexpr int kDesignSplitterTop = 200;  ///< horizontal splitter, from the folder pane's top
inline constexpr int kSplitterThickness = 5;

/// A placement, or nothing when the rectangle would have a negative width or height.
std::optional<QRect> placement(int left, int top, int width, int height);

struct MainInputs {
    int clientWidth = 0;   ///< W
    int clientHeight = 0;  ///< H
    int toolbarHeight = 0; ///< T
    int statusHeight = 0;  ///< S
    int splitterLeft = 0;  ///< L
    int splitterWidth = 0; ///< w
};
struct MainLayout {
    std::optional<QRect> splitter; ///< sptExplorerBrowser
    std::optional<QRect> explorer; ///< picExplorer
    std::optional<QRect> browser;  ///< picBrowser
};
MainLayout computeMainLayout(const MainInputs& in);

struct FolderPaneInputs {
    int paneWidth = 0;         ///< P
    int paneHeight = 0;        ///< Q
    int splitterTop = 0;       ///< M
    int splitterHeight = 0;    ///< m
    int currentTreeHeight = 0; ///< the tree's height before this layout (kept when its step fails)
};
struct FolderPaneLayout {
    std::optional<QRect> splitter;    ///< sptExplorerMiniPreview
    std::optional<QRect> tree;        ///< ftvExplorer
    std::optional<QRect> miniPreview; ///< tmbMiniPreview
};
FolderPaneLayout computeFolderPaneLayout(const FolderPaneInputs& in);

struct BrowserPaneInputs {
    int paneWidth = 0;            ///< P
    int paneHeight = 0;           ///< Q
    int progressHeight = 0;       ///< G
    int currentProgressWidth = 0; ///< the bar's width before this layout (kept when its step fails)
};
struct BrowserPaneLayout {
    std::optional<QRect> progress;      ///< prgImageLoading
    int statusOffsetX = 0;              ///< the bar's statusoffsetx: its width minus 100
    std::optional<QRect> thumbnailList; ///< the thumbnail list
};
BrowserPaneLayout computeBrowserPaneLayout(const BrowserPaneInputs& in);

/// Whether a pointer move drags a splitter: only with the left button alone held down.
bool isSplitterDrag(Qt::MouseButtons buttons);
/// The splitter's new position after a drag move; `pointerOffset` is the pointer's distance from
/// the splitter's left (or top) edge in px. Keeps a 5-pixel bar centred under the pointer; no bounds.
int draggedSplitterPosition(int position, int pointerOffset);

/// The whole percent of `loaded` out of `total`, rounded down, dividing first in double precision
/// (29 of 100 gives 28). 0 when `total` is not positive.
int progressPercent(int loaded, int total);
/// "<percent> %".
QString progressStatusText(int loaded, int total);
/// "Searching in <path>".
QString searchingTitle(const QString& searchPath);
/// "Total of <n> image(s) found.".
QString totalTitle(int imageTotal);

/// The window caption before any folder is chosen.
QString initialCaption();
/// The caption after choosing `folderPath`: the path without a trailing separator (the root keeps
/// its one separator) followed by " - Zarvo Framella 11 Professional".
QString folderCaption(const QString& folderPath);

} // namespace BrowserLayout
