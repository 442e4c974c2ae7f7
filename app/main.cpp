/*
 * Builds the main window and ties the clipboard, the clip database and the two clip lists to its
 * controls. The constructor makes the controls first, then FormCreate loads settings and clips and
 * may join the viewer chain. From then on a clipboard change travels through chainMessage to
 * runCapture, while a click on a grid row puts a stored clip back on the clipboard. Handlers test
 * ClipDatabase before using it, since a confirmed quit resets it while events can still arrive.
 * ActiveList decides which of the two lists the save command works on.
 */
#include "app/main.h"

#include <malloc.h>

#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/Forms.h"
#include "app/about.h"
#include "app/option.h"
#include "app/quit.h"
#include "capture/CaptureScheduler.h"
#include "capture/Pipeline.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/ClipPreload.h"
#include "cliplist/Commands.h"
#include "cliplist/DeleteAll.h"
#include "dock/Docking.h"
#include "platform/Clipboard.h"
#include "platform/Error.h"
#include "platform/System.h"
#include "platform/ViewerChain.h"
#include "platform/WindowRole.h"
#include "platform/skin/SaveDialog.h"
#include "platform/skin/Skin.h"
#include "properties/ClipItem.h"
#include "properties/ClipItemFind.h"
#include "properties/PropertiesHost.h"
#include "search/DeleteAllFind.h"
#include "search/SearchTab.h"
#include "search/find.h"
#include "settings/Settings.h"
#include "store/Backup.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

// The controls are placed by fixed coordinates inside this area: menu bar 0 to 22, tool bar 22 to
// 55, pages 57 to 577, status bar from 605 - 21 = 584 down. A change to one height has to be
// carried through the build methods.
constexpr int kClientWidth = 221;
constexpr int kClientHeight = 605;
// The docking tick: every 15 ms while the window touches an edge that hides and
// the pointer is near it or the window is sliding; more rarely while nothing can
// move the window, so a program that runs all day costs next to nothing idle.
constexpr int kDockTick = 15;
constexpr int kDockRestingTick = 60;  // at an edge, the pointer far from the window
constexpr int kDockIdleTick = 250;    // away from every edge that hides
constexpr int kPointerNear = 96;      // pixels around the window that count as near

constexpr const char* kHomePage = "https://norvessa.example.org/";
constexpr const char* kSupportMail = "mailto:support@norvessa.example.org";

}  // namespace

