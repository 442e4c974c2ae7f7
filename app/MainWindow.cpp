#include "app/MainWindow.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/AboutDialog.h"
#include "app/AppWindows.h"
#include "app/ClipListPage.h"
#include "app/OptionsDialog.h"
#include "app/QuitDialog.h"
#include "app/Summoner.h"
#include "app/TrayIcon.h"
#include "app/WindowCommands.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/DeleteAllDialog.h"
#include "core/Error.h"
#include "core/Guard.h"
#include "core/ProgramFolders.h"
#include "dock/DockController.h"
#include "dock/Docking.h"
#include "platform/Clipboard.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "platform/skin/FitText.h"
#include "platform/skin/SaveDialog.h"
#include "platform/skin/Skin.h"
#include "properties/ClipPropertiesWindow.h"
#include "properties/FoundClipPropertiesWindow.h"
#include "search/DeleteFoundDialog.h"
#include "search/SearchDialog.h"
#include "session/Session.h"
#include "settings/Settings.h"

namespace norvessa {

namespace {

constexpr int kClientWidth = 221;
constexpr int kClientHeight = 605;
// The status panels' widths; a text that needs more gets more.
constexpr int kClipCountWidth = 65;
constexpr int kCaptureStateWidth = 88;
constexpr int kSearchCountWidth = 92;

// How long a shortcut that cannot be held is reported.
constexpr int kShortcutMessageMs = 10000;

// The main window is the program's frame, not a dialog, whatever class it is
// made of; screen readers announce it so.
QAccessibleInterface* mainWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("norvessa::MainWindow") && object != nullptr && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(Session& session, AppWindows& windows)
    : SkinForm(nullptr, "Norvessa", QSize(kClientWidth, kClientHeight),
               SystemMenu | MinimizeButton | CloseButton),
      session_(session),
      services_(session.services()),
      windows_(windows),
      commands_(std::make_unique<WindowCommands>(session, *this)) {
    static const bool accessibleAsFrame = [] {
        QAccessible::installFactory(mainWindowAccessible);
        return true;
    }();
    (void)accessibleAsFrame;
    setObjectName("TForm1");
    setAccessibleName("Norvessa");
    setActsAsDialog(false);
    makeDockWindow(this);
    buildMenus();
    buildToolBar();
    buildPages();
    buildStatusBar();
    buildTray();

    connectGuarded(this, &SkinForm::moving, this, [this](QPoint from, QPoint) { onMoving(from); });

    backupDialog = std::make_unique<SkinSaveDialog>("Backup Clips", "Database files (*.db *.DB)", "db",
                                                    "Database_backup.db");
    savePictureDialog = std::make_unique<SkinSaveDialog>("Save Clip To File", "Image files (*.bmp *.BMP)",
                                                         "bmp", "Clips.bmp");
    saveTextDialog =
        std::make_unique<SkinSaveDialog>("Save Clip To File", "Text files (*.txt *.TXT)", "txt", "Clips.txt");
    restoreDialog =
        std::make_unique<SkinSaveDialog>("Restore Clips From Backup", "Database files (*.db *.DB)", "db");

    connectGuarded(&session_, &Session::clipCountChanged, this, &MainWindow::showClipCount);
    connectGuarded(&session_, &Session::captureStateChanged, this,
                   [this](CaptureState state) { setCaptureState(state); });
    connectGuarded(&session_, &Session::searchCountChanged, this, &MainWindow::showSearched);
    connectGuarded(&session_, &Session::capturingChanged, this, &MainWindow::showCaptureItems);

    docking_ = new DockController(*this, *services_.desktop, settings());
    summoner_ = new Summoner(*this, *docking_, services_, settings());
    connectGuarded(summoner_, &Summoner::summoned, this, &MainWindow::focusNewestClip);
    connectGuarded(summoner_, &Summoner::shortcutRefused, this, &MainWindow::tellShortcutRefused);
    connectGuarded(this, &SkinForm::minimizeRequested, summoner_, &Summoner::hideToTray);

    // The style is applied to every control now, while the clip list may still
    // be being read, rather than when the window is first shown.
    ensurePolished();
    try {
        initialize();
    } catch (const std::exception& e) {
        // An error at creation is shown, the remaining steps are skipped, and the
        // window still opens.
        services_.errors->show(e.what());
    }
}

MainWindow::~MainWindow() {
    // The properties windows show this window's grids; they go first.
    delete windows_.clipProperties;
    windows_.clipProperties = nullptr;
    delete windows_.foundClipProperties;
    windows_.foundClipProperties = nullptr;
}

// Every control's object name is the name it has always had, which tests and
// accessibility lookups use; the member names say what each control is.
void MainWindow::buildMenus() {
    mainMenuBar = new QMenuBar(client());
    mainMenuBar->setObjectName("bsSkinMainMenuBar1");
    mainMenuBar->setNativeMenuBar(false);
    mainMenuBar->setGeometry(0, 0, kClientWidth, 22);

    QMenu* fileMenu = mainMenuBar->addMenu("&File");
    fileMenu->setObjectName("File1");
    createEmptyClipAction = fileMenu->addAction("&Create Empty Clip");
    saveClipAction = fileMenu->addAction("&Save Clip To");
    deleteSelectedAction = fileMenu->addAction("&Delete Selected Clip");
    deleteAllAction = fileMenu->addAction("Delete &All Clips");
    fileMenu->addSeparator();
    backupAction = fileMenu->addAction("&Backup Clips");
    restoreAction = fileMenu->addAction("&Restore Clips From Backup");
    fileMenu->addSeparator();
    optionsAction = fileMenu->addAction("&Option");
    fileMenu->addSeparator();
    quitAction = fileMenu->addAction("&Quit");

    QMenu* searchMenu = mainMenuBar->addMenu("&Search");
    searchMenu->setObjectName("Help1");
    searchAction = searchMenu->addAction("&Search");

    QMenu* helpMenu = mainMenuBar->addMenu("&Help");
    helpMenu->setObjectName("About1");
    helpFileAction = helpMenu->addAction("Help &File");
    helpMenu->addSeparator();
    homePageAction = helpMenu->addAction("Home &Page");
    emailAction = helpMenu->addAction("&Email Us");
    helpMenu->addSeparator();
    aboutAction = helpMenu->addAction("&About");

    const std::pair<QAction*, const char*> names[] = {{createEmptyClipAction, "CreateEmptyClip1"},
                                                      {saveClipAction, "SaveClipTo1"},
                                                      {deleteSelectedAction, "ClearSelected1"},
                                                      {deleteAllAction, "ClearAll1"},
                                                      {backupAction, "BackupClips1"},
                                                      {restoreAction, "Restoreclipsfrom1"},
                                                      {optionsAction, "Option1"},
                                                      {quitAction, "Quit1"},
                                                      {searchAction, "Find1"},
                                                      {helpFileAction, "HelpFile1"},
                                                      {homePageAction, "HomePage1"},
                                                      {emailAction, "EmailUs1"},
                                                      {aboutAction, "About2"}};
    for (auto [action, name] : names) action->setObjectName(name);
    // The keyboard's way to the commands; the menus show them beside the captions.
    createEmptyClipAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    saveClipAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    deleteSelectedAction->setShortcut(QKeySequence(Qt::Key_Delete));
    searchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    connectGuarded(createEmptyClipAction, &QAction::triggered, this, &MainWindow::onCreateEmptyClipTriggered);
    connectGuarded(saveClipAction, &QAction::triggered, this, &MainWindow::onSaveClipTriggered);
    connectGuarded(deleteSelectedAction, &QAction::triggered, this, &MainWindow::onDeleteSelectedTriggered);
    connectGuarded(deleteAllAction, &QAction::triggered, this, &MainWindow::onDeleteAllTriggered);
    connectGuarded(backupAction, &QAction::triggered, this, &MainWindow::onBackupTriggered);
    connectGuarded(restoreAction, &QAction::triggered, this, &MainWindow::onRestoreTriggered);
    connectGuarded(searchAction, &QAction::triggered, this, &MainWindow::onSearchTriggered);
    connectGuarded(quitAction, &QAction::triggered, this, &MainWindow::onQuitTriggered);
    connectGuarded(optionsAction, &QAction::triggered, this, &MainWindow::onOptionsTriggered);
    connectGuarded(aboutAction, &QAction::triggered, this, &MainWindow::onAboutTriggered);
    connectGuarded(helpFileAction, &QAction::triggered, this, &MainWindow::onHelpFileTriggered);
    connectGuarded(homePageAction, &QAction::triggered, this, &MainWindow::onHomePageTriggered);
    connectGuarded(emailAction, &QAction::triggered, this, &MainWindow::onEmailTriggered);
}

void MainWindow::buildToolBar() {
    toolBar = new QToolBar(client());
    toolBar->setObjectName("bsSkinToolBar1");
    toolBar->setGeometry(0, 22, kClientWidth, 33);
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(23, 23));
    auto makeButton = [this](const char* name, const char* hint, skin::ToolImage image) {
        auto* b = new QToolButton(toolBar);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setIcon(QIcon(skin::toolImage(image)));
        b->setIconSize(QSize(23, 23));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        toolBar->addWidget(b);
        return b;
    };
    createEmptyClipButton =
        makeButton("bsSkinSpeedButton1", "Create Empty Clip", skin::ToolImage::CreateEmptyClip);
    toolBar->addSeparator();
    saveClipButton = makeButton("bsSkinSpeedButton2", "Save Clip To", skin::ToolImage::SaveClipTo);
    toolBar->addSeparator();
    searchButton = makeButton("bsSkinSpeedButton5", "Search", skin::ToolImage::Search);
    connectGuarded(createEmptyClipButton, &QToolButton::clicked, this,
                   &MainWindow::onCreateEmptyClipTriggered);
    connectGuarded(saveClipButton, &QToolButton::clicked, this, &MainWindow::onSaveClipTriggered);
    connectGuarded(searchButton, &QToolButton::clicked, this, &MainWindow::onSearchButtonClicked);
}

void MainWindow::buildPages() {
    pages = new QTabWidget(client());
    pages->setObjectName("bsSkinPageControl1");
    pages->setTabPosition(QTabWidget::West);
    pages->setGeometry(0, 57, kClientWidth, 520);
    pages->setDocumentMode(false);

    normalPage = new ClipListPage(session_.clipsModel(), {"bsSkinTabSheet1", "StringGrid1", "Clips",
                                                          "bsSkinXFormButton1", "bsSkinXFormButton2"});
    searchPage = new ClipListPage(session_.searchResultsModel(),
                                  {"bsSkinTabSheet2", "bsSkinStringGrid1", "Searched clips",
                                   "bsSkinXFormButton3", "bsSkinXFormButton4"});
    clipGrid = &normalPage->grid();
    foundGrid = &searchPage->grid();
    pages->addTab(normalPage, "Normal");
    pages->addTab(searchPage, "Search");
    pages->setCurrentIndex(0);

    connectGuarded(normalPage, &ClipListPage::deleteSelectedClicked, this,
                   &MainWindow::onDeleteSelectedClicked);
    connectGuarded(normalPage, &ClipListPage::deleteAllClicked, this, &MainWindow::onDeleteAllClicked);
    connectGuarded(clipGrid, &ClipGrid::gridClick, this, &MainWindow::onClipGridClicked);
    connectGuarded(clipGrid, &ClipGrid::rowEntered, this, &MainWindow::onClipGridEntered);
    connectGuarded(foundGrid, &ClipGrid::rowEntered, this, [this] {
        onFoundGridClicked();
        summoner_->pasteIfAsked();
    });
    for (ClipGrid* grid : {clipGrid, foundGrid}) {
        connectGuarded(grid, &ClipGrid::rowDoubleClicked, this, [this] { summoner_->pasteIfAsked(); });
        connectGuarded(grid, &ClipGrid::escapePressed, this, [this] { summoner_->dismiss(); });
    }
    normalPage->showPropertiesOnHover([this] { return windows_.clipPropertiesWindow(); });
    connectGuarded(searchPage, &ClipListPage::deleteSelectedClicked, this,
                   &MainWindow::onDeleteSelectedFoundClicked);
    connectGuarded(searchPage, &ClipListPage::deleteAllClicked, this, &MainWindow::onDeleteAllFoundClicked);
    connectGuarded(foundGrid, &ClipGrid::gridClick, this, &MainWindow::onFoundGridClicked);
    searchPage->showPropertiesOnHover([this] { return windows_.foundClipPropertiesWindow(); });
    connectGuarded(pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            onNormalPageShown();
        else if (isVisible())
            onSearchPageShown();
    });
    connectGuarded(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Leaving a tab means the focus moved to another control of this window;
        // a dialog or another program taking the focus is no exit.
        if (!now || now->window() != this) return;
        auto inside = [](QWidget* w, QWidget* page) { return w && (w == page || page->isAncestorOf(w)); };
        if (inside(old, normalPage) && !inside(now, normalPage)) onNormalPageLeft();
        if (inside(old, searchPage) && !inside(now, searchPage)) onSearchPageLeft();
    });
}

