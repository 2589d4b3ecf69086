// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/dialogs/DialogService.h"

#include <QList>

#include <functional>

namespace dialogs {

/// In-memory dialogs for tests: every request is recorded, and each dialog answers with the outcome
/// the test set (or with a function of the request). File dialogs apply the caller's buffer limits
/// as the real ones do.
class FakeDialogService final : public DialogService {
public:
    struct Message {
        QString text;
        MessageIcon icon;
        QString title;
    };

    FileDialogOutcome showFileDialog(const FileDialogRequest& request) override;
    ColorDialogOutcome showColorDialog(const ColorDialogRequest& request) override;
    FontDialogOutcome showFontDialog(const FontDialogRequest& request) override;
    PrintDialogOutcome showPrintDialog(const PrintDialogRequest& request) override;
    PageSetupOutcome showPageSetupDialog(const PageSetupRequest& request) override;
    void showMessage(QWidget* owner, const QString& text, MessageIcon icon, const QString& title) override;
    QString fileTitle(const QString& path) override;

    /// The next file dialogs confirm `path` with the 1-based filter `filterIndex`.
    void confirmFile(const QString& path, int filterIndex = 1);
    /// The next file dialogs are cancelled.
    void cancelFile();
    std::function<FileDialogOutcome(const FileDialogRequest&)> fileAnswer;
    ColorDialogOutcome colorAnswer;
    FontDialogOutcome fontAnswer;
    PrintDialogOutcome printAnswer;
    PageSetupOutcome pageSetupAnswer;

    QList<FileDialogRequest> fileRequests;
    QList<ColorDialogRequest> colorRequests;
    QList<FontDialogRequest> fontRequests;
    QList<PrintDialogRequest> printRequests;
    QList<PageSetupRequest> pageSetupRequests;
    QList<Message> messages;
};

} // namespace dialogs