// The order matters: the build methods create the controls that the list callbacks write to, the
// dialogs must exist before FormCreate sets their folder, and a capture started by FormCreate
// already needs the grid and the status panels.
TForm1::TForm1(const Services& services, Forms& forms, ClipPreload* preload)
    : SkinForm(nullptr, "Norvessa", QSize(kClientWidth, kClientHeight),
               SystemMenu | MinimizeButton | CloseButton),
      services_(services),
      forms_(forms),
      preload_(preload) {
    setObjectName("TForm1");
    setAccessibleName("Norvessa");
    makeDockWindow(this);
    buildMenus();
    buildToolBar();
    buildPages();
    buildStatusBar();
    buildTray();

    connect(this, &SkinForm::minimizeRequested, this, &TForm1::bsBusinessSkinForm1Minimize);
    connect(this, &SkinForm::moving, this, [this](QPoint from, QPoint) { WMMoving(from); });

    bsSkinSaveDialog1 = std::make_unique<SkinSaveDialog>("Backup Clips", "Database files (*.db *.DB)", "db",
                                                         "Database_backup.db");
    bsSkinSaveDialog2 = std::make_unique<SkinSaveDialog>("Save Clip To File", "Image files (*.bmp *.BMP)",
                                                         "bmp", "Clips.bmp");
    bsSkinSaveDialog3 =
        std::make_unique<SkinSaveDialog>("Save Clip To File", "Text files (*.txt *.TXT)", "txt", "Clips.txt");
    bsSkinSaveDialog4 =
        std::make_unique<SkinSaveDialog>("Restore Clips From Backup", "Database files (*.db *.DB)", "db");

    clips.showCount = [this](std::int32_t n) { showClipCount(n); };
    clips.repaint = [this] { StringGrid1->refresh(); };
    SearchResults.repaint = [this] { bsSkinStringGrid1->refresh(); };

    // The callback holds this, so the destructor has to destroy the chain window before the object
    // is gone.
    handle_ = services_.chain->createWindow(
        [this](unsigned msg, std::intptr_t w, std::intptr_t l) { return chainMessage(msg, w, l); });
    // A change is reported to the chain rather than captured directly, so switching capture off is
    // a matter of leaving the chain. The handler holds the chain pointer alone and has no tie to
    // this window's lifetime.
    services_.clipboard->setChangeHandler([chain = services_.chain] { chain->clipboardChanged(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Asked for as fast as the platform's timer allows; 15 ms gives the intended
    // slide speed of 50 pixels a tick.
    Timer1->setInterval(kDockTick);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    // The style is applied to every control now, while the clip list may still
    // be being read, rather than when the window is first shown.
    ensurePolished();
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // An error at creation is shown, the remaining steps are skipped, and the
        // window still opens.
        services_.errors->show(e.what());
    }

    // Made after FormCreate because AppDir is set there. The database is reached through a
    // function, since a restore replaces the ClipDatabase object and a kept pointer would then be
    // stale.
    propertiesHost = std::make_unique<PropertiesHost>(PropertiesHost{
        clips, SearchResults, [this] { return ClipDatabase.get(); }, *services_.clipboard, *services_.desktop,
        *services_.clock, chain.OwnChangePending, hover, searchHover,
        [this] { return StringGrid1->selectedRow(); }, [this] { return bsSkinStringGrid1->selectedRow(); },
        [this] { StringGrid1->refresh(); }, [this] { bsSkinStringGrid1->refresh(); },
        [this] { reloadClipList(); }, AppDir});
}

TForm1::~TForm1() {
    // The properties windows hold the host; they go first.
    delete forms_.ClipItemDetail;
    // forms_ is only referenced here and lives on, so it must not keep a pointer to a deleted
    // window.
    forms_.ClipItemDetail = nullptr;
    delete forms_.ClipItemDetailFind;
    forms_.ClipItemDetailFind = nullptr;
    services_.chain->destroyWindow(handle_);
}

// Reads the list afresh from the database for the properties windows, which call it through their
// host. Without a connection the list stays as it is.
void TForm1::reloadClipList() {
    if (!ClipDatabase) return;
    clips.loadFromDatabase(*ClipDatabase);
    StringGrid1->refresh();
}

// Object names do not follow the captions: the Search menu is Help1 and the Help menu is About1.
// Whatever finds them by name must use these.
void TForm1::buildMenus() {
    bsSkinMainMenuBar1 = new QMenuBar(client());
    bsSkinMainMenuBar1->setObjectName("bsSkinMainMenuBar1");
    bsSkinMainMenuBar1->setNativeMenuBar(false);
    bsSkinMainMenuBar1->setGeometry(0, 0, kClientWidth, 22);

    QMenu* file = bsSkinMainMenuBar1->addMenu("File");
    file->setObjectName("File1");
    CreateEmptyClip1 = file->addAction("Create Empty Clip");
    SaveClipTo1 = file->addAction("Save Clip To");
    ClearSelected1 = file->addAction("Delete Selected Clip");
    ClearAll1 = file->addAction("Delete All Clips");
    file->addSeparator();
    BackupClips1 = file->addAction("Backup Clips");
    Restoreclipsfrom1 = file->addAction("Restore Clips From Backup");
    file->addSeparator();
    Option1 = file->addAction("Option");
    file->addSeparator();
    Quit1 = file->addAction("Quit");

    QMenu* search = bsSkinMainMenuBar1->addMenu("Search");
    search->setObjectName("Help1");
    Find1 = search->addAction("Search");

    QMenu* help = bsSkinMainMenuBar1->addMenu("Help");
    help->setObjectName("About1");
    HelpFile1 = help->addAction("Help File");
    help->addSeparator();
    HomePage1 = help->addAction("Home Page");
    EmailUs1 = help->addAction("Email Us");
    help->addSeparator();
    About2 = help->addAction("About");

    const std::pair<QAction*, const char*> names[] = {{CreateEmptyClip1, "CreateEmptyClip1"},
                                                      {SaveClipTo1, "SaveClipTo1"},
                                                      {ClearSelected1, "ClearSelected1"},
                                                      {ClearAll1, "ClearAll1"},
                                                      {BackupClips1, "BackupClips1"},
                                                      {Restoreclipsfrom1, "Restoreclipsfrom1"},
                                                      {Option1, "Option1"},
                                                      {Quit1, "Quit1"},
                                                      {Find1, "Find1"},
                                                      {HelpFile1, "HelpFile1"},
                                                      {HomePage1, "HomePage1"},
                                                      {EmailUs1, "EmailUs1"},
                                                      {About2, "About2"}};
    for (auto [action, name] : names) action->setObjectName(name);

    connect(CreateEmptyClip1, &QAction::triggered, this, &TForm1::CreateEmptyClip1Click);
    connect(SaveClipTo1, &QAction::triggered, this, &TForm1::SaveClipTo1Click);
    connect(ClearSelected1, &QAction::triggered, this, &TForm1::ClearSelected1Click);
    connect(ClearAll1, &QAction::triggered, this, &TForm1::ClearAll1Click);
    connect(BackupClips1, &QAction::triggered, this, &TForm1::BackupClips1Click);
    connect(Restoreclipsfrom1, &QAction::triggered, this, &TForm1::Restoreclipsfrom1Click);
    connect(Find1, &QAction::triggered, this, &TForm1::Find1Click);
    connect(Quit1, &QAction::triggered, this, &TForm1::Quit1Click);
    connect(Option1, &QAction::triggered, this, &TForm1::Option1Click);
    connect(About2, &QAction::triggered, this, &TForm1::About2Click);
    connect(HelpFile1, &QAction::triggered, this, &TForm1::HelpFile1Click);
    connect(HomePage1, &QAction::triggered, this, &TForm1::HomePage1Click);
    connect(EmailUs1, &QAction::triggered, this, &TForm1::EmailUs1Click);
}

void TForm1::buildToolBar() {
    bsSkinToolBar1 = new QToolBar(client());
    bsSkinToolBar1->setObjectName("bsSkinToolBar1");
    bsSkinToolBar1->setGeometry(0, 22, kClientWidth, 33);
    bsSkinToolBar1->setMovable(false);
    bsSkinToolBar1->setIconSize(QSize(23, 23));
    auto makeButton = [this](const char* name, const char* hint, skin::ToolImage image) {
        auto* b = new QToolButton(bsSkinToolBar1);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setIcon(QIcon(skin::toolImage(image)));
        b->setIconSize(QSize(23, 23));
        b->setAutoRaise(true);
        // Keeps the focus in the current page. If it moved to a button, that page's exit handler
        // would change ActiveList before the click arrived, and Save Clip To would look at the
        // other list.
        b->setFocusPolicy(Qt::NoFocus);
        bsSkinToolBar1->addWidget(b);
        return b;
    };
    bsSkinSpeedButton1 =
        makeButton("bsSkinSpeedButton1", "Create Empty Clip", skin::ToolImage::CreateEmptyClip);
    bsSkinToolBar1->addSeparator();
    bsSkinSpeedButton2 = makeButton("bsSkinSpeedButton2", "Save Clip To", skin::ToolImage::SaveClipTo);
    bsSkinToolBar1->addSeparator();
    bsSkinSpeedButton5 = makeButton("bsSkinSpeedButton5", "Search", skin::ToolImage::Search);
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, &TForm1::CreateEmptyClip1Click);
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, &TForm1::SaveClipTo1Click);
    connect(bsSkinSpeedButton5, &QToolButton::clicked, this, &TForm1::bsSkinSpeedButton5Click);
}

