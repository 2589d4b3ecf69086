// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/cCommonDialogs.h"

#include "common/AppError.h"
#include "common/Rounding.h"
#include "platform/dialogs/DialogService.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

using namespace dialogs;

namespace {

// The buffer size assumed for both the file text and the title text.
constexpr int kMaxPath = 260;
// The error number that checkBufferText raises.
constexpr int kInvalidProcedureCall = 5;

// Colour dialog request bits.
constexpr int kCcRgbInit = 0x1;
constexpr int kCcFullOpen = 0x2;
constexpr int kCcPreventFullOpen = 0x4;
constexpr int kCcSolidColor = 0x80;
constexpr int kCcAnyColor = 0x100;
// These bits are removed from the caller's flags before a colour request goes out.
constexpr int kCcHookAndTemplate = 0x30;

// Font dialog request bits.
constexpr int kCfScreenFonts = 0x1;
constexpr int kCfPrinterFonts = 0x2;
constexpr int kCfInitToLogFont = 0x40;
constexpr int kCfEffects = 0x100;
// These bits are removed from the font request's flags in ChooseFont.
constexpr int kCfHookTemplateApply = 0x258;
constexpr int kCfLimitSize = 0x2000;

constexpr double kMmPerInch = 25.4;

// The caller's initial texts must fit the 260-character buffers they are passed in.
void checkBufferText(const QString& text) {
    // A text of exactly 260 characters passes; one more raises error 5.
    if (text.size() > kMaxPath)
        throw AppError(kInvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
}

// Only the copy count, orientation, page size and resolution are copied. Nothing happens without a
// target or when the target is the source itself.
void copyIntoPrinter(const QPrinter& from, QPrinter* to) {
    if (to == nullptr || to == &from)
        return;
    to->setCopyCount(from.copyCount());
    to->setPageOrientation(from.pageLayout().orientation());
    to->setPageSize(from.pageLayout().pageSize());
    to->setResolution(from.resolution());
}

int orientationCode(const QPrinter& printer) {
    // Landscape gives 2; every other orientation gives 1.
    return printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
}

} // namespace

cCommonDialogs::cCommonDialogs(DialogService& service) : m_service(service) {}

cCommonDialogs::~cCommonDialogs() = default;

// Both '|' and ':' become NUL separators, and two NULs close the list. So "Text|*.txt" gives Text,
// NUL, *.txt, NUL, NUL.
QString cCommonDialogs::ConvertFilter(const QString& filter) {
    QString converted = filter;
    for (QChar& c : converted)
        if (c == QLatin1Char('|') || c == QLatin1Char(':'))
            c = QChar(0);
    converted += QChar(0);
    converted += QChar(0);
    return converted;
}

QString cCommonDialogs::FilterPartAt(const QString& filter, int n) {
    if (filter.isEmpty())
        return {};
    qsizetype start = 0;
    while (true) {
        const qsizetype first = filter.indexOf(QChar(0), start);
        if (first < 0)
            return {};
        const qsizetype second = filter.indexOf(QChar(0), first + 1);
        const qsizetype end = second < 0 ? filter.size() : second;
        const QString pair = filter.mid(start, end - start);
        start = end + 1;
        if (n == 1)
            return pair;
        --n;
        if (n == 0)
            return {};
    }
}

template <typename Args>
std::optional<FileDialogOutcome> cCommonDialogs::showFileDialog(Args& args, FileDialogRequest request,
                                                                int cancelledFilterIndex) {
    // Both error fields are reset before the buffer checks, so an exception from checkBufferText
    // leaves them at zero.
    m_apiReturn = 0;
    m_extendedError = 0;
    checkBufferText(args.Filename);
    checkBufferText(args.FileTitle);

    request.owner = args.Owner;
    request.initialDir = args.InitDir;
    request.defaultExt = args.DefaultExt;
    request.title = args.DlgTitle;
    // The converted filter is kept so that the chosen pair can be cut from it after the dialog.
    const QString filter = ConvertFilter(args.Filter);
    request.filter = filter;
    request.filterIndex = args.FilterIndex;
    request.file = args.Filename;
    request.maxFile = kMaxPath;
    request.fileTitle = args.FileTitle;
    request.maxFileTitle = kMaxPath;

    const FileDialogOutcome outcome = m_service.showFileDialog(request);
    m_apiReturn = outcome.result;
    m_eventSink = nullptr;
    // Result 1 means a file was chosen. Only the part before the first NUL of the file and the
    // title is passed back, and Filter is narrowed to the chosen description and pattern.
    if (m_apiReturn == 1) {
        args.Filename = outcome.file.section(QChar(0), 0, 0);
        args.FileTitle = outcome.fileTitle.section(QChar(0), 0, 0);
        args.flags = outcome.flags;
        args.FilterIndex = outcome.filterIndex;
        args.Filter = FilterPartAt(filter, args.FilterIndex);
        return outcome;
    }
    // Result 0 is a plain cancel and leaves extendedError at 0. Any other result keeps the
    // service's error code.
    if (m_apiReturn != 0)
        m_extendedError = outcome.extendedError;
    args.Filename.clear();
    args.FileTitle.clear();
    args.flags = 0;
    // On a cancel every output is cleared, and FilterIndex takes the caller's value: -1 from
    // GetOpenFileName, 0 from GetSaveFileName.
    args.FilterIndex = cancelledFilterIndex;
    args.Filter.clear();
    return std::nullopt;
}

bool cCommonDialogs::GetOpenFileName(OpenFileArgs& args) {
    FileDialogRequest request;
    // Hook and template bits never reach the service. The boolean properties only add bits, so a
    // bit already set in flags stays set even when its property is false.
    request.flags = (args.flags & ~(fileflags::kEnableHook | fileflags::kEnableTemplate));
    if (args.FileMustExist)
        request.flags |= fileflags::kFileMustExist;
    if (args.MultiSelect)
        request.flags |= fileflags::kAllowMultiSelect;
    if (args.ReadOnly)
        request.flags |= fileflags::kReadOnly;
    if (args.HideReadOnly)
        request.flags |= fileflags::kHideReadOnly;
    const auto outcome = showFileDialog(args, std::move(request), -1);
    if (!outcome)
        return false;
    // ReadOnly is set here only when the dialog reports the read-only box ticked; it is never
    // cleared.
    if (outcome->flags & fileflags::kReadOnly)
        args.ReadOnly = true;
    return true;
}

bool cCommonDialogs::GetSaveFileName(SaveFileArgs& args) {
    FileDialogRequest request;
    request.save = true;
    // The read-only box is always hidden in the save dialog.
    request.flags = (args.flags & ~(fileflags::kEnableHook | fileflags::kEnableTemplate)) | fileflags::kHideReadOnly;
    if (args.OverWritePrompt)
        request.flags |= fileflags::kOverwritePrompt;
    return showFileDialog(args, std::move(request), 0).has_value();
}

QString cCommonDialogs::GetFileTitle(const QString& sFIle) {
    const QString title = m_service.fileTitle(sFIle);
    // A title of 260 characters or more gives an empty string.
    if (title.size() >= kMaxPath)
        return {};
    return title.section(QChar(0), 0, 0);
}

// The table is filled once, on first use, from the 16 system colours passed through QColor.
// Changes made later by SetCustomColor or a colour dialog are kept.
void cCommonDialogs::fillCustomColours() {
    if (m_customColoursReady)
        return;
    for (int i = 0; i < 16; ++i)
        m_customColours[static_cast<std::size_t>(i)] = colours::fromQColor(colours::toQColor(colours::systemColour(i)));
    m_customColoursReady = true;
}

int cCommonDialogs::CustomColor(short i) {
    fillCustomColours();
    // The table is filled before the range check; an index outside 0..15 reads as -1.
    if (i < 0 || i > 15)
        return -1;
    return static_cast<int>(m_customColours[static_cast<std::size_t>(i)]);
}

void cCommonDialogs::SetCustomColor(short i, int iValue) {
    fillCustomColours();
    // Writes outside 0..15 are ignored, though the table is still filled first.
    if (i < 0 || i > 15)
        return;
    m_customColours[static_cast<std::size_t>(i)] = static_cast<COLORREF>(iValue);
}

bool cCommonDialogs::ChooseColor(ChooseColorArgs& args) {
    fillCustomColours();
    ColorDialogRequest request;
    request.owner = args.Owner;
    request.color = static_cast<COLORREF>(args.Color);
    // RGB-init is always set, so the dialog starts at Color. AnyColor selects the any-colour bit;
    // otherwise only solid colours are offered.
    request.flags = kCcRgbInit | (args.AnyColor ? kCcAnyColor : kCcSolidColor);
    if (args.FullOpen)
        request.flags |= kCcFullOpen;
    if (args.DisableFullOpen)
        request.flags |= kCcPreventFullOpen;
    request.flags |= args.flags & ~kCcHookAndTemplate;
    // The table goes to the dialog, and the outcome's table is stored back whether or not the user
    // accepted.
    request.customColors = m_customColours;

    const ColorDialogOutcome outcome = m_service.showColorDialog(request);
    m_apiReturn = outcome.accepted ? 1 : 0;
    m_eventSink = nullptr;
    m_customColours = outcome.customColors;
    if (outcome.accepted) {
        args.Color = static_cast<int>(outcome.color);
        return true;
    }
    // A cancel sets Color to -1.
    args.Color = -1;
    return false;
}

bool cCommonDialogs::ChooseFont(ChooseFontArgs& args) {
    m_apiReturn = 0;
    m_extendedError = 0;
    FontDialogRequest request;
    request.owner = args.Owner;
    // Without CurFont the request keeps its default font. A bold font maps to weight 700, any
    // other to 400.
    if (args.CurFont != nullptr)
        request.font = *args.CurFont;
    request.weight = request.font.bold ? 700 : 400;
    request.color = static_cast<COLORREF>(args.Color);
    request.minSize = args.MinSize;
    request.maxSize = args.MaxSize;
    int flags = args.flags;
    // Printer fonts are used when a printer DC is given or the caller asked for them, screen fonts
    // otherwise. Effects are added when a colour is set, and size limits when either bound is
    // nonzero.
    flags |= args.PrinterDC != nullptr || (args.flags & kCfPrinterFonts) ? kCfPrinterFonts : kCfScreenFonts;
    if (args.Color != 0)
        flags |= kCfEffects;
    if (args.MinSize != 0 || args.MaxSize != 0)
        flags |= kCfLimitSize;
    // Hook, template and apply bits are removed, and init-to-logfont is always set, so the dialog
    // starts from request.font.
    request.flags = (flags & ~kCfHookTemplateApply) | kCfInitToLogFont;

    const FontDialogOutcome outcome = m_service.showFontDialog(request);
    m_apiReturn = outcome.accepted ? 1 : 0;
    m_eventSink = nullptr;
    if (!outcome.accepted)
        return false;
    if (args.CurFont != nullptr) {
        FontValue& font = *args.CurFont;
        // A weight of 600 or more counts as bold. Size comes in tenths of a point, so 125 becomes
        // 12.5.
        font.bold = outcome.weight >= 600;
        font.italic = outcome.font.italic;
        font.strikethrough = outcome.font.strikethrough;
        font.underline = outcome.font.underline;
        font.size = outcome.pointSizeTenths / 10.0;
        font.name = outcome.font.name;
    }
    args.Weight = outcome.weight;
    args.flags = outcome.flags;
    args.Color = static_cast<int>(outcome.color);
    return true;
}

bool cCommonDialogs::PrintDlg(PrintDlgArgs& args) {
    m_apiReturn = 0;
    m_extendedError = 0;
    // The QPrinter is created on first use and kept, so the next print or page-setup dialog starts
    // from the last choices.
    if (!m_printerSettings)
        m_printerSettings = std::make_unique<QPrinter>();
    PrintDialogRequest request;
    request.owner = args.Owner;
    request.printer = m_printerSettings.get();
    // 1 asks for pages, 2 for the selection, and anything else for all.
    request.range = args.PrintRange == 1   ? PrintRange::Pages
                    : args.PrintRange == 2 ? PrintRange::Selection
                                           : PrintRange::All;
    request.disablePageNumbers = args.DisablePageNumbers;
    request.disableSelection = args.DisableSelection;
    // The print-to-file box is shown only when it is asked for and not disabled.
    request.showPrintToFile = args.ShowPrintToFile && !args.DisablePrintToFile;
    request.printToFile = args.PrintToFile;
    request.fromPage = args.FromPage;
    request.toPage = args.ToPage;
    request.copies = args.Copies;
    request.collate = args.Collate;

    const PrintDialogOutcome outcome = m_service.showPrintDialog(request);
    m_apiReturn = outcome.accepted ? 1 : 0;
    m_eventSink = nullptr;
    if (!outcome.accepted)
        return false;
    // hdc points at the kept QPrinter, which stays owned by this object.
    args.hdc = m_printerSettings.get();
    args.PrintRange = static_cast<int>(outcome.range);
    args.FromPage = outcome.fromPage;
    args.ToPage = outcome.toPage;
    args.PrintToFile = outcome.printToFile;
    args.Copies = outcome.copies;
    args.Collate = outcome.collate;
    // The caller's printer, if given, then takes the copy count, orientation, page size and
    // resolution.
    copyIntoPrinter(*m_printerSettings, args.Printer);
    return true;
}

bool cCommonDialogs::PageSetupDlg(PageSetupArgs& args) {
    // The whole-number margins go through PageSetupDlg2 as floats and come back rounded by
    // rounding::roundToInt. On a cancel PageSetupDlg2 leaves them untouched, and they are copied
    // back together with the other fields.
    PageSetupArgs2 inner;
    inner.Owner = args.Owner;
    inner.DisableMargins = args.DisableMargins;
    inner.DisableOrientation = args.DisableOrientation;
    inner.DisablePaper = args.DisablePaper;
    inner.DisablePrinter = args.DisablePrinter;
    inner.LeftMargin = static_cast<float>(args.LeftMargin);
    inner.MinLeftMargin = static_cast<float>(args.MinLeftMargin);
    inner.RightMargin = static_cast<float>(args.RightMargin);
    inner.MinRightMargin = static_cast<float>(args.MinRightMargin);
    inner.TopMargin = static_cast<float>(args.TopMargin);
    inner.MinTopMargin = static_cast<float>(args.MinTopMargin);
    inner.BottomMargin = static_cast<float>(args.BottomMargin);
    inner.MinBottomMargin = static_cast<float>(args.MinBottomMargin);
    inner.PaperSize = args.PaperSize;
    inner.Orientation = args.Orientation;
    inner.PrintQuality = args.PrintQuality;
    inner.Units = args.Units;
    inner.Printer = args.Printer;
    inner.flags = args.flags;
    const bool accepted = PageSetupDlg2(inner);
    const auto whole = [](float v) { return rounding::roundToInt(static_cast<double>(v)); };
    args.LeftMargin = whole(inner.LeftMargin);
    args.MinLeftMargin = whole(inner.MinLeftMargin);
    args.RightMargin = whole(inner.RightMargin);
    args.MinRightMargin = whole(inner.MinRightMargin);
    args.TopMargin = whole(inner.TopMargin);
    args.MinTopMargin = whole(inner.MinTopMargin);
    args.BottomMargin = whole(inner.BottomMargin);
    args.MinBottomMargin = whole(inner.MinBottomMargin);
    args.PaperSize = inner.PaperSize;
    args.Orientation = inner.Orientation;
    args.PrintQuality = inner.PrintQuality;
    return accepted;
}

bool cCommonDialogs::PageSetupDlg2(PageSetupArgs2& args) {
    m_apiReturn = 0;
    m_extendedError = 0;
    if (!m_printerSettings)
        m_printerSettings = std::make_unique<QPrinter>();
    // The dialog works in millimetres; the caller's margins are inches when Units is 0.
    const double toMm = args.Units == 0 ? kMmPerInch : 1.0;
    PageSetupRequest request;
    request.owner = args.Owner;
    request.printer = m_printerSettings.get();
    // With Units 0, a margin of 1 inch goes out as 25.4 mm, and 25.4 mm comes back as 1. Any other
    // Units value is passed through unscaled.
    request.margins = {args.LeftMargin * toMm, args.TopMargin * toMm, args.RightMargin * toMm,
                       args.BottomMargin * toMm};
    const PageSetupOutcome outcome = m_service.showPageSetupDialog(request);
    m_eventSink = nullptr;
    if (!outcome.accepted)
        return false;
    args.LeftMargin = static_cast<float>(outcome.margins.left / toMm);
    args.TopMargin = static_cast<float>(outcome.margins.top / toMm);
    args.RightMargin = static_cast<float>(outcome.margins.right / toMm);
    args.BottomMargin = static_cast<float>(outcome.margins.bottom / toMm);
    // The paper size is the QPageSize id as a number, the orientation is 1 or 2, and the quality
    // is the printer's resolution in dots per inch.
    args.PaperSize = static_cast<int>(m_printerSettings->pageLayout().pageSize().id());
    args.Orientation = orientationCode(*m_printerSettings);
    args.PrintQuality = m_printerSettings->resolution();
    copyIntoPrinter(*m_printerSettings, args.Printer);
    return true;
}

// Every hook call is accepted and answered with an empty QVariant.
QVariant cCommonDialogs::DialogHook(qintptr, int, qintptr, qintptr) {
    return {};
}