void MainWindow::buildStatusBar() {
    auto* bar = new QStatusBar(client());
    statusBarWidget = bar;
    bar->setObjectName("bsSkinStatusBar1");
    bar->setSizeGripEnabled(false);
    bar->setGeometry(0, kClientHeight - 21, kClientWidth, 21);
    auto makePanel = [bar](const char* name, const QString& text, int width) {
        auto* label = new QLabel(text);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setMinimumWidth(0);
        label->setMaximumWidth(width);
        label->setFixedHeight(17);
        bar->addWidget(label, width);
        return label;
    };
    clipCountPanel = makePanel("bsSkinStatusPanel1", "Clips: 0", kClipCountWidth);
    clipCountPanel->setMinimumWidth(kClipCountWidth);
    captureStatePanel =
        makePanel("bsSkinStatusPanel2", captureStateText(CaptureState::Capturing), kCaptureStateWidth);
    captureStatePanel->setMinimumWidth(kCaptureStateWidth);
    // The third panel takes what the window's width leaves of its 92 pixels.
    searchCountPanel = makePanel("bsSkinStatusPanel3", "", kSearchCountWidth);
}

void MainWindow::fitOwnTexts() {
    // The panels are as tall as the status bar leaves them (taller in a larger font).
    const int panelHeight = std::max(17, statusBarWidget->height() - 4);
    for (QLabel* panel : {clipCountPanel, captureStatePanel, searchCountPanel})
        panel->setFixedHeight(panelHeight);
    // A grid grown with the font shows its titles in the width it got.
    for (ClipListPage* page : {normalPage, searchPage}) page->fitTitleColumn();
    fitStatusPanels();
}