void TForm1::buildPages() {
    bsSkinPageControl1 = new QTabWidget(client());
    bsSkinPageControl1->setObjectName("bsSkinPageControl1");
    bsSkinPageControl1->setTabPosition(QTabWidget::West);
    bsSkinPageControl1->setGeometry(0, 57, kClientWidth, 520);
    bsSkinPageControl1->setDocumentMode(false);

    // Builds both pages alike. The grid and the two buttons come back through the reference
    // parameters, which are the form's own members. The page has no parent until addTab hands it
    // to the tab control.
    auto makePage = [this](const char* name, ClipList& list, bool textOnly, ClipGrid*& grid,
                           QPushButton*& del, QPushButton*& delAll, const char* delName,
                           const char* delAllName) {
        auto* page = new QWidget;
        page->setObjectName(name);
        auto* caption = new QLabel("Click to retrieve it", page);
        caption->setObjectName("clipPanelCaption");
        caption->setGeometry(2, 2, 192, 19);
        grid = new ClipGrid(list, textOnly, page);
        grid->placeWithScrollBar(2, 22, 184, 465);
        del = new QPushButton("Delete Selected", page);
        del->setObjectName(delName);
        del->setGeometry(10, 490, 83, 25);
        del->setAutoDefault(false);
        delAll = new QPushButton("Delete All", page);
        delAll->setObjectName(delAllName);
        delAll->setGeometry(102, 490, 86, 25);
        delAll->setAutoDefault(false);
        return page;
    };
    bsSkinTabSheet1 = makePage("bsSkinTabSheet1", clips, false, StringGrid1, bsSkinXFormButton1,
                               bsSkinXFormButton2, "bsSkinXFormButton1", "bsSkinXFormButton2");
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setAccessibleName("Clips");
    bsSkinTabSheet2 = makePage("bsSkinTabSheet2", SearchResults, true, bsSkinStringGrid1, bsSkinXFormButton3,
                               bsSkinXFormButton4, "bsSkinXFormButton3", "bsSkinXFormButton4");
    bsSkinStringGrid1->setObjectName("bsSkinStringGrid1");
    bsSkinStringGrid1->setAccessibleName("Searched clips");
    bsSkinPageControl1->addTab(bsSkinTabSheet1, "Normal");
    bsSkinPageControl1->addTab(bsSkinTabSheet2, "Search");
    bsSkinPageControl1->setCurrentIndex(0);

    connect(bsSkinXFormButton1, &QPushButton::clicked, this, &TForm1::bsSkinXFormButton1Click);
    connect(bsSkinXFormButton2, &QPushButton::clicked, this, &TForm1::bsSkinXFormButton2Click);
    connect(StringGrid1, &ClipGrid::gridClick, this, &TForm1::StringGrid1Click);
    connect(StringGrid1, &ClipGrid::gridMouseMove, this, &TForm1::StringGrid1MouseMove);
    connect(StringGrid1, &ClipGrid::gridMouseLeave, this, &TForm1::StringGrid1MouseLeave);
    connect(bsSkinXFormButton3, &QPushButton::clicked, this, &TForm1::bsSkinXFormButton3Click);
    connect(bsSkinXFormButton4, &QPushButton::clicked, this, &TForm1::bsSkinXFormButton4Click);
    connect(bsSkinStringGrid1, &ClipGrid::gridClick, this, &TForm1::bsSkinStringGrid1Click);
    connect(bsSkinStringGrid1, &ClipGrid::gridMouseMove, this, &TForm1::bsSkinStringGrid1MouseMove);
    connect(bsSkinStringGrid1, &ClipGrid::gridMouseLeave, this, &TForm1::bsSkinStringGrid1MouseLeave);
    // Connected after the pages are added: adding the first one also changes the current index,
    // and bsSkinTabSheet1Show would then write to bsSkinStatusPanel3, which buildStatusBar creates
    // only later.
    connect(bsSkinPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // The search page opens a modal criteria window, so that happens only while the main
        // window is visible. Going back to the first page clears the results in either case.
        if (index == 0)
            bsSkinTabSheet1Show();
        else if (isVisible())
            bsSkinTabSheet2Show();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Leaving a tab means the focus moved to another control of this window;
        // a dialog or another program taking the focus is no exit.
        if (!now || now->window() != this) return;
        // A page counts together with the controls inside it, so moving from the grid to a delete
        // button of the same page is no exit. The null test is for old, which is null when no
        // widget had the focus before.
        auto inside = [](QWidget* w, QWidget* page) { return w && (w == page || page->isAncestorOf(w)); };
        if (inside(old, bsSkinTabSheet1) && !inside(now, bsSkinTabSheet1)) bsSkinTabSheet1Exit();
        if (inside(old, bsSkinTabSheet2) && !inside(now, bsSkinTabSheet2)) bsSkinTabSheet2Exit();
    });
}

