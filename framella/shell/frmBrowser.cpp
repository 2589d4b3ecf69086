// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/frmBrowser.h"

#include "common/AppError.h"
#include "common/Colour.h"
#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "framella/shell/BrowserLayout.h"
#include "framella/shell/FolderTreeview.h"
#include "framella/shell/SplitterBar.h"
#include "framella/shell/ctlQEXHProgress.h"
#include "framella/shell/frmAbout.h"
#include "framella/shell/frmSetting.h"
#include "framella/shell/imlToolbarIcons.h"
#include "framella/shell/modINI.h"
#include "framella/thumbnails/ctlThumbNail.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "platform/dialogs/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <utility>

namespace {

// Names handed to GuardedSteps in runRequests, so a failure while a folder loads is reported under
// this routine, form and project.
const ErrorLocation kSelectionChangeLocation{QStringLiteral("ftvExplorer_SelectionChange"),
                                             QStringLiteral("Form"),
                                             QStringLiteral("frmBrowser"),
                                             QStringLiteral("frmBrowser"),
                                             QStringLiteral("prjLumvane"),
                                             QStringLiteral("prjLumvane")};

// Height the progress bar gets when it is created; layoutBrowserPane reads the bar's height back
// as progressHeight, so this value decides the strip above the thumbnail grid.
constexpr int kProgressHeight = 25;
// Background colours of the folder pane and the browser pane, turned into QColor by makePane.
constexpr COLORREF kExplorerBackColor = 0xC0E0FF;
constexpr COLORREF kBrowserBackColor = 0xC0FFFF;

// An empty placement leaves the widget where it is, and a null widget is skipped; m_thumbNailList
// may be null, which is why layoutBrowserPane can pass it here.
void applyGeometry(QWidget* widget, const std::optional<QRect>& placement) {
    if (widget && placement)
        widget->setGeometry(*placement);
}

// Without autoFillBackground the Window colour set in the palette would not be painted behind the
// pane's children.
QWidget* makePane(const QString& name, COLORREF backColor, QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(name);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, colours::toQColor(backColor));
    pane->setPalette(palette);
    return pane;
}

} // namespace