void MainWindow::fitStatusPanels() {
    if (!statusBarWidget) return;
    // A count can be long ("Clips: 20000", "Searched: 19600"), a capture state
    // longer than its panel ("Capture Stopped" in a wide face).
    const int captureNeed = skin::widthForText(captureStatePanel, captureStatePanel->text());
    const int countNeed = skin::widthForText(clipCountPanel, clipCountPanel->text());
    const int searchedNeed = searchCountPanel->text().isEmpty()
                                 ? 0
                                 : skin::widthForText(searchCountPanel, searchCountPanel->text());
    const auto setWidths = [&](int count, int capture) {
        clipCountPanel->setMinimumWidth(count);
        clipCountPanel->setMaximumWidth(count);
        captureStatePanel->setMinimumWidth(capture);
        captureStatePanel->setMaximumWidth(capture);
        searchCountPanel->setMinimumWidth(searchedNeed);
        searchCountPanel->setMaximumWidth(std::max(kSearchCountWidth, searchedNeed));
        // The bar's layout learns of the new widths only when it next runs.
        if (QLayout* layout = statusBarWidget->layout()) {
            layout->invalidate();
            layout->activate();
        }
        return statusBarWidget->minimumSizeHint().width() - statusBarWidget->width();
    };
    // The designed widths where the texts leave room for them, else no more than
    // the texts need, else the window grows.
    int missing = setWidths(std::max(kClipCountWidth, countNeed), std::max(kCaptureStateWidth, captureNeed));
    if (missing > 0) missing = setWidths(std::max(kClipCountWidth, countNeed), captureNeed);
    if (missing > 0) missing = setWidths(countNeed, captureNeed);
    if (missing <= 0 || !isFitted()) return;
    // Wider to the right, or to the left where the window reaches the screen's
    // right edge, so that a window docked there stays so.
    const bool atRightEdge = isVisible() && x() + width() >= services_.desktop->screenSize().width;
    stretchClient(missing, 0);
    if (atRightEdge) move(x() - missing, y());
}