void TForm1::buildStatusBar() {
    auto* bar = new QStatusBar(client());
    bar->setObjectName("bsSkinStatusBar1");
    bar->setSizeGripEnabled(false);
    bar->setGeometry(0, kClientHeight - 21, kClientWidth, 21);
    // The width serves both as upper limit and as stretch factor, and the minimum of 0 lets a
    // panel shrink.
    auto makePanel = [bar](const char* name, const char* text, int width) {
        auto* label = new QLabel(text);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setMinimumWidth(0);
        label->setMaximumWidth(width);
        label->setFixedHeight(17);
        bar->addWidget(label, width);
        return label;
    };
    bsSkinStatusPanel1 = makePanel("bsSkinStatusPanel1", "Clips: 0", 65);
    // Equal minimum and maximum fix the first two panels. Of 221 pixels they take 65 + 88 = 153,
    // which leaves the third at most 68, less the bar's spacing.
    bsSkinStatusPanel1->setMinimumWidth(65);
    bsSkinStatusPanel2 = makePanel("bsSkinStatusPanel2", "Capturing", 88);
    bsSkinStatusPanel2->setMinimumWidth(88);
    // The third panel takes what the window's width leaves of its 92 pixels.
    bsSkinStatusPanel3 = makePanel("bsSkinStatusPanel3", "", 92);
}

void TForm1::buildTray() {
    // The tray icon does not take ownership of its context menu, so the menu is parented to the
    // form.
    bsSkinPopupMenu1 = new QMenu(this);
    bsSkinPopupMenu1->setObjectName("bsSkinPopupMenu1");
    Capture1 = bsSkinPopupMenu1->addAction("Capture");
    Capture1->setObjectName("Capture1");
    StopCapture1 = bsSkinPopupMenu1->addAction("Stop Capture");
    StopCapture1->setObjectName("StopCapture1");
    bsSkinPopupMenu1->addSeparator();
    Option2 = bsSkinPopupMenu1->addAction("Option");
    Option2->setObjectName("Option2");
    bsSkinPopupMenu1->addSeparator();
    Quit2 = bsSkinPopupMenu1->addAction("Quit");
    Quit2->setObjectName("Quit2");
    connect(Capture1, &QAction::triggered, this, &TForm1::Capture1Click);
    connect(StopCapture1, &QAction::triggered, this, &TForm1::StopCapture1Click);
    connect(Option2, &QAction::triggered, this, &TForm1::Option2Click);
    connect(Quit2, &QAction::triggered, this, &TForm1::Quit2Click);

    CoolTrayIcon1 = new QSystemTrayIcon(skin::programIcon(), this);
    CoolTrayIcon1->setObjectName("CoolTrayIcon1");
    CoolTrayIcon1->setToolTip("Norvessa");
    CoolTrayIcon1->setContextMenu(bsSkinPopupMenu1);
    // A double click brings the window back; other activations are ignored here, and the icon
    // shows the context menu itself.
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) CoolTrayIcon1DblClick();
            });
    CoolTrayIcon1->show();
}

// ----------------------------------------------------------------------------

void TForm1::FormCreate() {
    // Taken here or never: an error before the load leaves it to be closed unread.
    ClipPreload* preload = std::exchange(preload_, nullptr);
    skin::setHintTiming(100, 10);
    // The dialogs, the settings and the database path all start from this folder, so it comes
    // before them.
    AppDir = services_.paths->appDir();
    for (auto* dialog :
         {bsSkinSaveDialog1.get(), bsSkinSaveDialog2.get(), bsSkinSaveDialog3.get(), bsSkinSaveDialog4.get()})
        dialog->setInitialDir(QString::fromStdString(AppDir));
    loadSettings(AppDir, settings);
    const std::string path = AppDir + "ClipsData.db";
    // The preload is used only if it read the very file this folder names; it then hands over both
    // the connection and the entries. Otherwise the file is opened and read here.
    if (preload && preload->path() == path) {
        preload->take(ClipDatabase, clips);
    } else {
        ClipDatabase = std::make_unique<TClipDatabase>();
        ClipDatabase->setFileName(path);
        ClipDatabase->open();
        clips.loadFromDatabase(*ClipDatabase);
    }
    clips.finishLoading(*ClipDatabase);
    // The load's temporaries (statement buffers, text conversions) are freed by
    // now; give the pages back instead of keeping them for the rest of the day.
    malloc_trim(0);
    // Joining comes last because it brings a notification whose clip is stored before the join
    // returns: that needs the settings, the open database and the loaded list.
    if (settings.EnableCapture) {
        JoinViewerChain();
        showCaptureItems(true);
    } else {
        showCaptureItems(false);
    }
}