// Order matters: the client widget must exist before the toolbar, status bar and first splitter
// are made as its children; the event filters go in once the panes exist; loadSplitters reads the
// design positions buildPanes set as its defaults; and ApplySetting needs the thumbnail list.
frmBrowser::frmBrowser(modINI& ini, const SettingRecord& setting, PictureLoaderPtr loader, ErrorReporter& reporter,
                       const BrowserServices& services, QWidget* parent)
    : QMainWindow(parent),
      m_ini(ini),
      m_loader(std::move(loader)),
      m_reporter(reporter),
      m_services(services),
      m_commands(services.commands, this) {
    setObjectName(QStringLiteral("frmBrowser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(BrowserLayout::initialCaption());
    setWindowIcon(imlToolbarIcons::WindowIcon());

    // The toolbar, status bar and panes are placed by hand inside this widget from its Resize
    // events, not by a Qt layout.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    buildPanes();
    m_client->installEventFilter(this);
    m_picExplorer->installEventFilter(this);
    m_picBrowser->installEventFilter(this);

    loadSplitters();
    ApplySetting(setting);

    // The window is sized before it is centred, since the move uses rect() to put its centre on
    // the centre of the primary screen's available area.
    resize(792, 516);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmBrowser::~frmBrowser() = default;

void frmBrowser::buildMenus() {
    // The object names set here are what action() and findChild look the actions up by.
    auto addItem = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    auto addSeparator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QLatin1String(name)); };
    // Wires an action's triggered signal to one of the window's slots; an empty key sequence, the
    // default, gives no shortcut.
    auto addCommand = [this, &addItem](QMenu* menu, const char* name, const QString& caption,
                                       void (frmBrowser::*command)(), const QKeySequence& shortcut = {}) {
        QAction* action = addItem(menu, name, caption);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, command);
        return action;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addItem(file, "mnuFileOpen", QStringLiteral("Open"));
    addCommand(file, "mnuFileProperties", QStringLiteral("Properties"), &frmBrowser::mnuFileProperties_Click,
               QKeySequence(Qt::ALT | Qt::Key_Return));
    addSeparator(file, "MBARFile1");
    QAction* exitAction = addItem(file, "mnuFileExit", QStringLiteral("E&xit"));
    // Exit goes through close(), so it takes the same closeEvent path as the title-bar button:
    // splitters saved and a running load stopped first.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    // Kept as a member because onListRightClick pops this menu up as the grid's context menu.
    m_mnuEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    m_mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    addItem(m_mnuEdit, "mnuEditCut", QStringLiteral("Cut"));
    addItem(m_mnuEdit, "mnuEditCopy", QStringLiteral("Copy"));
    addItem(m_mnuEdit, "mnuEditPaste", QStringLiteral("Paste"));
    addSeparator(m_mnuEdit, "MBAREdit1");
    addCommand(m_mnuEdit, "mnuEditCopyImage", QStringLiteral("Copy image"), &frmBrowser::mnuEditCopyImage_Click,
               QKeySequence(Qt::CTRL | Qt::Key_C));
    addCommand(m_mnuEdit, "mnuEditCopyThumbNail", QStringLiteral("Copy thumbnail"),
               &frmBrowser::mnuEditCopyThumbNail_Click);
    addSeparator(m_mnuEdit, "MBAREdit2");
    addCommand(m_mnuEdit, "mnuEditSelectAll", QStringLiteral("Select all"), &frmBrowser::mnuEditSelectAll_Click,
               QKeySequence(Qt::CTRL | Qt::Key_A));
    addCommand(m_mnuEdit, "mnuEditSelectNone", QStringLiteral("Select none"), &frmBrowser::mnuEditSelectNone_Click);
    addCommand(m_mnuEdit, "mnuEditSelectInverse", QStringLiteral("Select inverse"),
               &frmBrowser::mnuEditSelectInverse_Click);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    addCommand(tools, "mnuToolsSettings", QStringLiteral("Settings"), &frmBrowser::mnuToolsSettings_Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuj"));
    addCommand(help, "mnua", QStringLiteral("&About Zarvo Framella X Professional"), &frmBrowser::mnua_Click);
}

void frmBrowser::buildToolbar() {
    m_tbrMain = new QToolBar(m_client);
    m_tbrMain->setObjectName(QStringLiteral("tbrMain"));
    m_tbrMain->setMovable(false);
    m_tbrMain->setFloatable(false);
    m_tbrMain->setIconSize(QSize(24, 24));
    m_tbrMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Groups of buttons, each group a run of keys, in the toolbar's order.
    const QList<QStringList> groups{
        {QStringLiteral("Up One Level"), QStringLiteral("Find")},
        {QStringLiteral("Print")},
        {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Delete")},
        {QStringLiteral("Properties")},
        {QStringLiteral("Help")}};
    // A separator goes in before every group but the first, as the toolbar is empty only when the
    // first group starts.
    for (const QStringList& group : groups) {
        if (!m_tbrMain->actions().isEmpty())
            m_tbrMain->addSeparator();
        for (const QString& key : group) {
            QAction* button = m_tbrMain->addAction(imlToolbarIcons::Icon(key), key);
            // The key stored as data is what the actionTriggered handler passes to
            // tbrMain_ButtonClick; an action without data is ignored there.
            button->setData(key);
            button->setToolTip(key);
            button->setObjectName(QStringLiteral("tbrMain:") + key);
        }
    }
    // The toolbar sits inside the client area, so its shortcut must work anywhere in the window.
    QAction* print = action(QStringLiteral("tbrMain:Print"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setShortcutContext(Qt::WindowShortcut);
    addAction(print);
    // F5 shows the folder selected in the tree again, wherever the focus is in the window.
    auto* reload = new QAction(QStringLiteral("Reload"), this);
    reload->setObjectName(QStringLiteral("actReload"));
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    reload->setShortcutContext(Qt::WindowShortcut);
    addAction(reload);
    // After close the reload is ignored, so no new folder load starts in a window that is going
    // away.
    connect(reload, &QAction::triggered, this, [this] {
        if (!m_unloaded)
            m_ftvExplorer->RaiseSelectionChange();
    });
    connect(m_tbrMain, &QToolBar::actionTriggered, this, [this](QAction* button) {
        if (button->data().isValid())
            tbrMain_ButtonClick(button->data().toString());
    });
}

void frmBrowser::buildStatusBar() {
    m_sbrMain = new QStatusBar(m_client);
    m_sbrMain->setObjectName(QStringLiteral("sbrMain"));
    m_sbrMain->setSizeGripEnabled(false);
    // The text label takes the stretch; the time label stays at the right, at least 80 px wide.
    m_statusText = new QLabel(QStringLiteral("Ready..."), m_sbrMain);
    m_statusText->setObjectName(QStringLiteral("sbrMain:Text"));
    m_statusText->setContentsMargins(4, 0, 4, 0);
    m_statusTime = new QLabel(m_sbrMain);
    m_statusTime->setObjectName(QStringLiteral("sbrMain:Time"));
    m_statusTime->setAlignment(Qt::AlignCenter);
    m_statusTime->setMinimumWidth(80);
    m_sbrMain->addWidget(m_statusText, 1);
    m_sbrMain->addPermanentWidget(m_statusTime);
    // Ticks once a second, though the text shown changes only when the minute does; updateClock is
    // called at once so the time shows before the first tick.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &frmBrowser::updateClock);
    m_clock->start();
    updateClock();
}

void frmBrowser::buildPanes() {
    m_picExplorer = makePane(QStringLiteral("picExplorer"), kExplorerBackColor, m_client);
    m_picBrowser = makePane(QStringLiteral("picBrowser"), kBrowserBackColor, m_client);

    m_sptExplorerBrowser = new SplitterBar(Qt::Vertical, m_client);
    m_sptExplorerBrowser->setObjectName(QStringLiteral("sptExplorerBrowser"));
    // Only the left edge counts here: layoutMain applies the splitter placement computeMainLayout
    // returns, and loadSplitters may first move it to the saved position.
    m_sptExplorerBrowser->setGeometry(BrowserLayout::kDesignSplitterLeft, 0, BrowserLayout::kSplitterThickness, 0);
    connect(m_sptExplorerBrowser, &SplitterBar::MouseMove, this, &frmBrowser::onVerticalSplitterMove);

    m_ftvExplorer = new FolderTreeview(m_picExplorer);
    m_ftvExplorer->setObjectName(QStringLiteral("ftvExplorer"));
    m_ftvExplorer->setAccessibleName(QStringLiteral("Folders"));
    connect(m_ftvExplorer, &FolderTreeview::SelectionChange, this, &frmBrowser::onFolderSelectionChange);

    m_sptExplorerMiniPreview = new SplitterBar(Qt::Horizontal, m_picExplorer);
    m_sptExplorerMiniPreview->setObjectName(QStringLiteral("sptExplorerMiniPreview"));
    // Likewise only the top edge matters; layoutFolderPane supplies the rest.
    m_sptExplorerMiniPreview->setGeometry(0, BrowserLayout::kDesignSplitterTop, 0, BrowserLayout::kSplitterThickness);
    connect(m_sptExplorerMiniPreview, &SplitterBar::MouseMove, this, &frmBrowser::onHorizontalSplitterMove);

    // Zero padding and border, no file name and no check box: the preview shows the picture alone.
    m_tmbMiniPreview = new ctlThumbNail(m_picExplorer);
    m_tmbMiniPreview->setObjectName(QStringLiteral("tmbMiniPreview"));
    m_tmbMiniPreview->SetCellPadding(0);
    m_tmbMiniPreview->SetPictureBorder(0);
    m_tmbMiniPreview->SetFileNameBox(false);
    m_tmbMiniPreview->SetCheckBox(false);
    m_tmbMiniPreview->SetAutoCheckUncheck(false);
    m_tmbMiniPreview->SetAutoVerbMenu(true);
    // The mini preview repeats the clicked thumbnail, and with no padding its focus frame shows
    // nowhere: a click still focuses it (for its menu key), but Tab goes from the tree to the grid.
    m_tmbMiniPreview->setFocusPolicy(Qt::ClickFocus);
    m_tmbMiniPreview->setAccessibleName(QStringLiteral("Preview of the clicked picture"));
    connect(m_tmbMiniPreview, &ctlThumbNail::DrawingFailed, this, &frmBrowser::onMiniPreviewFailed);
    // The getter holds a QPointer, so a menu command that runs after the preview is gone gets
    // nullptr rather than a dangling cell.
    m_commands.connectMenu(m_tmbMiniPreview->autoVerbMenu(),
                           [preview = QPointer<ctlThumbNail>(m_tmbMiniPreview)]() -> const ThumbNailCell* {
                               return preview ? &preview->cell() : nullptr;
                           });

    m_prgImageLoading = new ctlQEXHProgress(m_picBrowser);
    m_prgImageLoading->setObjectName(QStringLiteral("prgImageLoading"));
    m_prgImageLoading->resize(m_prgImageLoading->width(), kProgressHeight);
    m_prgImageLoading->SetTitle(BrowserLayout::totalTitle(0));
    m_prgImageLoading->SetStatus(QStringLiteral("Complete"));
    // The status font is the title's Verdana 9.75 made bold.
    FontValue verdana;
    verdana.name = QStringLiteral("Verdana");
    verdana.size = 9.75;
    m_prgImageLoading->SetTitleFont(verdana);
    verdana.bold = true;
    m_prgImageLoading->SetStatusFont(verdana);
    m_prgImageLoading->SetStatusColor(0xC00000);
    // With the maximum left at the ProgressInputs default of 100, the groove starts full beside
    // "Complete".
    m_prgImageLoading->SetValue(100);
    // These four equal the ProgressInputs defaults; the status offset is set again by
    // layoutBrowserPane on every resize of the pane.
    m_prgImageLoading->SetSlotHeight(17);
    m_prgImageLoading->SetTitleOffsetY(3);
    m_prgImageLoading->SetStatusOffsetY(4);
    m_prgImageLoading->SetStatusOffsetX(195);

    // The list's load, folder and click events drive the progress bar, the caption and the mini
    // preview through the slots below.
    auto* list = new ctlThumbNailList(m_loader, m_reporter, m_picBrowser);
    list->setObjectName(QStringLiteral("ctlThumbNailList"));
    list->ReadProperties(ctlThumbNailList::BrowserProperties());
    connect(list, &ctlThumbNailList::BeforeLoadFromPath, this, &frmBrowser::onBeforeLoadFromPath);
    connect(list, &ctlThumbNailList::LoadFromPath, this, &frmBrowser::onLoadFromPath);
    connect(list, &ctlThumbNailList::AfterLoadFromPath, this, &frmBrowser::onAfterLoadFromPath);
    connect(list, &ctlThumbNailList::FolderChanged, this, &frmBrowser::onFolderChanged);
    connect(list, &ctlThumbNailList::ItemClick, this, &frmBrowser::onItemClick);
    connect(list, &ctlThumbNailList::ItemDblClick, this, &frmBrowser::onItemDblClick);
    connect(list, &ctlThumbNailList::RightClick, this, &frmBrowser::onListRightClick);
    // Commands from the grid's menu act on whatever menuCell returns, or on nothing once the list
    // is gone.
    m_commands.connectMenu(list->autoVerbMenu(), [owner = QPointer<ctlThumbNailList>(list)]() -> const ThumbNailCell* {
        return owner ? owner->menuCell() : nullptr;
    });
    // Set only once the list is wired up; the handlers check it for null before use.
    m_thumbNailList = list;
}

void frmBrowser::ApplySetting(const SettingRecord& setting) {
    // Before the panes are built there is no list to hand the external programs to, and the call
    // does nothing.
    if (!m_thumbNailList)
        return;
    m_thumbNailList->SetExternalViewer(setting.ExternalViewer);
    m_thumbNailList->SetExternalEditor(setting.ExternalEditor);
    m_thumbNailList->SetExternalPrinter(setting.ExternalPrinter);
}

void frmBrowser::loadSplitters() {
    // The splitter's current position is the default, so with no saved value the design position
    // stands.
    const int left =
        m_ini.GetINIInteger(kSectionExplorerBrowser, QStringLiteral("Left"), m_sptExplorerBrowser->x(), {});
    m_sptExplorerBrowser->move(left, m_sptExplorerBrowser->y());
    const int top =
        m_ini.GetINIInteger(kSectionExplorerMiniPreview, QStringLiteral("Top"), m_sptExplorerMiniPreview->y(), {});
    m_sptExplorerMiniPreview->move(m_sptExplorerMiniPreview->x(), top);
}

void frmBrowser::saveSplitters() {
    try {
        // Positions are stored as single-precision text through singleToText and read back in
        // loadSplitters as integers.
        m_ini.SetINIValues({{kSectionExplorerBrowser, QStringLiteral("Left"),
                             modINI::singleToText(static_cast<float>(m_sptExplorerBrowser->x()))},
                            {kSectionExplorerMiniPreview, QStringLiteral("Top"),
                             modINI::singleToText(static_cast<float>(m_sptExplorerMiniPreview->y()))}},
                           {});
    } catch (const AppError& error) {
        // The window still closes; the user learns why the panes will not be where they left them.
        m_services.commands.dialogs.showMessage(this, kSplittersNotSaved + QStringLiteral("\n\n") + error.description(),
                                                dialogs::MessageIcon::Exclamation, kApplicationTitle);
    }
}

bool frmBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Resize events chain the layout: the client's resize places the toolbar, status bar and
    // panes, and those panes' own resizes then lay out their insides. The event is passed on to
    // the base class in every case.
    if (event->type() == QEvent::Resize) {
        if (watched == m_client)
            layoutClient();
        else if (watched == m_picExplorer)
            layoutFolderPane();
        else if (watched == m_picBrowser)
            layoutBrowserPane();
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmBrowser::layoutClient() {
    // The toolbar and the status bar are docked to the client area's top and bottom edges.
    const int width = m_client->width();
    // Each bar takes its own preferred height at the full width.
    m_tbrMain->setGeometry(0, 0, width, m_tbrMain->sizeHint().height());
    const int statusHeight = m_sbrMain->sizeHint().height();
    m_sbrMain->setGeometry(0, m_client->height() - statusHeight, width, statusHeight);
    layoutMain();
}

// Reads the current sizes and the splitter's x and lets computeMainLayout place the splitter and
// both panes; a part it gives no rectangle for stays where it is.
void frmBrowser::layoutMain() {
    BrowserLayout::MainInputs in;
    in.clientWidth = m_client->width();
    in.clientHeight = m_client->height();
    in.toolbarHeight = m_tbrMain->height();
    in.statusHeight = m_sbrMain->height();
    in.splitterLeft = m_sptExplorerBrowser->x();
    in.splitterWidth = m_sptExplorerBrowser->width();
    const BrowserLayout::MainLayout out = BrowserLayout::computeMainLayout(in);
    applyGeometry(m_sptExplorerBrowser, out.splitter);
    applyGeometry(m_picExplorer, out.explorer);
    applyGeometry(m_picBrowser, out.browser);
}

void frmBrowser::layoutFolderPane() {
    BrowserLayout::FolderPaneInputs in;
    in.paneWidth = m_picExplorer->width();
    in.paneHeight = m_picExplorer->height();
    in.splitterTop = m_sptExplorerMiniPreview->y();
    in.splitterHeight = m_sptExplorerMiniPreview->height();
    in.currentTreeHeight = m_ftvExplorer->height();
    const BrowserLayout::FolderPaneLayout out = BrowserLayout::computeFolderPaneLayout(in);
    applyGeometry(m_sptExplorerMiniPreview, out.splitter);
    applyGeometry(m_ftvExplorer, out.tree);
    applyGeometry(m_tmbMiniPreview, out.miniPreview);
}

void frmBrowser::layoutBrowserPane() {
    BrowserLayout::BrowserPaneInputs in;
    in.paneWidth = m_picBrowser->width();
    in.paneHeight = m_picBrowser->height();
    in.progressHeight = m_prgImageLoading->height();
    in.currentProgressWidth = m_prgImageLoading->width();
    const BrowserLayout::BrowserPaneLayout out = BrowserLayout::computeBrowserPaneLayout(in);
    applyGeometry(m_prgImageLoading, out.progress);
    // The status text's start is recomputed with the rest of the pane layout, so it replaces the
    // 195 set in buildPanes.
    m_prgImageLoading->SetStatusOffsetX(out.statusOffsetX);
    applyGeometry(m_thumbNailList, out.thumbnailList);
}

// Moves only while BrowserLayout counts the buttons as a drag; layoutMain then resizes both panes,
// and the folder pane's resize lays out its own inside through eventFilter.
void frmBrowser::onVerticalSplitterMove(Qt::MouseButtons buttons, int x, int) {
    if (!BrowserLayout::isSplitterDrag(buttons))
        return;
    m_sptExplorerBrowser->move(BrowserLayout::draggedSplitterPosition(m_sptExplorerBrowser->x(), x),
                               m_sptExplorerBrowser->y());
    layoutMain();
}

// Same for the mini-preview splitter, which needs only the folder pane laid out again.
void frmBrowser::onHorizontalSplitterMove(Qt::MouseButtons buttons, int, int y) {
    if (!BrowserLayout::isSplitterDrag(buttons))
        return;
    m_sptExplorerMiniPreview->move(m_sptExplorerMiniPreview->x(),
                                   BrowserLayout::draggedSplitterPosition(m_sptExplorerMiniPreview->y(), y));
    layoutFolderPane();
}

void frmBrowser::onFolderSelectionChange(const FolderTreeItem& folder, bool byProgram, const QString&) {
    // Selections the program makes, as OpenFolder, OpenPath and showEvent do, are skipped here so
    // a folder is not loaded twice; after close nothing is loaded.
    if (byProgram || m_unloaded)
        return;
    requestFolder({folder.FullPath(), {}});
}

void frmBrowser::OpenFolder(const QString& folder, const QString& fileToSelect) {
    if (m_unloaded)
        return;
    // Both paths are made absolute and clean, the file relative to the folder: with the working
    // directory /w, the folder "pics/../img" and the file "a.jpg" give /w/img and /w/img/a.jpg.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QString file =
        fileToSelect.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absoluteFilePath(fileToSelect));
    // The tree shows the folder; a selection the program makes loads nothing by itself.
    m_ftvExplorer->SelectPath(path, true);
    m_request = FolderRequest{path, file};
    // During a load the new request only replaces the pending one and cancels the running load;
    // runRequests' loop takes it up when that load returns.
    if (m_driving) {
        if (m_thumbNailList)
            m_thumbNailList->cancelLoad();
        return;
    }
    // Otherwise the load runs from the event loop, posted once: calls made before it runs
    // overwrite m_request, so only the last folder asked for is loaded.
    if (!m_runPosted) {
        m_runPosted = true;
        QMetaObject::invokeMethod(this, &frmBrowser::runRequests, Qt::QueuedConnection);
    }
}

// Unlike OpenFolder, this loads at once when no load is running.
void frmBrowser::requestFolder(FolderRequest request) {
    m_request = std::move(request);
    if (m_driving) {
        // The load that runs further down the stack stops and returns; the driver loads this next.
        if (m_thumbNailList)
            m_thumbNailList->cancelLoad();
        return;
    }
    runRequests();
}

void frmBrowser::runRequests() {
    // Cleared first so a later OpenFolder can post again; a queued call that arrives while a load
    // is driving returns at once, and the driving loop picks up the request itself.
    m_runPosted = false;
    if (m_driving)
        return;
    m_driving = true;
    // The window can be deleted while a load waits in the event loop, since it deletes itself on
    // close, so every pass and the code after the loop check this guard before touching members.
    const QPointer<frmBrowser> self(this);
    while (self && m_request && !m_unloaded) {
        // Taking the request out leaves m_request free for one that arrives during this load,
        // which the loop then runs next.
        const FolderRequest request = *std::exchange(m_request, std::nullopt);
        m_fileToSelect = request.selectFile;
        bool ranToEnd = true;
        GuardedSteps steps(kSelectionChangeLocation, m_reporter, {errors::kFileNotFound});
        // Listing a folder on a network share takes a while: the progress display says it is
        // searching meanwhile (the last load's status does not stand beside that). A folder without
        // pictures raises no load event, and the display then shows again what it showed before.
        const QString shownTitle = m_prgImageLoading->Title();
        const QString shownStatus = m_prgImageLoading->Status();
        const int listedBefore = m_loadsListed;
        m_prgImageLoading->SetTitle(BrowserLayout::searchingTitle(request.path));
        m_prgImageLoading->SetStatus(QString());
        // The caption step sees ranToEnd from the load step, so a cancelled load leaves the old
        // caption.
        steps.run({[&] {
                       if (m_thumbNailList)
                           ranToEnd = m_thumbNailList->LoadPicturesFromPath(request.path, kPattern, request.selectFile);
                   },
                   [&] {
                       if (ranToEnd && !m_unloaded)
                           setWindowTitle(BrowserLayout::folderCaption(request.path));
                   }});
        // The window may be gone once the load returns, hence the self check before the progress
        // bar is touched.
        if (self && m_loadsListed == listedBefore) {
            m_prgImageLoading->SetTitle(shownTitle);
            m_prgImageLoading->SetStatus(shownStatus);
        }
    }
    if (!self)
        return;
    m_driving = false;
    // A close asked for during the load was refused by closeEvent; it is carried out now that
    // nothing runs below.
    if (m_closePending) {
        m_closePending = false;
        close();
    }
}

// Returns false only when the path is missing or unreadable, after telling the user. A folder is
// loaded with nothing selected; for a file such as /p/a.jpg, /p is loaded and /p/a.jpg selected.
// After close it returns true and loads nothing.
bool frmBrowser::OpenPath(const QString& path) {
    const QFileInfo info(path);
    QString problem;
    if (!info.exists())
        problem = QStringLiteral("File not found: ");
    else if (!info.isReadable())
        problem = QStringLiteral("Permission denied: ");
    if (!problem.isEmpty()) {
        m_services.commands.dialogs.showMessage(this, problem + QDir::toNativeSeparators(path),
                                                dialogs::MessageIcon::Critical, kApplicationTitle);
        return false;
    }
    const QString folder = QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    // As if the user chose the folder in the tree (a folder the tree leaves out, a hidden one, is
    // loaded all the same); the file is selected once its folder has loaded.
    if (m_unloaded)
        return true;
    m_ftvExplorer->SelectPath(folder, true);
    requestFolder({folder, info.isDir() ? QString() : QDir::cleanPath(info.absoluteFilePath())});
    return true;
}

void frmBrowser::selectOpenedFile() {
    // The file is taken out first, so a request's file is selected at most once.
    const QString file = std::exchange(m_fileToSelect, QString());
    if (file.isEmpty() || !m_thumbNailList || !m_thumbNailList->selectFile(file))
        return;
    // Focus moves to the grid's viewport, and the mini preview takes the selected cell's picture
    // when it has one.
    m_thumbNailList->viewport()->setFocus(Qt::OtherFocusReason);
    if (const ThumbNailCell* cell = m_thumbNailList->SelectedItem(); cell && cell->Picture())
        m_tmbMiniPreview->SetPicture(cell->Picture());
}

void frmBrowser::onBeforeLoadFromPath(const QString& SearchPath, int ImageTotal) {
    // Counted so runRequests can tell whether its pass raised any load event; the total becomes
    // the bar's maximum.
    ++m_loadsListed;
    m_prgImageLoading->SetMax(ImageTotal);
    m_prgImageLoading->SetTitle(BrowserLayout::searchingTitle(SearchPath));
}

void frmBrowser::onLoadFromPath(const QString&, const QString&, int, int ImageLoaded, int ImageTotal) {
    // Value over the maximum set in onBeforeLoadFromPath fills the groove: 30 of 120 loaded fills
    // a quarter of its inside.
    m_prgImageLoading->SetValue(ImageLoaded);
    m_prgImageLoading->SetStatus(BrowserLayout::progressStatusText(ImageLoaded, ImageTotal));
    // No event loop of its own here: the list's load hands its files over between turns of the one
    // loop it waits in, so the progress is painted and input (another folder, closing the window)
    // is taken as the files come.
}

void frmBrowser::onAfterLoadFromPath(const QString&, int ImageTotal) {
    m_prgImageLoading->SetTitle(BrowserLayout::totalTitle(ImageTotal));
    m_prgImageLoading->SetStatus(QStringLiteral("Complete"));
    // The file chosen by OpenFolder or OpenPath is selected only now that the whole folder has
    // loaded.
    selectOpenedFile();
}

void frmBrowser::onFolderChanged(const QString&, int ImageTotal) {
    // Pictures came into the shown folder or left it: the count follows.
    m_prgImageLoading->SetMax(ImageTotal);
    // Value equal to the maximum keeps the groove full.
    m_prgImageLoading->SetValue(ImageTotal);
    m_prgImageLoading->SetTitle(BrowserLayout::totalTitle(ImageTotal));
    m_prgImageLoading->SetStatus(QStringLiteral("Complete"));
}

QAction* frmBrowser::action(const QString& name) const {
    // Searches the window's children recursively by object name; nullptr when none matches.
    return findChild<QAction*>(name);
}

void frmBrowser::onItemClick(int Index) {
    if (!m_thumbNailList)
        return;
    // The mini preview holds the same picture object as the cell; it never gets a file name.
    ThumbNailCell* cell = m_thumbNailList->itemOrNull(Index);
    if (!cell)
        return;
    // Remembered so onMiniPreviewFailed can find the cell whose picture the preview shows.
    m_miniPreviewIndex = Index;
    m_tmbMiniPreview->SetPicture(cell->Picture());
}

void frmBrowser::onMiniPreviewFailed(const QString& reason) {
    // The file went or broke after the folder was listed: the preview says so in place of the
    // picture, and the cell shows the broken-picture mark with the reason as its tooltip.
    if (!m_thumbNailList)
        return;
    ThumbNailCell* cell = m_thumbNailList->itemOrNull(m_miniPreviewIndex);
    // The index may by now point to another cell, after a reload or another click; the picture
    // comparison makes sure only the cell whose picture failed is marked.
    if (!cell || cell->Picture() != m_tmbMiniPreview->Picture())
        return;
    cell->dropPictureImage();
    cell->setLoadFailure(reason);
}

void frmBrowser::onItemDblClick(int) {
    // The first click of the double click has made that cell the selected one.
    if (m_thumbNailList)
        if (const ThumbNailCell* cell = m_thumbNailList->SelectedItem())
            m_commands.ViewImage(*cell);
}

void frmBrowser::onListRightClick() {
    m_mnuEdit->popup(QCursor::pos());
}

void frmBrowser::mnuFileProperties_Click() {
    if (m_thumbNailList)
        if (const ThumbNailCell* cell = m_thumbNailList->SelectedItem())
            m_commands.ShowImageProperties(*cell);
}

void frmBrowser::mnuEditCopyImage_Click() {
    if (m_thumbNailList)
        if (const ThumbNailCell* cell = m_thumbNailList->SelectedItem())
            m_commands.CopyImageToClipBoard(*cell);
}

void frmBrowser::mnuEditCopyThumbNail_Click() {
    if (m_thumbNailList)
        if (const ThumbNailCell* cell = m_thumbNailList->SelectedItem())
            m_commands.CopyThumbNailToClipBoard(*cell);
}

// Indices run from 1 to ItemCount inclusive; next maps each cell's current mark to its new one.
void frmBrowser::setAllChecks(int (*next)(int checked)) {
    if (!m_thumbNailList)
        return;
    for (int i = 1; i <= m_thumbNailList->ItemCount(); ++i)
        if (ThumbNailCell* cell = m_thumbNailList->itemOrNull(i))
            cell->SetChecked(next(cell->Checked()));
}

void frmBrowser::mnuEditSelectAll_Click() {
    setAllChecks([](int) { return 1; });
}

void frmBrowser::mnuEditSelectNone_Click() {
    setAllChecks([](int) { return 0; });
}

void frmBrowser::mnuEditSelectInverse_Click() {
    // A grey mark counts as not checked.
    setAllChecks([](int checked) { return checked == 1 ? 0 : 1; });
}

void frmBrowser::mnuToolsSettings_Click() {
    // The window may be closing by the time the modal loop returns; the dialog is on the heap so that
    // it goes with whatever outlives the other.
    QPointer<frmSetting> dialog = new frmSetting(m_services.settings, m_services.commands.dialogs, m_reporter, this);
    // If the window is destroyed during exec, the dialog goes with it as its child and the
    // QPointer turns null, making the delete a no-op.
    dialog->exec();
    delete dialog;
}

void frmBrowser::mnua_Click() {
    frmAbout::ShowAbout(m_services.registry, m_services.commands.launcher, m_services.commands.dialogs, this);
}

// Print and Properties act on the selected cell; the keys listed below show a placeholder message;
// any other key does nothing.
void frmBrowser::tbrMain_ButtonClick(const QString& key) {
    if (key == QLatin1String("Print")) {
        if (m_thumbNailList)
            if (const ThumbNailCell* cell = m_thumbNailList->SelectedItem())
                m_commands.ShowPrint(*cell);
        return;
    }
    if (key == QLatin1String("Properties")) {
        mnuFileProperties_Click();
        return;
    }
    static const QStringList placeholders{
        QStringLiteral("Up One Level"), QStringLiteral("Find"),   QStringLiteral("Cut"), QStringLiteral("Copy"),
        QStringLiteral("Paste"),        QStringLiteral("Delete"), QStringLiteral("Help")};
    if (placeholders.contains(key))
        m_services.commands.dialogs.showMessage(this, QStringLiteral("Add '") + key + QStringLiteral("' button code."),
                                                dialogs::MessageIcon::None, kApplicationTitle);
}

void frmBrowser::updateClock() {
    // 24-hour hours and minutes from the local clock.
    m_statusTime->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
}

void frmBrowser::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show positions the tree; later shows leave it alone.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // The tree starts on the home folder, or on the folder the program was asked to open.
    const QString opened = m_request ? m_request->path : (m_thumbNailList ? m_thumbNailList->shownFolder() : QString());
    m_ftvExplorer->SelectPath(opened.isEmpty() ? QDir::homePath() : opened, true);
    m_ftvExplorer->setFocus();
}

void frmBrowser::closeEvent(QCloseEvent* event) {
    // The closing work runs once even when close is called again after a load returns; other
    // visible top-level windows, such as the About window, are closed with this one.
    if (!m_unloaded) {
        m_unloaded = true;
        saveSplitters();
        // The clock is stopped so no tick updates a window that is closing.
        m_clock->stop();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != this && window->isVisible())
                window->close();
    }
    if (m_driving) {
        // A folder load further down the stack still runs inside this window: it is stopped, and the
        // window closes once the load has returned.
        m_request.reset();
        // Together with the dropped request, this makes runRequests' loop end and then call close
        // again, which this time finds nothing running.
        m_closePending = true;
        if (m_thumbNailList)
            m_thumbNailList->cancelLoad();
        // Ignoring the event keeps the window open until the load unwinds.
        event->ignore();
        return;
    }
    event->accept();
}