void MainWindow::stretchClient(int dx, int dy) {
    const QSize client = clientSize();
    setClientSize(QSize(client.width() + dx, client.height() + dy));
    mainMenuBar->resize(mainMenuBar->width() + dx, mainMenuBar->height());
    toolBar->resize(toolBar->width() + dx, toolBar->height());
    pages->resize(pages->width() + dx, pages->height() + dy);
    // The tab control sizes its pages itself.
    for (ClipListPage* page : {normalPage, searchPage}) page->stretch(dx, dy);
    statusBarWidget->setGeometry(statusBarWidget->x(), statusBarWidget->y() + dy,
                                 statusBarWidget->width() + dx, statusBarWidget->height());
}

void MainWindow::fitOuterSize(QSize outer) {
    // Taller than the work area, the window could not be reached: the grids give
    // up the height (a window wider than the screen is cut).
    const int dy = std::max(0, height() - outer.height());
    const int dx = std::max(0, width() - outer.width());
    stretchClient(-dx, -dy);
}

void MainWindow::buildTray() {
    tray_ = new TrayIcon(*this);
    // The signals' handlers may raise: each runs guarded, its error shown.
    connectGuarded(tray_, &TrayIcon::showRequested, this, [this] { summoner_->showFromTray(); });
    connectGuarded(tray_, &TrayIcon::captureRequested, this, &MainWindow::onCaptureTriggered);
    connectGuarded(tray_, &TrayIcon::stopCaptureRequested, this, &MainWindow::onStopCaptureTriggered);
    connectGuarded(tray_, &TrayIcon::optionsRequested, this, &MainWindow::onTrayOptionsTriggered);
    connectGuarded(tray_, &TrayIcon::quitRequested, this, &MainWindow::onTrayQuitTriggered);
}