void TForm1::FormShow() {
    // FormShow runs at each show made by the program but places the window only the first time.
    // The opacity below is applied again each time.
    if (FirstShowPending) {
        const ScreenSize screen = services_.desktop->screenSize();
        const QSize outer = size();
        // The first use centres the window. Otherwise positionClamp corrects the saved position in
        // place against the present screen, which may differ from the one it was saved on.
        if (settings.FirstUse) {
            const ScreenPoint centre =
                centredPosition(screen.width, screen.height, outer.width(), outer.height());
            settings.PositionX = centre.x;
            settings.PositionY = centre.y;
        } else {
            positionClamp(settings.PositionX, settings.PositionY, outer.width(), outer.height(), screen.width,
                          screen.height);
        }
        move(settings.PositionX, settings.PositionY);
        setCaptureState(settings.EnableCapture ? "Capturing" : "Capture Stopped");
        FirstShowPending = false;
    }
    applyOpacity(settings.EnableTransparent, settings.TransparentValue);
}

void TForm1::applyOpacity(bool on, int value) {
    // Only the low byte counts: 128 gives 128 / 255, about 0.5, 255 is opaque, and 256 wraps to 0,
    // fully transparent. Switched off, the value is ignored.
    setWindowOpacity(on ? (value & 0xff) / 255.0 : 1.0);
}

void TForm1::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    // Spontaneous show events come from the window system, such as a window manager restoring the
    // window, and need no placing.
    if (!event->spontaneous()) FormShow();
}

bool TForm1::FormClose() {
    // False means that the answer was no or that there was no dialog to ask with, and nothing has
    // changed. After a yes the database is closed before the position is saved, so from there on
    // there is no way back, and the failure branch has to finish the quit as well.
    auto* confirm = forms_.quitConfirmation();
    if (!confirm) return false;
    confirm->exec();
    if (!confirm->QuitConfirmed) return false;
    if (ClipDatabase) {
        ClipDatabase->close();
        ClipDatabase.reset();
    }
    AppDir = services_.paths->appDir();
    settings.PositionX = x();
    settings.PositionY = y();
    try {
        saveWindowPosition(AppDir, settings);
    } catch (const AppError&) {
        // The connection is already gone; the position is lost but the program
        // ends as asked rather than run on without its database.
        if (settings.EnableCapture) LeaveViewerChain(handle_);
        quitting_ = true;
        QApplication::quit();
        // Passed on only after the quit is arranged, so the failure is still reported.
        throw;
    }
    if (settings.EnableCapture) LeaveViewerChain(handle_);
    // Set before quit, because quit may close the open windows: closeEvent then accepts instead of
    // asking a second time.
    quitting_ = true;
    QApplication::quit();
    return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    // Refused first, so the window stays while the question is open. A confirmed quit ends the
    // program through QApplication::quit, not by accepting this event.
    event->ignore();
    FormClose();
}

void TForm1::changeEvent(QEvent* event) {
    SkinForm::changeEvent(event);
    // A window manager's iconify goes to the tray like the caption's button.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // The minimized state is removed so that a later show brings up a normal window. The
        // hiding waits for the next pass of the event loop, when this state change has been dealt
        // with.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        QTimer::singleShot(0, this, &TForm1::bsBusinessSkinForm1Minimize);
    }
}

// Answers whether the proposed size may be taken, and on yes already fits the main grid to it. The
// decision may hold a new grid width, a new height, both or neither; a dimension not given stays
// as it is.
bool TForm1::canResize(QSize proposed) {
    const ResizeDecision decision = FormCanResize(proposed.width(), proposed.height(), width(), height());
    if (!decision.allowed) return false;
    if (decision.gridWidth) StringGrid1->resize(*decision.gridWidth, StringGrid1->height());
    if (decision.gridHeight) StringGrid1->resize(StringGrid1->width(), *decision.gridHeight);
    return true;
}

// Minimizing hides the window altogether and leaves capture as it is; the tray icon's double click
// shows it again.
void TForm1::bsBusinessSkinForm1Minimize() {
    hide();
}

// Goes through closeEvent, so that this command asks the same question as any other close.
void TForm1::Quit1Click() {
    close();
}
void TForm1::Quit2Click() {
    close();
}

void TForm1::Option1Click() {
    if (TForm4* options = forms_.options()) options->exec();
}
void TForm1::Option2Click() {
    Option1Click();
}

void TForm1::About2Click() {
    if (TForm2* about = forms_.about()) about->exec();
}

void TForm1::HelpFile1Click() {
    services_.urls->open(AppDir + "norvessa.chm");
}
void TForm1::HomePage1Click() {
    services_.urls->open(kHomePage);
}
void TForm1::EmailUs1Click() {
    services_.urls->open(kSupportMail);
}

// --- the viewer chain and the capture switch ------------------------------------

void TForm1::showCaptureItems(bool capturing) {
    // Exactly one of the two items is visible, so the tray menu offers only the change that is
    // possible now.
    Capture1->setVisible(!capturing);
    StopCapture1->setVisible(capturing);
}

void TForm1::JoinViewerChain() {
    // Never twice: a window that were its own next viewer would pass every
    // notification to itself without end.
    if (inChain_) return;
    inChain_ = true;
    // The notification that joining brings is no burst: its clip is stored
    // before the join returns.
    joiningChain_ = true;
    // Clears the flag also when the join throws. Left set, it would make runCapture store every
    // later change at once instead of letting a burst gather.
    struct Joined {
        bool& joining;
        ~Joined() { joining = false; }
    } joined{joiningChain_};
    // The qualified name reaches the free function; unqualified, it would find this method.
    norvessa::JoinViewerChain(*services_.chain, chain, handle_);
}

