// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dialogs/DialogService.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QIcon>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace dialogs {

namespace {

// The name Qt's file dialog shows for a pair and filters by: Qt takes the patterns from the last
// parenthesised group, so a description that already ends in its own patterns is kept as it is
// (Qt matches file names without regard to case, as the desktop does).
QString qtNameFilter(const FilterPair& pair) {
    // Semicolons become spaces because Qt separates patterns with spaces. For example
    // "*.bmp;*.png" becomes "*.bmp *.png".
    QString patterns = pair.patterns;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns = patterns.simplified();
    static const QRegularExpression trailingGroup(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = trailingGroup.match(pair.description);
    // For example, "Pictures (*.bmp;*.png)" with patterns "*.bmp;*.png" is kept as it stands.
    // "Text" with "*.txt" becomes "Text (*.txt)".
    if (match.hasMatch()) {
        QString shown = match.captured(1);
        shown.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (shown.simplified().compare(patterns, Qt::CaseInsensitive) == 0)
            return pair.description;
    }
    // A pair with no patterns keeps its bare description, without an empty "()" group.
    if (patterns.isEmpty())
        return pair.description;
    return pair.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// Splits on semicolons and drops blank or whitespace-only entries. For example "*.txt; ;*.EXE"
// gives "*.txt" and "*.EXE".
QStringList patternList(const QString& patterns) {
    QStringList out;
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = p.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

// The program pair's name in the dialog: its description and "*", so the folder view lists every
// file and the proxy below picks the programs. Its details are hidden, so the user reads
// "Application" rather than a pattern that promises every file.
QString programNameFilter(const FilterPair& pair) {
    // Strips a trailing parenthesised group before adding "(*)". For example "Programs (*.exe)"
    // becomes "Programs (*)".
    static const QRegularExpression trailingGroup(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString description = pair.description;
    description.remove(trailingGroup);
    return description + QStringLiteral(" (*)");
}

/// Hides everything but programs while a program pair is the dialog's current filter.
class ProgramFilterProxy final : public QSortFilterProxyModel {
public:
    // Holds a reference to the dialog. This stays valid because the proxy is parented to that
    // dialog and dies with it. `names` and `pairs` share indexes, so name i belongs to pair i.
    ProgramFilterProxy(const QFileDialog& dialog, QStringList names, QList<FilterPair> pairs)
        : m_dialog(dialog), m_names(std::move(names)), m_pairs(std::move(pairs)) {}

    // Re-runs filterAcceptsRow for every row. It must be called whenever the dialog's current
    // filter changes.
    void filterChanged() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        const qsizetype current = currentPair();
        // Every row passes unless the source is a file-system model and the current pair asks for
        // programs. Non-program filters are left to the dialog's own name matching.
        if (!files || current < 0 || !patternsAskForPrograms(m_pairs[current].patterns))
            return true;
        return passesProgramFilter(files->fileInfo(files->index(row, 0, parent)), m_pairs[current].patterns);
    }

private:
    qsizetype currentPair() const {
        const QString selected = m_dialog.selectedNameFilter();
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            // Accepts either the exact name or a name that extends the selected text with a " ("
            // group. This also matches a selection reported without its pattern details.
            if (m_names[i] == selected || m_names[i].startsWith(selected + QStringLiteral(" (")))
                return i;
        }
        return -1;
    }

    const QFileDialog& m_dialog;
    QStringList m_names;
    QList<FilterPair> m_pairs;
};

QColor toColour(COLORREF c) {
    // The low byte is red, the next is green and the third is blue. For example 0x00FF8000 gives
    // red 0, green 128, blue 255.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Qt's own file dialog opens small, and its size, type and date columns come out too narrow for
// what they show ("291...tes"): it opens with room for a listing, the name column taking what the
// others, each as wide as its contents, leave.
void sizeFileDialog(QFileDialog& dialog) {
    constexpr QSize kRoom(760, 460);
    // expandedTo keeps whichever is larger in each dimension. A size hint wider than 760 is kept,
    // and a smaller one grows to 760×460.
    dialog.resize(dialog.sizeHint().expandedTo(kRoom));
    // The lookup finds the detail view of Qt's own widget dialog. If it is not found, the columns
    // keep their defaults.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        // The last-section stretch is turned off so that column 0, the name, takes the leftover
        // width instead.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

} // namespace

bool patternsAskForPrograms(const QString& patterns) {
    for (const QString& p : patternList(patterns)) {
        // Only the exact pattern "*.exe" counts, in any letter case. For example "*.txt;*.EXE"
        // asks for programs, and "*.ex*" does not.
        if (p.compare(QLatin1String("*.exe"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool passesProgramFilter(const QFileInfo& file, const QString& patterns) {
    // Directories always pass so the user can still move between folders while programs are
    // filtered.
    if (file.isDir())
        return true;
    // Files with the executable permission pass whatever their name. Others pass only if their
    // name matches a pattern case-insensitively, so "SETUP.EXE" passes under "*.exe".
    if (file.isFile() && file.isExecutable())
        return true;
    for (const QString& p : patternList(patterns)) {
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(p),
                                          QRegularExpression::CaseInsensitiveOption);
        if (wildcard.match(file.fileName()).hasMatch())
            return true;
    }
    return false;
}

QList<FilterPair> splitFilterPairs(const QString& filter) {
    QList<FilterPair> pairs;
    const QStringList parts = filter.split(QChar(0));
    // Parts come as description, pattern, ...; the list ends at the first empty description.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        pairs.append({parts[i], parts[i + 1]});
    }
    return pairs;
}

void useDesktopIconTheme() {
    // Only an unset or "hicolor" fallback theme is replaced. A fallback that something else has
    // already chosen is kept.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

FileDialogOutcome QtDialogService::showFileDialog(const FileDialogRequest& request) {
    FileDialogOutcome outcome;
    // An initial name the dialog could never show or return is refused before anything is shown.
    if (request.file.contains(QChar(0)) || request.file.size() + 1 > request.maxFile) {
        outcome.extendedError = kInvalidFileName;
        return outcome;
    }
    QFileDialog dialog(request.owner);
    // The proxy model and the detail-view lookup in sizeFileDialog work only with Qt's widget
    // dialog, not a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving always permits a new name. For opening, multi-select takes precedence over
    // must-exist, and with neither flag any name is accepted.
    if (request.save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (request.flags & fileflags::kAllowMultiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (request.flags & fileflags::kFileMustExist)
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the prompt is switched off unless the caller
    // requested it.
    if (request.save && !(request.flags & fileflags::kOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);

    const QList<FilterPair> pairs = splitFilterPairs(request.filter);
    QStringList names;
    bool asksForPrograms = false;
    ProgramFilterProxy* proxy = nullptr;
    for (const FilterPair& pair : pairs) {
        const bool programs = patternsAskForPrograms(pair.patterns);
        asksForPrograms = asksForPrograms || programs;
        // Names are appended in pair order, so names[i] is the caller's filter number i + 1.
        names.append(programs ? programNameFilter(pair) : qtNameFilter(pair));
    }
    if (asksForPrograms) {
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        // The dialog owns the proxy from here on.
        proxy = new ProgramFilterProxy(dialog, names, pairs);
        proxy->setParent(&dialog);
        dialog.setProxyModel(proxy);
        QObject::connect(&dialog, &QFileDialog::filterSelected, proxy, &ProgramFilterProxy::filterChanged);
    }
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        // filterIndex is 1-based. Zero or an out-of-range value leaves the dialog on its first
        // filter.
        if (request.filterIndex >= 1 && request.filterIndex <= names.size())
            dialog.selectNameFilter(names[request.filterIndex - 1]);
    }
    // Refilters once after the initial selection, so the first listing already matches the chosen
    // pair. Only later user choices arrive through filterSelected.
    if (proxy)
        proxy->filterChanged();
    if (!request.initialDir.isEmpty())
        dialog.setDirectory(request.initialDir);
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    if (!request.file.isEmpty())
        dialog.selectFile(request.file);

    sizeFileDialog(dialog);

    if (dialog.exec() != QDialog::Accepted)
        return outcome;
    // Only the first selected file is returned, even in multi-select mode.
    const QString path = dialog.selectedFiles().value(0);
    const QString title = QFileInfo(path).fileName();
    // The caller's buffers hold the text and its ending NUL.
    if (path.isEmpty() || path.size() + 1 > request.maxFile || title.size() + 1 > request.maxFileTitle) {
        outcome.extendedError = kBufferTooSmall;
        return outcome;
    }
    outcome.result = 1;
    outcome.file = path;
    outcome.fileTitle = title;
    outcome.flags = request.flags;
    const QString selectedFilter = dialog.selectedNameFilter();
    qsizetype index = names.indexOf(selectedFilter);
    // Falls back to a prefix match when the dialog reports the filter without its pattern group.
    // This is the same rule as ProgramFilterProxy::currentPair.
    for (qsizetype i = 0; index < 0 && i < names.size(); ++i) {
        if (names[i].startsWith(selectedFilter + QStringLiteral(" (")))
            index = i;
    }
    // Converts back to 1-based. For example names[2] gives 3. If nothing matches, the caller's own
    // index is returned.
    outcome.filterIndex = index >= 0 ? static_cast<int>(index) + 1 : request.filterIndex;
    return outcome;
}

ColorDialogOutcome QtDialogService::showColorDialog(const ColorDialogRequest& request) {
    ColorDialogOutcome outcome;
    outcome.customColors = request.customColors;
    // Exactly 16 custom colours are loaded into Qt's shared custom-colour slots before the dialog
    // opens.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, toColour(request.customColors[static_cast<std::size_t>(i)]));
    QColorDialog dialog(toColour(request.color), request.owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Custom colours are read back even when the dialog is cancelled, so edits to them are
    // returned either way.
    for (int i = 0; i < 16; ++i)
        outcome.customColors[static_cast<std::size_t>(i)] = colours::fromQColor(QColorDialog::customColor(i));
    if (accepted) {
        outcome.accepted = true;
        outcome.color = colours::fromQColor(dialog.selectedColor());
    }
    return outcome;
}

FontDialogOutcome QtDialogService::showFontDialog(const FontDialogRequest& request) {
    FontDialogOutcome outcome;
    QFont initial = request.font.toQFont();
    // Clamps to Qt's weight range of 1 to 1000 before the conversion.
    initial.setWeight(static_cast<QFont::Weight>(std::clamp(request.weight, 1, 1000)));
    QFontDialog dialog(initial, request.owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return outcome;
    const QFont chosen = dialog.selectedFont();
    outcome.accepted = true;
    outcome.font = FontValue::fromQFont(chosen);
    outcome.weight = chosen.weight();
    // Tenths of a point, rounded. For example 10.5 pt gives 105 and 9.96 pt gives 100.
    outcome.pointSizeTenths = static_cast<int>(std::lround(chosen.pointSizeF() * 10.0));
    // Colour and flags are not offered by Qt's font dialog, so the request's values pass through
    // unchanged.
    outcome.color = request.color;
    outcome.flags = request.flags;
    return outcome;
}

PrintDialogOutcome QtDialogService::showPrintDialog(const PrintDialogRequest& request) {
    PrintDialogOutcome outcome;
    // Without a printer the dialog is not shown, and the outcome stays not accepted.
    if (request.printer == nullptr)
        return outcome;
    QPrinter& printer = *request.printer;
    QPrintDialog dialog(&printer, request.owner);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, !request.disablePageNumbers);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, !request.disableSelection);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, request.showPrintToFile);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(request.minPage, request.maxPage);
    dialog.setFromTo(request.fromPage, request.toPage);
    // A copy count below 1 is raised to 1.
    printer.setCopyCount(std::max(1, request.copies));
    printer.setCollateCopies(request.collate);
    if (request.range == PrintRange::Pages)
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    else if (request.range == PrintRange::Selection)
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    if (dialog.exec() != QDialog::Accepted)
        return outcome;
    outcome.accepted = true;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
        outcome.range = PrintRange::Pages;
        break;
    case QAbstractPrintDialog::Selection:
        outcome.range = PrintRange::Selection;
        break;
    // Any other range Qt reports, such as the current page, is returned as All.
    default:
        outcome.range = PrintRange::All;
        break;
    }
    outcome.fromPage = dialog.fromPage();
    outcome.toPage = dialog.toPage();
    outcome.copies = printer.copyCount();
    outcome.collate = printer.collateCopies();
    // Printing to a file is inferred from whether the printer has an output file name set.
    outcome.printToFile = !printer.outputFileName().isEmpty();
    return outcome;
}

PageSetupOutcome QtDialogService::showPageSetupDialog(const PageSetupRequest& request) {
    PageSetupOutcome outcome;
    if (request.printer == nullptr)
        return outcome;
    QPrinter& printer = *request.printer;
    const PageMargins& m = request.margins;
    // Margins go in and come back in millimetres, so the caller's values keep that unit both ways.
    printer.setPageMargins(QMarginsF(m.left, m.top, m.right, m.bottom), QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, request.owner);
    if (dialog.exec() != QDialog::Accepted)
        return outcome;
    outcome.accepted = true;
    const QMarginsF chosen = printer.pageLayout().margins(QPageLayout::Millimeter);
    outcome.margins = {chosen.left(), chosen.top(), chosen.right(), chosen.bottom()};
    return outcome;
}

void QtDialogService::showMessage(QWidget* owner, const QString& text, MessageIcon icon, const QString& title) {
    // Information is the default, so any icon value not named below shows the information icon.
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    if (icon == MessageIcon::Exclamation)
        qtIcon = QMessageBox::Warning;
    else if (icon == MessageIcon::Critical)
        qtIcon = QMessageBox::Critical;
    else if (icon == MessageIcon::None)
        qtIcon = QMessageBox::NoIcon;
    QMessageBox box(qtIcon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

QString QtDialogService::fileTitle(const QString& path) {
    // Only the last path component. For example "docs/report.txt" gives "report.txt", and a path
    // ending in a separator gives an empty string.
    return QFileInfo(path).fileName();
}

} // namespace dialogs