// ----------------------------------------------------------------------------

void MainWindow::initialize() {
    skin::setHintTiming(100, 10);
    for (auto* dialog :
         {backupDialog.get(), savePictureDialog.get(), saveTextDialog.get(), restoreDialog.get()})
        dialog->setInitialDir(QString::fromStdString(session_.folders().documentsDir));
    session_.start();
    if (!session_.capturing()) showCaptureItems(false);
    summoner_->grabShortcut();
    if (const std::exception_ptr refused = session_.takeSettingsError()) std::rethrow_exception(refused);
}

void MainWindow::onShown() {
    if (session_.firstShowPending()) {
        const ScreenSize screen = services_.desktop->screenSize();
        const QSize outer = size();
        if (settings().FirstUse) {
            const ScreenPoint centre =
                centredPosition(screen.width, screen.height, outer.width(), outer.height());
            settings().PositionX = centre.x;
            settings().PositionY = centre.y;
        } else {
            positionClamp(settings().PositionX, settings().PositionY, outer.width(), outer.height(),
                          screen.width, screen.height);
        }
        move(settings().PositionX, settings().PositionY);
        setCaptureState(settings().EnableCapture ? CaptureState::Capturing : CaptureState::Stopped);
        session_.firstShown();
    }
    applyOpacity(settings().EnableTransparent, settings().TransparentValue);
}

void MainWindow::applyOpacity(bool on, int value) {
    setWindowOpacity(on ? (value & 0xff) / 255.0 : 1.0);
}

void MainWindow::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    if (!event->spontaneous()) onShown();
}

bool MainWindow::quitIfConfirmed() {
    auto* confirm = windows_.quitConfirmation();
    if (!confirm) return false;
    confirm->exec();
    if (!confirm->quitConfirmed) return false;
    quitNow();
    return true;
}

void MainWindow::quitNow(bool quietly) {
    // Set first: a quit asked for again while a box below is open (a signal, the
    // command line) neither starts a second quit nor writes the position twice.
    if (std::exchange(quitting_, true)) return;
    // The user is told of what is lost before the end: an error raised after
    // the end was asked for is never shown.
    const auto tell = [this, quietly](const char* text) {
        if (quietly)
            std::fprintf(stderr, "%s\n", text);
        else
            services_.errors->show(text);
    };
    summoner_->release();
    // An edit still open in a properties window goes into the database as the
    // window's own close writes it, while the connection is still there. One
    // that cannot be written is lost: the program ends as asked all the same.
    AbstractClipPropertiesWindow* const propertiesWindows[] = {windows_.clipProperties,
                                                               windows_.foundClipProperties};
    for (AbstractClipPropertiesWindow* properties : propertiesWindows) {
        if (!properties) continue;
        try {
            properties->writeBackAndHide();
        } catch (const std::exception& e) {
            tell(e.what());
        }
    }
    session_.closeStore();
    settings().PositionX = x();
    settings().PositionY = y();
    try {
        saveWindowPosition(session_.settingsDir(), settings());
    } catch (const AppError& e) {
        // The connection is already gone; the position is lost but the program
        // ends as asked rather than run on without its database (with the
        // connection gone, a change of the clipboard has nothing to go into).
        tell(e.what());
    }
    // Every event loop ends, those of the dialogs and boxes still open too, and
    // no window is asked first. QApplication::quit() would ask each window to
    // close and give up at the first that refuses (a properties window refuses
    // every close: it writes back and hides itself instead), leaving a program
    // that runs on without its database and can never quit again.
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    event->ignore();
    quitIfConfirmed();
}

