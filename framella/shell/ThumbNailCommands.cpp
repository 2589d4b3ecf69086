// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/ThumbNailCommands.h"

#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "framella/printing/frmPrintImage.h"
#include "framella/shell/frmAbout.h"
#include "framella/thumbnails/ThumbNailCell.h"
#include "framella/viewing/frmImagePreview.h"
#include "framella/viewing/frmImageProperties.h"
#include "platform/clipboard/ClipboardService.h"
#include "platform/dialogs/DialogService.h"
#include "platform/process/ProcessLauncher.h"

#include <QAction>
#include <QMenu>

#include <exception>

ThumbNailCommands::ThumbNailCommands(const CommandServices& services, QWidget* owner)
    : m_services(services), m_owner(owner) {}

// The message reads like "Print failed: <reason>" and takes the application's title as caption.
// m_owner is a QPointer, so it is null once the owner window is gone.
void ThumbNailCommands::showFailure(const QString& action, const QString& reason) {
    m_services.dialogs.showMessage(m_owner, action + QStringLiteral(" failed: ") + reason,
                                   dialogs::MessageIcon::Exclamation, frmAbout::kApplicationTitle);
}

// Only AppError and std::bad_alloc become a message; any other exception leaves this function.
template <typename Step> void ThumbNailCommands::guarded(const QString& action, Step step) {
    try {
        step();
    } catch (const AppError& error) {
        showFailure(action, error.description());
    } catch (const std::bad_alloc&) {
        showFailure(action, QStringLiteral("there is not enough memory for the picture."));
    }
}

namespace {

// What a command says about a file that the folder load could not read: the loader's reason, as
// the cell's tooltip gives it.
QString unreadableReason(const ThumbNailCell& cell) {
    // A period is added when the loader's text lacks one, so "bad header" reads "... as a picture.
    // bad header.".
    QString reason = cell.loadFailure();
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return QStringLiteral("the file could not be read as a picture. ") + reason;
}

} // namespace

// An empty loadFailure means the load reported nothing, so the message says the cell holds no
// picture; otherwise it gives the loader's reason. Callers return at once on false.
bool ThumbNailCommands::needsPicture(const ThumbNailCell& cell, const QString& action) {
    if (cell.Picture())
        return true;
    showFailure(action, cell.loadFailure().isEmpty() ? QStringLiteral("this thumbnail holds no picture.")
                                                     : unreadableReason(cell));
    return false;
}

void ThumbNailCommands::ViewImage(const ThumbNailCell& cell) {
    const QString action = QStringLiteral("View");
    if (!needsPicture(cell, action))
        return;
    guarded(action, [&] {
        auto* window = new frmImagePreview;
        // The QPointer turns null when the window is destroyed, which is what lastPreview()
        // reports.
        m_lastPreview = window;
        // The thumbnail shows at once; the picture itself is decoded meanwhile.
        window->ShowPreview(cell.Picture(), cell.drawnPicture());
    });
}

void ThumbNailCommands::ShowImageProperties(const ThumbNailCell& cell) {
    const QString action = QStringLiteral("Properties");
    // A file that could not be read still has a folder, a name and a size to show.
    const bool unreadable = !cell.Picture() && !cell.loadFailure().isEmpty() && !cell.FilePath().isEmpty();
    if (!unreadable && !needsPicture(cell, action))
        return;
    guarded(action, [&] {
        auto* window = new frmImageProperties;
        m_lastProperties = window;
        window->ShowProperties(cell.Picture(), cell.FilePath(), unreadable ? cell.loadFailure() : QString());
    });
}

void ThumbNailCommands::ShowPrint(const ThumbNailCell& cell) {
    const QString action = QStringLiteral("Print");
    // The print window is modal; a second print command (from a window it does not block) must not
    // open another one on top of it.
    if (m_printing || !needsPicture(cell, action))
        return;
    // guarded() returns after catching an AppError or bad_alloc, so the flag is cleared even when
    // opening the print window failed.
    m_printing = true;
    guarded(action, [&] {
        auto* window = new frmPrintImage(m_services.printers, m_owner);
        window->ShowPrint(cell.Picture());
    });
    m_printing = false;
}

void ThumbNailCommands::CopyImageToClipBoard(const ThumbNailCell& cell) {
    const QString action = QStringLiteral("Copy image to clipboard");
    if (!needsPicture(cell, action))
        return;
    // The picture is taken from the cell once, before the step, and the lambda dereferences that
    // local value.
    const PicturePtr picture = cell.Picture();
    guarded(action, [&] { clipboard::copyPicture(m_services.clipboard, *picture); });
}