void TForm1::LeaveViewerChain(WindowHandle sender) {
    // Leaving twice does nothing, and the flag is cleared before the chain is touched, so a later
    // JoinViewerChain can join again.
    if (!inChain_) return;
    inChain_ = false;
    norvessa::LeaveViewerChain(*services_.chain, chain, handle_, sender);
}

// Receives the messages of the chain window. A change among the chain's members is answered with
// the chain function's result; a clipboard change runs the capture through a callback and returns
// 0, as does any other message.
std::intptr_t TForm1::chainMessage(unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
    if (msg == WM_CHANGECBCHAIN) return ViewerChainChanged(*services_.chain, chain, wParam, lParam);
    if (msg == WM_DRAWCLIPBOARD) {
        norvessa::ClipboardChanged(*services_.chain, chain, wParam, lParam, [this] {
            // Each notification is a message of its own: an error ends that capture
            // and is shown, as the default handler shows any handler's error. The
            // notification may come from inside the toolkit's X event processing
            // or from joining the chain, where nothing else would catch it.
            try {
                runCapture();
            } catch (const std::exception& e) {
                services_.errors->show(e.what());
            }
        });
    }
    return 0;
}

// Feeds in a notification along the same path as a real one, so that a capture error is shown here
// too.
void TForm1::ClipboardChanged() {
    chainMessage(WM_DRAWCLIPBOARD, 0, 0);
}

void TForm1::runCapture() {
    // Made at the first capture and kept, as one scheduler has to see all changes of a burst.
    if (!captureScheduler_) {
        captureScheduler_ = std::make_unique<CaptureScheduler>(
            *services_.clipboard,
            [this](const std::function<void(CaptureContext&)>& use) {
                // The context is built at each use, so it refers to the connection open at that
                // time: a restore may have replaced it since the clip was read. After a quit has
                // closed it, false tells the scheduler that the context was not used.
                if (!ClipDatabase) return false;
                CaptureContext context{*services_.clipboard,
                                       clips,
                                       *ClipDatabase,
                                       settings,
                                       *services_.sound,
                                       *services_.clock,
                                       FirstShowPending,
                                       [this](const std::string& text) { setCaptureState(text); },
                                       [this] { StringGrid1->refresh(); },
                                       {}};
                use(context);
                return true;
            },
            [this](const std::exception& e) { services_.errors->show(e.what()); });
    }
    // In a burst of changes each owner must be asked before the next one takes
    // over: the clip is read now, and stored when no further change is on its way.
    captureScheduler_->captureChange();
    if (joiningChain_) captureScheduler_->storeAll();
}

// The menu and the setting change first, then the switch is written, then the chain is joined. A
// failed write is passed on only after the join, so that menu, setting, chain and panel agree for
// this run.
void TForm1::Capture1Click() {
    showCaptureItems(true);
    settings.EnableCapture = true;
    try {
        saveCaptureSwitch(AppDir, true);
    } catch (...) {
        // The switch shows capture on: the chain must follow it, written or not.
        JoinViewerChain();
        setCaptureState("Capturing");
        throw;
    }
    JoinViewerChain();
    setCaptureState("Capturing");
}

// Mirror of Capture1Click: a failed write still leaves the chain before the error is passed on.
// Otherwise the menu would show capture as stopped while clips were still being taken.
void TForm1::StopCapture1Click() {
    showCaptureItems(false);
    settings.EnableCapture = false;
    try {
        saveCaptureSwitch(AppDir, false);
    } catch (...) {
        LeaveViewerChain(handle_);
        setCaptureState("Capture Stopped");
        throw;
    }
    LeaveViewerChain(handle_);
    setCaptureState("Capture Stopped");
}

// --- status panels ------------------------------------------------------------

void TForm1::showClipCount(std::int32_t count) {
    bsSkinStatusPanel1->setText(QString("Clips: %1").arg(count));
}

void TForm1::setCaptureState(const std::string& text) {
    bsSkinStatusPanel2->setText(QString::fromStdString(text));
}

void TForm1::showSearched(std::int32_t count) {
    bsSkinStatusPanel3->setText(QString("Searched: %1").arg(count));
}

// --- docking (the tick comes with the docking rules) -----------------------------

void TForm1::Timer1Timer() {
    // The screen is asked at each tick, so a change of resolution counts from the next one on.
    const ScreenSize screen = services_.desktop->screenSize();
    const std::int32_t L = x();
    const std::int32_t T = y();
    // Away from every edge that hides, no pointer position can move the window:
    // the tick then asks nothing of the X server.
    if (!dockTickNeedsPointer(L, T, width(), height(), screen.width, screen.height, settings)) {
        Timer1->setInterval(kDockIdleTick);
        return;
    }
    const PointerState pointer = services_.desktop->pointer();
    // DockEdge carries the docking state from one tick to the next. The result holds the window's
    // next left and top, equal to the present ones if it is to stay.
    const DockTickResult result = dockTick(dockInput(L, T, width(), height(), screen.width, screen.height,
                                                     pointer.x, pointer.y, pointer.leftButton, settings),
                                           DockEdge);
    const bool sliding = result.L != L || result.T != T;
    // For a window of 221 by 605 at 0, 100 the near area runs from -96, 4 to 316, 800. A pointer
    // at 300, 400 keeps the 15 ms tick; at 400, 400 it drops to 60 ms unless the window is
    // sliding.
    const bool near = QRect(L, T, width(), height())
                          .adjusted(-kPointerNear, -kPointerNear, kPointerNear, kPointerNear)
                          .contains(pointer.x, pointer.y);
    Timer1->setInterval(sliding || near ? kDockTick : kDockRestingTick);
    try {
        if (sliding) move(result.L, result.T);
    } catch (...) {
        // A step that cannot move the window is skipped; the next tick goes on.
    }
}