void MainWindow::changeEvent(QEvent* event) {
    SkinForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) summoner_->windowDeactivated();
    if (event->type() != QEvent::WindowStateChange) return;
    if (isIconifiedAsNormalWindow(this)) {
        // Brought back by the window manager (a task bar, a window list): a dock
        // again, where the tray would have put it.
        if (!(windowState() & Qt::WindowMinimized))
            QTimer::singleShot(0, this, [this] {
                if (!isIconifiedAsNormalWindow(this)) return;
                endIconifiedAsNormalWindow(this);
                summoner_->showFromTray();
            });
        return;
    }
    // A window manager's iconify goes to the tray like the caption's button.
    if (windowState() & Qt::WindowMinimized) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        QTimer::singleShot(0, summoner_, &Summoner::hideToTray);
    }
}

bool MainWindow::canResize(QSize proposed) {
    const ResizeDecision decision = FormCanResize(proposed.width(), proposed.height(), width(), height());
    if (!decision.allowed) return false;
    if (decision.gridWidth) clipGrid->resize(*decision.gridWidth, clipGrid->height());
    if (decision.gridHeight) clipGrid->resize(clipGrid->width(), *decision.gridHeight);
    return true;
}

void MainWindow::onQuitTriggered() {
    close();
}
void MainWindow::onTrayQuitTriggered() {
    close();
}

void MainWindow::onOptionsTriggered() {
    if (OptionsDialog* options = windows_.options()) options->exec();
    docking_->wake();  // the edges that hide may be others now
}
void MainWindow::onTrayOptionsTriggered() {
    onOptionsTriggered();
}

void MainWindow::onAboutTriggered() {
    if (AboutDialog* about = windows_.about()) about->exec();
}

void MainWindow::onHelpFileTriggered() {
    services_.urls->open(services_.paths->folders().helpFile);
}
void MainWindow::onHomePageTriggered() {
    services_.urls->open(settings().HomePage);
}
void MainWindow::onEmailTriggered() {
    const std::string& address = settings().Email;
    services_.urls->open(address.rfind("mailto:", 0) == 0 ? address : "mailto:" + address);
}

// --- the capture switch -----------------------------------------------------------

void MainWindow::showCaptureItems(bool capturing) {
    tray_->showCapturing(capturing);
}

void MainWindow::onCaptureTriggered() {
    session_.switchCapture(true);
}

void MainWindow::onStopCaptureTriggered() {
    session_.switchCapture(false);
}

Settings& MainWindow::settings() const {
    return session_.settings();
}
ClipList& MainWindow::clips() const {
    return session_.clips();
}
ClipList& MainWindow::searchResults() const {
    return session_.searchResults();
}

ClipPropertiesWindow* MainWindow::makeClipPropertiesWindow() {
    return new ClipPropertiesWindow(this, session_, *clipGrid);
}

FoundClipPropertiesWindow* MainWindow::makeFoundClipPropertiesWindow() {
    return new FoundClipPropertiesWindow(this, session_, *foundGrid);
}

// --- status panels ------------------------------------------------------------

void MainWindow::showClipCount(std::int32_t count) {
    clipCountPanel->setText(QString("Clips: %1").arg(count));
    fitStatusPanels();
}

void MainWindow::setCaptureState(CaptureState state) {
    captureStatePanel->setText(captureStateText(state));
    fitStatusPanels();
}

void MainWindow::showSearched(std::int32_t count) {
    searchCountPanel->setText(QString("Searched: %1").arg(count));
    fitStatusPanels();
}

void MainWindow::onMoving(QPoint from) {
    settings().PositionX = from.x();
    settings().PositionY = from.y();
}

// --- the clip list ------------------------------------------------------------

