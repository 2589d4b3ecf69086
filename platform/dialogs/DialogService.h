// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"

#include <QString>

#include <array>

class QFileInfo;
class QPrinter;
class QWidget;

namespace dialogs {

/// Flag bits of the file dialogs, as callers pass them in and get them back.
namespace fileflags {
inline constexpr int kReadOnly = 0x1;
inline constexpr int kOverwritePrompt = 0x2;
inline constexpr int kHideReadOnly = 0x4;
inline constexpr int kEnableHook = 0x20;
inline constexpr int kEnableTemplate = 0x40;
inline constexpr int kAllowMultiSelect = 0x200;
inline constexpr int kFileMustExist = 0x1000;
} // namespace fileflags

/// Extended error code of an initial file name that the dialog refuses; no dialog was shown.
inline constexpr int kInvalidFileName = 0x3002;
/// Extended error code of a file name that does not fit the caller's buffer.
inline constexpr int kBufferTooSmall = 0x3003;

/// A file-open or file-save request. `filter` holds description and pattern pairs, each part ended
/// by a NUL character, the whole list ended by one more NUL; patterns are separated by ';'.
struct FileDialogRequest {
    bool save = false;
    QWidget* owner = nullptr;
    int flags = 0;
    QString filter;
    int filterIndex = 1; ///< 1-based pair shown first
    QString initialDir;
    QString title; ///< empty: the dialog's own title
    QString defaultExt;
    QString file;      ///< initial file name
    int maxFile = 260; ///< the chosen path, plus its ending NUL, must fit this many characters
    QString fileTitle; ///< initial title
    int maxFileTitle = 260;
};

struct FileDialogOutcome {
    int result = 0; ///< 1 confirmed; 0 cancelled or failed
    int extendedError = 0;
    QString file;      ///< the full path chosen
    QString fileTitle; ///< its name without folder
    int flags = 0;
    int filterIndex = 0; ///< 1-based pair in use when the user confirmed
};

struct ColorDialogRequest {
    QWidget* owner = nullptr;
    COLORREF color = 0;
    int flags = 0;
    std::array<COLORREF, 16> customColors{};
};

struct ColorDialogOutcome {
    bool accepted = false;
    COLORREF color = 0;
    std::array<COLORREF, 16> customColors{};
};

struct FontDialogRequest {
    QWidget* owner = nullptr;
    FontValue font;
    int weight = 400;
    COLORREF color = 0;
    int flags = 0;
    int minSize = 0; ///< points; 0 with maxSize 0 means no limit
    int maxSize = 0;
};

struct FontDialogOutcome {
    bool accepted = false;
    FontValue font;
    int weight = 400;
    int pointSizeTenths = 0;
    COLORREF color = 0;
    int flags = 0;
};

/// Page range selection of the print dialog.
enum class PrintRange { All = 0, Pages = 1, Selection = 2 };

struct PrintDialogRequest {
    QWidget* owner = nullptr;
    QPrinter* printer = nullptr; ///< set up from and written back by the dialog; owned by the caller
    PrintRange range = PrintRange::All;
    bool disablePageNumbers = false;
    bool disableSelection = true;
    bool showPrintToFile = false;
    bool printToFile = false;
    int fromPage = 1;
    int toPage = 1;
    int minPage = 1;
    int maxPage = 65535;
    int copies = 1;
    bool collate = false;
};

struct PrintDialogOutcome {
    bool accepted = false;
    PrintRange range = PrintRange::All;
    int fromPage = 1;
    int toPage = 1;
    int copies = 1;
    bool collate = false;
    bool printToFile = false;
};

/// Margins in millimetres.
struct PageMargins {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct PageSetupRequest {
    QWidget* owner = nullptr;
    QPrinter* printer = nullptr; ///< set up from and written back by the dialog; owned by the caller
    PageMargins margins;
};

struct PageSetupOutcome {
    bool accepted = false;
    PageMargins margins;
};

enum class MessageIcon { Information, Exclamation, Critical, None };

/// The standard dialogs of the desktop: files, colours, fonts, printing, page setup and plain
/// message boxes. Created in `main` and passed to the windows that need it; GUI thread only.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual FileDialogOutcome showFileDialog(const FileDialogRequest& request) = 0;
    virtual ColorDialogOutcome showColorDialog(const ColorDialogRequest& request) = 0;
    virtual FontDialogOutcome showFontDialog(const FontDialogRequest& request) = 0;
    virtual PrintDialogOutcome showPrintDialog(const PrintDialogRequest& request) = 0;
    virtual PageSetupOutcome showPageSetupDialog(const PageSetupRequest& request) = 0;
    /// A modal message box with one OK button.
    virtual void showMessage(QWidget* owner, const QString& text, MessageIcon icon, const QString& title) = 0;
    /// The title the desktop shows for a file: its name without folder; empty when there is none.
    virtual QString fileTitle(const QString& path) = 0;
};

/// Gives the standard dialogs (and every other themed icon of the program) the desktop's icon set;
/// outside a desktop session, where Qt finds no theme of its own, Adwaita's. Both programs call it
/// at start-up, so their file dialogs look alike. GUI thread, before the first window.
void useDesktopIconTheme();

/// The description and pattern pairs of a NUL-separated filter list, in order.
struct FilterPair {
    QString description;
    QString patterns;
};
QList<FilterPair> splitFilterPairs(const QString& filter);

/// Whether a pair's patterns ask for programs ("*.EXE" among them). Programs here carry no
/// extension, so such a pair lists files with an execute bit as well as .exe files.
bool patternsAskForPrograms(const QString& patterns);
/// Whether a file passes such a pair: folders (to walk through), files with an execute bit, and
/// files that match one of the patterns (without regard to case).
bool passesProgramFilter(const QFileInfo& file, const QString& patterns);

/// The real dialogs: Qt's own (not the desktop's native ones), so they look and behave the same on
/// every desktop and under a bare X server.
class QtDialogService final : public DialogService {
public:
    FileDialogOutcome showFileDialog(const FileDialogRequest& request) override;
    ColorDialogOutcome showColorDialog(const ColorDialogRequest& request) override;
    FontDialogOutcome showFontDialog(const FontDialogRequest& request) override;
    PrintDialogOutcome showPrintDialog(const PrintDialogRequest& request) override;
    PageSetupOutcome showPageSetupDialog(const PageSetupRequest& request) override;
    void showMessage(QWidget* owner, const QString& text, MessageIcon icon, const QString& title) override;
    QString fileTitle(const QString& path) override;
};

} // namespace dialogs