// Without this a window dragged to an edge could wait up to 250 ms for its next tick. A timer
// already at full rate is not restarted, since that would put off its tick at every step of a
// drag. The null test covers moves that come before the constructor has made the timer.
void TForm1::moveEvent(QMoveEvent* event) {
    SkinForm::moveEvent(event);
    // Wherever the window went, it may now touch an edge: tick at full rate.
    if (Timer1 && Timer1->interval() != kDockTick) Timer1->start(kDockTick);
}

void TForm1::CoolTrayIcon1DblClick() {
    // Returns to the recorded position, not to where docking may have slid the window: Timer1Timer
    // moves it without writing to the settings. The position is clamped again, as the screen may
    // have changed.
    const ScreenSize screen = services_.desktop->screenSize();
    positionClamp(settings.PositionX, settings.PositionY, width(), height(), screen.width, screen.height);
    move(settings.PositionX, settings.PositionY);
    show();
    raise();
    activateWindow();
}

// Records the position the window is moved from, for CoolTrayIcon1DblClick to return to. FormClose
// reads the position afresh instead.
void TForm1::WMMoving(QPoint from) {
    settings.PositionX = from.x();
    settings.PositionY = from.y();
}

// --- the clip list ------------------------------------------------------------

void TForm1::StringGrid1Click() {
    if (clips.empty() || !ClipDatabase) return;
    // Grid rows and list positions are counted separately, so the row is translated first. A
    // negative position means that the row stands for no clip.
    const int position = clips.positionForRow(StringGrid1->selectedRow());
    if (position < 0) return;
    // chain.OwnChangePending belongs to the state that chainMessage works with, which links this
    // clipboard change with the notification it causes.
    retrieveClip(*ClipDatabase, *services_.clipboard, clips.entries()[static_cast<std::size_t>(position)],
                 chain.OwnChangePending);
}

// --- the clip commands ---------------------------------------------------------

void TForm1::CreateEmptyClip1Click() {
    if (!ClipDatabase) return;
    EmptyClipContext context{*ClipDatabase,
                             *services_.clipboard,
                             *services_.sound,
                             *services_.clock,
                             settings,
                             clips,
                             chain.OwnChangePending,
                             [this](const std::string& text) { setCaptureState(text); }};
    createEmptyClip(context);
}

void TForm1::SaveClipTo1Click() {
    if (!ClipDatabase) return;
    // ActiveList follows the page shown and the focus: 1 is the main list, 2 the search results.
    if (ActiveList == 1) {
        if (clips.empty()) return;
        const int position = clips.positionForRow(StringGrid1->selectedRow());
        if (position < 0) return;
        // Copied, not referenced: the dialog runs an event loop, and a capture stored meanwhile
        // can change the list. The copied ID still names the clip that was selected when the
        // command was given.
        const ClipListEntry entry = clips.entries()[static_cast<std::size_t>(position)];
        // The format picks both the dialog and the writer. An entry of another format is passed
        // over, and a cancelled dialog writes nothing.
        if (entry.DataFormat == kTextClip) {
            if (bsSkinSaveDialog3->execute(this))
                saveTextClip(*ClipDatabase, entry.ID, bsSkinSaveDialog3->fileName().toStdString());
        } else if (entry.DataFormat == kBitmapClip) {
            if (bsSkinSaveDialog2->execute(this))
                saveBitmapClip(*ClipDatabase, entry.ID, bsSkinSaveDialog2->fileName().toStdString());
        }
    } else if (ActiveList == 2) {
        if (SearchResults.empty()) return;
        const int position = SearchResults.positionForRow(bsSkinStringGrid1->selectedRow());
        if (position < 0) return;
        // The search page lists text clips alone, so there is no format to test. The ID is again
        // taken before the dialog opens.
        const std::int64_t id = SearchResults.entries()[static_cast<std::size_t>(position)].ID;
        if (bsSkinSaveDialog3->execute(this))
            saveTextClip(*ClipDatabase, id, bsSkinSaveDialog3->fileName().toStdString());
    }
}

void TForm1::ClearSelected1Click() {
    bsSkinXFormButton1Click();
}
void TForm1::ClearAll1Click() {
    bsSkinXFormButton2Click();
}

void TForm1::bsSkinXFormButton1Click() {
    if (!ClipDatabase) return;
    deleteSelectedClip(clips, *ClipDatabase, StringGrid1->selectedRow());
}

void TForm1::bsSkinXFormButton2Click() {
    TForm8* confirm = forms_.deleteAllConfirmation();
    if (!confirm) return;
    // The deletion runs from this callback and not from a result of exec, so it has to be set
    // before the dialog opens.
    confirm->onConfirmed = [this] { TForm8Confirmed(); };
    confirm->exec();
}

void TForm1::TForm8Confirmed() {
    // Tested when the answer comes, not when the question is put: events run while the dialog is
    // open, and the connection may be gone by then.
    if (!ClipDatabase) return;
    deleteAllClips(clips, *ClipDatabase);
}