void ThumbNailCommands::CopyThumbNailToClipBoard(const ThumbNailCell& cell) {
    const QString action = QStringLiteral("Copy thumbnail to clipboard");
    if (!needsPicture(cell, action))
        return;
    guarded(action, [&] {
        // An empty area throws, so guarded() reports it like any other failure.
        const QSize size = cell.pictureInnerRect().size();
        if (size.isEmpty())
            throw AppError(errors::kInvalidPicture, QStringLiteral("the thumbnail has no picture area."));
        // The copy is the picture area at its size in pixels, whatever the screen's density: on a
        // dense screen the drawing on screen has more pixels, so the picture is drawn once more.
        QImage image = cell.pictureImage();
        // On a screen with a device pixel ratio of 2, a 100×80 area is cached as 200×160, so it is
        // redrawn at 100×80. The reporter records a drawing failure instead of throwing, and the
        // check below turns that into an AppError.
        if (image.size() != size) {
            RecordingErrorReporter reporter;
            image = renderFittedPicture(cell.Picture(), size, ThumbNailCell::pictureBackground(), reporter);
            if (reporter.failed)
                throw AppError(errors::kInvalidPicture, QStringLiteral("the picture can no longer be drawn."));
        }
        // A ratio of 1 makes the image's logical size equal its pixel size, so the receiver sees
        // exactly the area's size.
        image.setDevicePixelRatio(1.0);
        clipboard::copyImage(m_services.clipboard, image);
    });
}

void ThumbNailCommands::runExternal(const QString& commandTemplate, const QString& filePath, const QString& what) {
    // The action names read "Open with external Viewer", "... Editor" or "... Printer", from
    // `what`.
    guarded(QStringLiteral("Open with external ") + what,
            [&] { process::runTemplate(m_services.launcher, commandTemplate, filePath); });
}

void ThumbNailCommands::OpenWithExternalViewer(const ThumbNailCell& cell) {
    runExternal(cell.ExternalViewer(), cell.FilePath(), QStringLiteral("Viewer"));
}

void ThumbNailCommands::OpenWithExternalEditor(const ThumbNailCell& cell) {
    runExternal(cell.ExternalEditor(), cell.FilePath(), QStringLiteral("Editor"));
}

void ThumbNailCommands::OpenWithExternalPrinter(const ThumbNailCell& cell) {
    runExternal(cell.ExternalPrinter(), cell.FilePath(), QStringLiteral("Printer"));
}

// cellOf is called when an item is chosen, not here, so each command gets the cell current at that
// time. Items missing from the menu are skipped. The menu is the connection's context, so
// connections end with the menu, but `this` is captured raw and must outlive it.
void ThumbNailCommands::connectMenu(QMenu* menu, std::function<const ThumbNailCell*()> cellOf) {
    using Command = void (ThumbNailCommands::*)(const ThumbNailCell&);
    static const struct {
        const char* item;
        Command command;
    } items[] = {
        {"mnuAutoVerbCopy", &ThumbNailCommands::CopyImageToClipBoard},
        {"mnuAutoVerbCopyThumbNail", &ThumbNailCommands::CopyThumbNailToClipBoard},
        {"mnuAutoVerbView", &ThumbNailCommands::ViewImage},
        {"mnuAutoVerbPrint", &ThumbNailCommands::ShowPrint},
        {"mnuAutoVerbProperties", &ThumbNailCommands::ShowImageProperties},
        {"mnuAutoVerbExternalViewer", &ThumbNailCommands::OpenWithExternalViewer},
        {"mnuAutoVerbExternalEditor", &ThumbNailCommands::OpenWithExternalEditor},
        {"mnuAutoVerbExternalPrinter", &ThumbNailCommands::OpenWithExternalPrinter},
    };
    for (const auto& item : items) {
        // Items are matched by object name; a menu holding only some of them gets only those
        // commands.
        QAction* action = menu->findChild<QAction*>(QLatin1String(item.item));
        if (!action)
            continue;
        QObject::connect(action, &QAction::triggered, menu, [this, cellOf, command = item.command] {
            if (const ThumbNailCell* cell = cellOf())
                (this->*command)(*cell);
        });
    }
}