void MainWindow::onClipGridClicked() {
    if (clips().empty()) return;
    const int position = clips().positionForRow(clipGrid->selectedRow());
    if (position < 0) return;
    session_.retrieve(clips().entries()[static_cast<std::size_t>(position)]);
}

void MainWindow::onClipGridEntered() {
    onClipGridClicked();
    summoner_->pasteIfAsked();
}

void MainWindow::focusNewestClip() {
    pages->setCurrentIndex(0);
    clipGrid->setFocus(Qt::ShortcutFocusReason);
    clipGrid->setSelectedRow(0);
    clipGrid->scrollToTop();
}

void MainWindow::tellShortcutRefused(const QString& message, const QString& why) {
    statusBarWidget->showMessage(message, kShortcutMessageMs);
    // A message drawn on the bar is no control of its own: screen readers read it here.
    statusBarWidget->setAccessibleDescription(message);
    statusBarWidget->setToolTip(why);
}

// --- the clip commands ---------------------------------------------------------

void MainWindow::onCreateEmptyClipTriggered() {
    session_.createEmptyClip();
}

void MainWindow::onSaveClipTriggered() {
    const bool found = activeList_ == 2;
    const Session::ClipToSave clip =
        session_.clipToSaveAtRow((found ? foundGrid : clipGrid)->selectedRow(), found);
    SkinSaveDialog* dialog = nullptr;
    switch (clip.as) {
        case Session::ClipToSave::As::Text:
            dialog = saveTextDialog.get();
            break;
        case Session::ClipToSave::As::Picture:
            dialog = savePictureDialog.get();
            break;
        case Session::ClipToSave::As::Nothing:
            return;
    }
    if (dialog->execute(this)) session_.saveClip(clip, dialog->fileName().toStdString());
}

void MainWindow::onDeleteSelectedTriggered() {
    onDeleteSelectedClicked();
}
void MainWindow::onDeleteAllTriggered() {
    onDeleteAllClicked();
}

void MainWindow::onDeleteSelectedClicked() {
    session_.deleteClipAtRow(clipGrid->selectedRow());
}

void MainWindow::onDeleteAllClicked() {
    DeleteAllDialog* confirm = windows_.deleteAllConfirmation();
    if (!confirm) return;
    confirm->onConfirmed = [this] { onDeleteAllConfirmed(); };
    confirm->exec();
}

void MainWindow::onDeleteAllConfirmed() {
    session_.deleteAllClips();
}

// --- backup and restore ----------------------------------------------------------

void MainWindow::onBackupTriggered() {
    if (!backupDialog->execute(this)) return;
    // The result is not reported.
    session_.backupTo(backupDialog->fileName().toStdString());
}

void MainWindow::onRestoreTriggered() {
    if (!restoreDialog->execute(this)) return;
    session_.restoreFrom(restoreDialog->fileName().toStdString());
}

void MainWindow::onNormalPageShown() {
    searchCountPanel->setText(QString());
    session_.clearSearchResults();
    activeList_ = 1;
}

void MainWindow::onNormalPageLeft() {
    activeList_ = 2;
}

void MainWindow::onSearchPageShown() {
    activeList_ = 2;
    if (SearchDialog* search = windows_.search()) search->exec();
}

void MainWindow::onSearchPageLeft() {
    activeList_ = 1;
}

// --- search ---------------------------------------------------------------------

void MainWindow::onSearchTriggered() {
    if (pages->currentWidget() != searchPage) {
        // Showing the tab opens the criteria window.
        pages->setCurrentWidget(searchPage);
    } else if (SearchDialog* search = windows_.search()) {
        search->exec();
    }
}

void MainWindow::onSearchButtonClicked() {
    onSearchTriggered();
}

void MainWindow::onFoundGridClicked() {
    if (searchResults().empty()) return;
    const int position = searchResults().positionForRow(foundGrid->selectedRow());
    if (position < 0) return;
    session_.retrieveFound(searchResults().entries()[static_cast<std::size_t>(position)].id);
}

void MainWindow::onDeleteSelectedFoundClicked() {
    session_.deleteFoundAtRow(foundGrid->selectedRow());
}

void MainWindow::onDeleteAllFoundClicked() {
    DeleteFoundDialog* confirm = windows_.deleteFoundConfirmation();
    if (!confirm) return;
    confirm->onConfirmed = [this] { session_.deleteAllFound(); };
    confirm->exec();
}

}  // namespace norvessa
