// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/FakeDialogService.h"

#include <QFileInfo>

namespace dialogs {

// Each dialog call first records its request, then answers. Files use fileAnswer, the other
// dialogs use the preset outcome, and showMessage only records. With no fileAnswer set, a file
// dialog returns a default outcome. confirmFile and cancelFile each install a fileAnswer function
// that serves every later dialog until replaced. A confirmed file whose path or title, plus one,
// exceeds the request's maxFile or maxFileTitle becomes result 0 with kBufferTooSmall. For
// example, a 10-character path fails with maxFile 10 and passes with 11. fileTitle, like
// confirmFile, uses QFileInfo's last path part.
FileDialogOutcome FakeDialogService::showFileDialog(const FileDialogRequest& request) {
    fileRequests.append(request);
    if (!fileAnswer)
        return {};
    FileDialogOutcome outcome = fileAnswer(request);
    if (outcome.result == 1 &&
        (outcome.file.size() + 1 > request.maxFile || outcome.fileTitle.size() + 1 > request.maxFileTitle))
        return FileDialogOutcome{0, kBufferTooSmall, {}, {}, 0, 0};
    return outcome;
}

void FakeDialogService::confirmFile(const QString& path, int filterIndex) {
    fileAnswer = [path, filterIndex](const FileDialogRequest& request) {
        FileDialogOutcome outcome;
        outcome.result = 1;
        outcome.file = path;
        outcome.fileTitle = QFileInfo(path).fileName();
        outcome.flags = request.flags;
        outcome.filterIndex = filterIndex;
        return outcome;
    };
}

void FakeDialogService::cancelFile() {
    fileAnswer = [](const FileDialogRequest&) { return FileDialogOutcome{}; };
}

ColorDialogOutcome FakeDialogService::showColorDialog(const ColorDialogRequest& request) {
    colorRequests.append(request);
    return colorAnswer;
}

FontDialogOutcome FakeDialogService::showFontDialog(const FontDialogRequest& request) {
    fontRequests.append(request);
    return fontAnswer;
}

PrintDialogOutcome FakeDialogService::showPrintDialog(const PrintDialogRequest& request) {
    printRequests.append(request);
    return printAnswer;
}

PageSetupOutcome FakeDialogService::showPageSetupDialog(const PageSetupRequest& request) {
    pageSetupRequests.append(request);
    return pageSetupAnswer;
}

void FakeDialogService::showMessage(QWidget*, const QString& text, MessageIcon icon, const QString& title) {
    messages.append({text, icon, title});
}

QString FakeDialogService::fileTitle(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace dialogs