// --- backup and restore ----------------------------------------------------------

void TForm1::BackupClips1Click() {
    if (!bsSkinSaveDialog1->execute(this)) return;
    // Always the delivered file, also after a restore switched the connection.
    // Every statement has finished between two handlers, so the file on disk is
    // the committed state. The result is not reported.
    copyDatabaseFile(services_.paths->appDir() + "ClipsData.db", bsSkinSaveDialog1->fileName().toStdString());
}

void TForm1::Restoreclipsfrom1Click() {
    if (!bsSkinSaveDialog4->execute(this)) return;
    // The chosen file is not copied over ClipsData.db but opened where it is, and it becomes the
    // working database for this run. FormCreate opens ClipsData.db again at the next start.
    if (ClipDatabase) ClipDatabase->close();
    ClipDatabase = std::make_unique<TClipDatabase>();
    ClipDatabase->setFileName(bsSkinSaveDialog4->fileName().toStdString());
    ClipDatabase->open();
    clips.loadFromDatabase(*ClipDatabase);
    clips.finishLoading(*ClipDatabase);
}

void TForm1::StringGrid1MouseMove(int x, int y) {
    // The hover rules reach the properties window only through these three functions, which stay
    // empty if there is no window. The clock goes along because resting on a row is a matter of
    // time.
    HoverWindow window;
    if (TClipItemDetail* detail = forms_.clipDetail()) {
        window.isVisible = [detail] { return detail->isVisible(); };
        window.close = [detail] { detail->Close(); };
        window.showFor = [detail](int row) { detail->showForRow(row); };
    }
    hoverMouseMove(clips, *StringGrid1, hover, x, y, window, *services_.clock);
}

void TForm1::StringGrid1MouseLeave() {
    hoverMouseLeave(hover);
}

void TForm1::bsSkinStringGrid1MouseMove(int x, int y) {
    // Same steps as for the main grid, with a separate state in searchHover, so that resting on
    // one grid does not count for the other.
    HoverWindow window;
    if (TClipItemDetailFind* detail = forms_.searchedClipDetail()) {
        window.isVisible = [detail] { return detail->isVisible(); };
        window.close = [detail] { detail->Close(); };
        window.showFor = [detail](int row) { detail->showForRow(row); };
    }
    hoverMouseMove(SearchResults, *bsSkinStringGrid1, searchHover, x, y, window, *services_.clock);
}

void TForm1::bsSkinStringGrid1MouseLeave() {
    hoverMouseLeave(searchHover);
}

void TForm1::bsSkinTabSheet1Show() {
    // Going back to the first page drops the search results: panel text, entries and grid are
    // cleared together, and a new search is needed to see them again.
    bsSkinStatusPanel3->setText(QString());
    SearchResults.clearEntries();
    bsSkinStringGrid1->refresh();
    ActiveList = 1;
}

void TForm1::bsSkinTabSheet1Exit() {
    ActiveList = 2;
}

void TForm1::bsSkinTabSheet2Show() {
    // Set before exec, which returns only when the criteria window is closed, so the results are
    // already the active list during the search.
    ActiveList = 2;
    if (TForm9* search = forms_.search()) search->exec();
}

void TForm1::bsSkinTabSheet2Exit() {
    ActiveList = 1;
}

// --- search ---------------------------------------------------------------------

void TForm1::Find1Click() {
    if (bsSkinPageControl1->currentWidget() != bsSkinTabSheet2) {
        // Showing the tab opens the criteria window.
        bsSkinPageControl1->setCurrentWidget(bsSkinTabSheet2);
    } else if (TForm9* search = forms_.search()) {
        // Selecting the page that is already current raises no currentChanged, so the window is
        // opened directly.
        search->exec();
    }
}

void TForm1::bsSkinSpeedButton5Click() {
    Find1Click();
}

void TForm1::bsSkinStringGrid1Click() {
    if (SearchResults.empty() || !ClipDatabase) return;
    const int position = SearchResults.positionForRow(bsSkinStringGrid1->selectedRow());
    if (position < 0) return;
    // The ID is enough here, since this grid lists text clips alone.
    retrieveText(*ClipDatabase, *services_.clipboard,
                 SearchResults.entries()[static_cast<std::size_t>(position)].ID, chain.OwnChangePending);
}

// Bundles the display steps that follow a deletion on the search page. Both counts are included,
// since such a deletion concerns the main list as well as the results.
SearchTabView TForm1::searchTabView() {
    return {[this](std::int32_t n) { showClipCount(n); }, [this](std::int32_t n) { showSearched(n); },
            [this] { bsSkinStringGrid1->refresh(); }};
}

void TForm1::bsSkinXFormButton3Click() {
    if (!ClipDatabase) return;
    // Both lists are handed over with the database, since a clip left in the main list would stand
    // for a record that is gone.
    deleteSelectedSearched(*ClipDatabase, SearchResults, clips, bsSkinStringGrid1->selectedRow(),
                           searchTabView());
}

void TForm1::bsSkinXFormButton4Click() {
    TForm10* confirm = forms_.deleteAllSearchedConfirmation();
    if (!confirm) return;
    // The connection is tested when the answer comes, as in TForm8Confirmed.
    confirm->onConfirmed = [this] {
        if (ClipDatabase) deleteAllSearched(*ClipDatabase, SearchResults, clips, searchTabView());
    };
    confirm->exec();
}

}  // namespace norvessa
