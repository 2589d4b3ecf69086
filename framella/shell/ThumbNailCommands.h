// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class ThumbNailCell;
namespace clipboard {
class ClipboardService;
}
namespace dialogs {
class DialogService;
}
namespace printer {
class PrinterService;
}
namespace process {
class ProcessLauncher;
}

/// The services the thumbnail commands use; the program's, created in Main, outliving every window.
struct CommandServices {
    printer::PrinterService& printers;
    clipboard::ClipboardService& clipboard;
    process::ProcessLauncher& launcher;
    dialogs::DialogService& dialogs;
};

/// The eight commands on a thumbnail cell's picture: view, properties, print, copy the picture or
/// the thumbnail, and the three external programs. A command that fails (no picture, a picture that
/// can no longer be decoded, a clipboard that cannot be taken, a program that cannot be started)
/// shows a message naming what failed and why, and leaves the program usable. Owned by the main
/// window; GUI thread only.
class ThumbNailCommands {
public:
    /// `owner` is the window the failure messages belong to; the services are not owned.
    ThumbNailCommands(const CommandServices& services, QWidget* owner);

    /// A new preview window on the cell's picture, shown without waiting; one more on every call.
    void ViewImage(const ThumbNailCell& cell);
    /// A new properties window on the cell's picture and file path, shown without waiting.
    void ShowImageProperties(const ThumbNailCell& cell);
    /// The print window on the cell's picture, modal; returns when it has been closed. Only one
    /// print window is open at a time.
    void ShowPrint(const ThumbNailCell& cell);
    /// The whole picture at its own size, in its own kind (bitmap, or metafile plus PNG).
    void CopyImageToClipBoard(const ThumbNailCell& cell);
    /// The picture area exactly as drawn, at the area's size.
    void CopyThumbNailToClipBoard(const ThumbNailCell& cell);
    /// Start the cell's external program with its file path; nothing for an empty template or path.
    void OpenWithExternalViewer(const ThumbNailCell& cell);
    void OpenWithExternalEditor(const ThumbNailCell& cell);
    void OpenWithExternalPrinter(const ThumbNailCell& cell);

    /// Connects the eight items of a cell context menu (found by their names) to the commands on the
    /// cell `cellOf` returns when an item is chosen; a null cell does nothing.
    void connectMenu(QMenu* menu, std::function<const ThumbNailCell*()> cellOf);

    /// The windows the last View, Properties and Print commands opened (null once closed).
    QWidget* lastPreview() const { return m_lastPreview; }
    QWidget* lastProperties() const { return m_lastProperties; }
    bool printWindowOpen() const { return m_printing; }

private:
    bool needsPicture(const ThumbNailCell& cell, const QString& action);
    void runExternal(const QString& commandTemplate, const QString& filePath, const QString& what);
    void showFailure(const QString& action, const QString& reason);
    template <typename Step> void guarded(const QString& action, Step step);

    CommandServices m_services;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_lastPreview;
    QPointer<QWidget> m_lastProperties;
    bool m_printing = false;
};
