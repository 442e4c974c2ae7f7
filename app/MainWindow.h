#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPoint>

#include "history/CaptureState.h"
#include "platform/Services.h"
#include "platform/skin/SkinForm.h"

class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace norvessa {

class AbstractClipPropertiesWindow;
class AppCommands;
class ClipGrid;
class ClipListPage;
class ClipList;
class ClipPropertiesWindow;
class FoundClipPropertiesWindow;
class Session;
class DockController;
class SkinSaveDialog;
class Summoner;
class TrayIcon;
struct Settings;
struct AppWindows;

// The main window: the clip list and the search results beside a tray icon. It
// shows the session and acts on it.
class MainWindow : public SkinForm {
    Q_OBJECT

  public:
    MainWindow(Session& session, AppWindows& windows);
    ~MainWindow() override;

    Session& session() const { return session_; }
    const Services& services() const { return services_; }
    AppWindows& windows() const { return windows_; }
    // The properties windows of the two grids, made once and owned by this window.
    ClipPropertiesWindow* makeClipPropertiesWindow();
    FoundClipPropertiesWindow* makeFoundClipPropertiesWindow();
    // Opacity on with the low 8 bits of value, or off.
    void applyOpacity(bool on, int value);
    // Which list Save Clip To saves from: 1 the clip list, 2 the search results.
    std::int32_t activeList() const { return activeList_; }
    // The edge docking of this window.
    DockController& docking() const { return *docking_; }
    // How this window is called up and sent back (the shortcut, the tray).
    Summoner& summoner() const { return *summoner_; }

    // Every way of closing ends here; true when the program is to end.
    bool quitIfConfirmed();
    // The confirmed quit's steps, without asking (the command line's quit, and
    // the end the session asks for with SIGTERM or SIGHUP): an edit open in a
    // properties window is written back, the database closed, the position
    // written, and the program ends whatever windows are open. A write that
    // fails is shown in an error box before the end, or, `quietly` (nobody may
    // be there to close a box), on standard error.
    void quitNow(bool quietly = false);

    // What other programs ask of this run (the command line's socket).
    AppCommands& commands() const { return *commands_; }

  public slots:
    void onQuitTriggered();
    void onTrayQuitTriggered();
    void onOptionsTriggered();
    void onTrayOptionsTriggered();
    void onAboutTriggered();
    void onHelpFileTriggered();
    void onHomePageTriggered();
    void onEmailTriggered();
    void onCaptureTriggered();
    void onStopCaptureTriggered();
    void onMoving(QPoint from);

    void onCreateEmptyClipTriggered();
    void onSaveClipTriggered();
    void onDeleteSelectedTriggered();
    void onDeleteAllTriggered();
    void onDeleteSelectedClicked();
    void onDeleteAllClicked();
    void onDeleteAllConfirmed();
    void onBackupTriggered();
    void onRestoreTriggered();

    void onClipGridClicked();
    void onClipGridEntered();
    void onNormalPageShown();
    void onNormalPageLeft();
    void onSearchPageShown();
    void onSearchPageLeft();
    void onSearchTriggered();
    void onSearchButtonClicked();
    void onFoundGridClicked();
    void onDeleteSelectedFoundClicked();
    void onDeleteAllFoundClicked();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool canResize(QSize proposed) override;
    void fitOwnTexts() override;
    void fitOuterSize(QSize outer) override;
    bool givesUpHeight() const override { return true; }

  private:
    // The status panels as wide as their texts need (at least their designed
    // widths); the window grows wider when they need more than it has.
    void fitStatusPanels();
    // The client area `dx` wider and `dy` taller: the bars, the pages and the
    // grids follow, the buttons and the status bar keep to the bottom.
    void stretchClient(int dx, int dy);
    void initialize();
    void onShown();
    void buildMenus();
    void buildToolBar();
    void buildPages();
    void buildStatusBar();
    void buildTray();
    // Summoned: the clip list takes the focus on its newest row.
    void focusNewestClip();
    // A shortcut that cannot be held is said once, where the user looks.
    void tellShortcutRefused(const QString& message, const QString& why);

    // The status panels.
    void showClipCount(std::int32_t count);
    void setCaptureState(CaptureState state);
    void showSearched(std::int32_t count);
    // The capture-switch menu items: exactly one of them shows.
    void showCaptureItems(bool capturing);

    Settings& settings() const;
    ClipList& clips() const;
    ClipList& searchResults() const;

    Session& session_;
    Services services_;
    AppWindows& windows_;
    bool quitting_ = false;
    std::int32_t activeList_ = 1;
    DockController* docking_ = nullptr;  // a child of this window
    Summoner* summoner_ = nullptr;       // a child of this window
    TrayIcon* tray_ = nullptr;           // a child of this window
    std::unique_ptr<AppCommands> commands_;

    // --- controls -------------------------------------------------------------
    QMenuBar* mainMenuBar = nullptr;
    QToolBar* toolBar = nullptr;
    QToolButton* createEmptyClipButton = nullptr;
    QToolButton* saveClipButton = nullptr;
    QToolButton* searchButton = nullptr;
    QTabWidget* pages = nullptr;
    ClipListPage* normalPage = nullptr;
    ClipListPage* searchPage = nullptr;
    ClipGrid* clipGrid = nullptr;   // normalPage's
    ClipGrid* foundGrid = nullptr;  // searchPage's
    QStatusBar* statusBarWidget = nullptr;
    QLabel* clipCountPanel = nullptr;
    QLabel* captureStatePanel = nullptr;
    QLabel* searchCountPanel = nullptr;
    QAction* createEmptyClipAction = nullptr;
    QAction* saveClipAction = nullptr;
    QAction* deleteSelectedAction = nullptr;
    QAction* deleteAllAction = nullptr;
    QAction* backupAction = nullptr;
    QAction* restoreAction = nullptr;
    QAction* optionsAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* searchAction = nullptr;
    QAction* helpFileAction = nullptr;
    QAction* homePageAction = nullptr;
    QAction* emailAction = nullptr;
    QAction* aboutAction = nullptr;
    std::unique_ptr<SkinSaveDialog> backupDialog;
    std::unique_ptr<SkinSaveDialog> savePictureDialog;
    std::unique_ptr<SkinSaveDialog> saveTextDialog;
    std::unique_ptr<SkinSaveDialog> restoreDialog;
};

}  // namespace norvessa
