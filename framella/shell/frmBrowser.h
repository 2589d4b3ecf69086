// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/shell/ThumbNailCommands.h"
#include "framella/shell/modSetting.h"
#include "framella/thumbnails/ctlThumbNail.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "platform/picture/PictureLoader.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

class ErrorReporter;
class FolderTreeItem;
class FolderTreeview;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class SplitterBar;
class ctlQEXHProgress;
class modINI;
namespace registry {
class RegistryStore;
}

/// What the main window's commands use besides the thumbnail commands' services: the registry for
/// the About dialog and the settings for the Settings dialog. The program's; not owned.
struct BrowserServices {
    CommandServices commands;
    const registry::RegistryStore& registry;
    modSetting& settings;
};

/// The main window of framella: the folder tree with the mini preview on the left, the progress bar
/// above the thumbnail list on the right, two splitters whose positions live in the INI file, a
/// toolbar, a status bar and the menus. Created by modImageBrowser::Main on the GUI thread; deletes
/// itself when closed.
class frmBrowser : public QMainWindow {
    Q_OBJECT
public:
    /// The pictures a folder shows (matched without regard to case): the classic kinds, then what
    /// cameras, phones, scanners, screenshots and the web make today.
    static inline const QString kPattern =
        QStringLiteral("*.BMP;*.EMF;*.JPG;*.GIF;*.PCX;*.JPEG;*.JPE;*.PNG;*.WEBP;*.TIF;*.TIFF;*.HEIC;*.HEIF;*.AVIF");
    static inline const QString kSectionExplorerBrowser = QStringLiteral("frmBrowser\\ sptExplorerBrowser");
    static inline const QString kSectionExplorerMiniPreview = QStringLiteral("frmBrowser\\ sptExplorerMiniPreview");

    static inline const QString kApplicationTitle = QStringLiteral("Zarvo Framella 11 Professional");
    /// First line of the message shown when closing cannot store the splitter positions.
    static inline const QString kSplittersNotSaved = QStringLiteral("The positions of the panes could not be saved.");

    /// The services are the program's and outlive the window. Reads the splitter positions and
    /// hands the command lines of `setting` to the thumbnail list.
    frmBrowser(modINI& ini, const SettingRecord& setting, PictureLoaderPtr loader, ErrorReporter& reporter,
               const BrowserServices& services, QWidget* parent = nullptr);
    ~frmBrowser() override;

    /// Hands the external program command lines to the thumbnail list (for cells created from now on).
    void ApplySetting(const SettingRecord& setting);
    /// Shows `folder` in the folder tree and loads it into the thumbnail list, then makes the cell
    /// of `fileToSelect` (a file of that folder, or empty) the selected one and scrolls it into view
    /// as soon as the grid stands. The load starts from the event loop (this returns at once); a
    /// load that is running is stopped first, as when the user chooses another folder.
    void OpenFolder(const QString& folder, const QString& fileToSelect = {});
    /// Opens a folder as choosing it in the folder tree does; for a file, its folder, with the file's
    /// cell selected, scrolled into view and shown in the mini preview once it is loaded. A path that
    /// does not exist or cannot be read gets a message and changes nothing. Returns false then.
    /// Called while a load runs, it stops that load and the folder is loaded next.
    bool OpenPath(const QString& path);
    /// True while a folder is being loaded.
    bool isLoading() const { return m_driving; }

    FolderTreeview* ftvExplorer() const { return m_ftvExplorer; }
    ctlQEXHProgress* prgImageLoading() const { return m_prgImageLoading; }
    SplitterBar* sptExplorerBrowser() const { return m_sptExplorerBrowser; }
    SplitterBar* sptExplorerMiniPreview() const { return m_sptExplorerMiniPreview; }
    QWidget* picExplorer() const { return m_picExplorer; }
    QWidget* picBrowser() const { return m_picBrowser; }
    /// The thumbnail list; null once the window has started closing.
    ctlThumbNailList* thumbNailList() const { return m_thumbNailList; }
    ctlThumbNail* tmbMiniPreview() const { return m_tmbMiniPreview; }
    QToolBar* tbrMain() const { return m_tbrMain; }
    QStatusBar* sbrMain() const { return m_sbrMain; }
    QMenu* mnuEdit() const { return m_mnuEdit; }
    /// A menu item or toolbar button by its name ("mnuEditSelectAll", "tbrMain:Print").
    QAction* action(const QString& name) const;
    ThumbNailCommands& commands() { return m_commands; }

    // The commands of the menus and the toolbar.
    void mnuFileProperties_Click();
    void mnuEditCopyImage_Click();
    void mnuEditCopyThumbNail_Click();
    void mnuEditSelectAll_Click();
    void mnuEditSelectNone_Click();
    void mnuEditSelectInverse_Click();
    void mnuToolsSettings_Click();
    void mnua_Click();
    void tbrMain_ButtonClick(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void buildPanes();
    void loadSplitters();
    void saveSplitters();

    void layoutClient();
    void layoutMain();
    void layoutFolderPane();
    void layoutBrowserPane();

    void onVerticalSplitterMove(Qt::MouseButtons buttons, int x, int y);
    void onHorizontalSplitterMove(Qt::MouseButtons buttons, int x, int y);
    void onFolderSelectionChange(const FolderTreeItem& folder, bool byProgram, const QString& previousPath);
    void onBeforeLoadFromPath(const QString& SearchPath, int ImageTotal);
    void onLoadFromPath(const QString& SearchPath, const QString& FileName, int ImageIndex, int ImageLoaded,
                        int ImageTotal);
    void onAfterLoadFromPath(const QString& SearchPath, int ImageTotal);
    void onFolderChanged(const QString& SearchPath, int ImageTotal);
    /// A folder to load; the newest request wins.
    struct FolderRequest {
        QString path;
        QString selectFile;
    };
    void requestFolder(FolderRequest request);
    void runRequests();
    void onItemClick(int Index);
    void onMiniPreviewFailed(const QString& reason);
    void onItemDblClick(int Index);
    void onListRightClick();
    void setAllChecks(int (*next)(int checked));
    void updateClock();
    void selectOpenedFile();

    modINI& m_ini;
    PictureLoaderPtr m_loader;
    ErrorReporter& m_reporter;
    BrowserServices m_services;
    ThumbNailCommands m_commands;

    QWidget* m_client = nullptr;
    QToolBar* m_tbrMain = nullptr;
    QStatusBar* m_sbrMain = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_statusTime = nullptr;
    QTimer* m_clock = nullptr;
    QMenu* m_mnuEdit = nullptr;
    QWidget* m_picExplorer = nullptr;
    QWidget* m_picBrowser = nullptr;
    FolderTreeview* m_ftvExplorer = nullptr;
    SplitterBar* m_sptExplorerBrowser = nullptr;
    SplitterBar* m_sptExplorerMiniPreview = nullptr;
    ctlThumbNail* m_tmbMiniPreview = nullptr;
    int m_miniPreviewIndex = 0; // the cell the mini preview repeats
    ctlQEXHProgress* m_prgImageLoading = nullptr;
    QPointer<ctlThumbNailList> m_thumbNailList;

    // Folder loads run one after another from one driver: a request during a load stops it and is
    // loaded next; a close during a load closes once the driver has returned.
    std::optional<FolderRequest> m_request;
    bool m_driving = false;
    int m_loadsListed = 0; // BeforeLoadFromPath events so far
    bool m_runPosted = false;
    /// The file of the load that runs, to be focused and shown in the mini preview once loaded.
    QString m_fileToSelect;
    bool m_unloaded = false;
    bool m_closePending = false;
    bool m_firstShow = true;
};
