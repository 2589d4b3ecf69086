// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace dialogs {
class DialogService;
struct FileDialogRequest;
struct FileDialogOutcome;
} // namespace dialogs

/// Parameters of GetOpenFileName, in their order; each is read on entry and the outputs are written
/// back (see GetOpenFileName). `Owner` null means no owner window.
struct OpenFileArgs {
    QString Filename; ///< in: initial name (at most 260 characters); out: the full path chosen
    QString FileTitle;
    bool FileMustExist = true;
    bool MultiSelect = false;
    bool ReadOnly = false; ///< out: set when the dialog returned its read-only flag
    bool HideReadOnly = false;
    QString Filter = QStringLiteral("All (*.*)| *.*"); ///< "description|pattern|..." ("|" or ":")
    int FilterIndex = 1;                               ///< 1-based
    QString InitDir;
    QString DlgTitle;
    QString DefaultExt;
    QWidget* Owner = nullptr;
    int flags = 0;
    bool Hook = false;
    QObject* EventSink = nullptr;
};

struct SaveFileArgs {
    QString Filename;
    QString FileTitle;
    bool OverWritePrompt = true;
    QString Filter = QStringLiteral("All (*.*)| *.*");
    int FilterIndex = 1;
    QString InitDir;
    QString DlgTitle;
    QString DefaultExt;
    QWidget* Owner = nullptr;
    int flags = 0;
    bool Hook = false;
    QObject* EventSink = nullptr;
};

struct ChooseColorArgs {
    int Color = 0; ///< 0x00BBGGRR; out: the chosen colour, or -1 when cancelled
    bool AnyColor = true;
    bool FullOpen = false;
    bool DisableFullOpen = false;
    QWidget* Owner = nullptr;
    int flags = 0;
    bool Hook = false;
    QObject* EventSink = nullptr;
};

struct ChooseFontArgs {
    FontValue* CurFont = nullptr;  ///< read and, on OK, written back
    QPrinter* PrinterDC = nullptr; ///< printer fonts of this printer, if any
    QWidget* Owner = nullptr;
    int Color = 0;
    int MinSize = 0;
    int MaxSize = 0;
    int flags = 0;
    bool Hook = false;
    QObject* EventSink = nullptr;
    int Weight = 0; ///< out: 400 normal, 700 bold
};

struct PrintDlgArgs {
    QPrinter* hdc = nullptr; ///< out: the printer chosen (the object's kept printer settings)
    int PrintRange = 0;      ///< 0 all, 1 pages, 2 selection
    bool DisablePageNumbers = false;
    int FromPage = 1;
    int ToPage = 1;
    bool DisableSelection = true;
    int Copies = 1;
    bool ShowPrintToFile = false;
    bool DisablePrintToFile = false;
    bool PrintToFile = false;
    bool Collate = false;
    bool PreventWarning = false;
    QWidget* Owner = nullptr;
    QPrinter* Printer = nullptr; ///< receives copies, orientation, paper size and print quality
    int flags = 0;
    bool Hook = false;
    QObject* EventSink = nullptr;
};

template <typename Margin> struct PageSetupArgsT {
    QWidget* Owner = nullptr;
    bool DisableMargins = false;
    bool DisableOrientation = false;
    bool DisablePaper = false;
    bool DisablePrinter = false;
    Margin LeftMargin{}, MinLeftMargin{}, RightMargin{}, MinRightMargin{};
    Margin TopMargin{}, MinTopMargin{}, BottomMargin{}, MinBottomMargin{};
    int PaperSize = 0;    ///< out: QPageSize::PageSizeId
    int Orientation = 0;  ///< out: 1 portrait, 2 landscape
    int PrintQuality = 0; ///< out: dots per inch
    int Units = 0;        ///< 0 inches, otherwise millimetres
    QPrinter* Printer = nullptr;
    int flags = 0;
    bool Hook = false;
    QObject* EventSink = nullptr;
};
using PageSetupArgs = PageSetupArgsT<int>;
using PageSetupArgs2 = PageSetupArgsT<float>;

/// The standard dialogs behind methods with many optional parameters: each fills a request from its
/// arguments, shows the dialog modally, and on confirmation writes the results back and returns
/// true; on cancel it clears the outputs and returns false. A dialog outcome never raises an error.
/// Made for one command and dropped afterwards; GUI thread only.
class cCommonDialogs {
public:
    explicit cCommonDialogs(dialogs::DialogService& service);
    ~cCommonDialogs();

    /// Raw result of the last dialog (1 confirmed, 0 cancelled or failed).
    int APIReturn() const { return m_apiReturn; }
    /// The dialog's extended error, fetched only for a result other than 0 and 1.
    int ExtendedError() const { return m_extendedError; }

    bool GetOpenFileName(OpenFileArgs& args);
    bool GetSaveFileName(SaveFileArgs& args);
    /// The title the desktop shows for the file; empty when there is none or it is too long.
    QString GetFileTitle(const QString& sFIle);
    bool ChooseColor(ChooseColorArgs& args);
    /// Custom colour `i` (0 ... 15) of the colour dialog, -1 outside that range.
    int CustomColor(short i);
    void SetCustomColor(short i, int iValue);
    bool ChooseFont(ChooseFontArgs& args);
    bool PrintDlg(PrintDlgArgs& args);
    bool PageSetupDlg(PageSetupArgs& args);
    bool PageSetupDlg2(PageSetupArgs2& args);
    /// No dialog of this class installs a hook, so there is never anything to route.
    QVariant DialogHook(qintptr hDlg, int msg, qintptr wParam, qintptr lParam);

    /// "|" and ":" become NUL characters and two NULs end the list.
    static QString ConvertFilter(const QString& filter);
    /// The n-th (1-based) description and pattern of a converted filter, joined by their NUL; empty
    /// when there is no such pair.
    static QString FilterPartAt(const QString& filter, int n);

private:
    void fillCustomColours();
    /// Shows the open or save dialog of `request` (its kind and flags already set) with the fields
    /// both share, writes the shared outputs back into `args` and returns the outcome.
    template <typename Args>
    std::optional<dialogs::FileDialogOutcome> showFileDialog(Args& args, dialogs::FileDialogRequest request,
                                                             int cancelledFilterIndex);

    dialogs::DialogService& m_service;
    int m_apiReturn = 0;
    int m_extendedError = 0;
    std::array<COLORREF, 16> m_customColours{};
    bool m_customColoursReady = false;
    std::unique_ptr<QPrinter> m_printerSettings;
    QObject* m_eventSink = nullptr;
};
