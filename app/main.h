#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPoint>

#include "capture/ViewerHandlers.h"
#include "cliplist/ClipList.h"
#include "cliplist/Hover.h"
#include "platform/Services.h"
#include "platform/skin/SkinForm.h"
#include "settings/Settings.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace norvessa {

class CaptureScheduler;
class ClipGrid;
class ClipPreload;
class SkinSaveDialog;
struct PropertiesHost;
struct SearchTabView;
class TClipDatabase;
struct Forms;

// The main window: the clip list and the search results beside a tray icon.
class TForm1 : public SkinForm {
    Q_OBJECT

  public:
    // `preload`, when given, is the clip list read ahead of the window; it is
    // taken in FormCreate when it read the window's own database file.
    TForm1(const Services& services, Forms& forms, ClipPreload* preload = nullptr);
    ~TForm1() override;

    // --- run-time state -------------------------------------------------------
    std::unique_ptr<TClipDatabase> ClipDatabase;
    bool FirstShowPending = true;
    std::string AppDir;
    Settings settings;
    ClipList clips;          // the clip list; carries LastClipID and LastClipText
    ClipList SearchResults;  // the found text clips
    std::int32_t ActiveList = 1;
    HoverState hover;        // HoverRow, HoverActive, HoverAnchor
    HoverState searchHover;  // SearchHoverRow, SearchHoverActive, SearchHoverAnchor
    ChainState chain;        // NextViewer, OwnChangePending
    std::uint8_t DockEdge = 0;
    WindowHandle handle() const { return handle_; }

    // --- controls -------------------------------------------------------------
    QMenuBar* bsSkinMainMenuBar1 = nullptr;
    QToolBar* bsSkinToolBar1 = nullptr;
    QToolButton* bsSkinSpeedButton1 = nullptr;
    QToolButton* bsSkinSpeedButton2 = nullptr;
    QToolButton* bsSkinSpeedButton5 = nullptr;
    QTabWidget* bsSkinPageControl1 = nullptr;
    QWidget* bsSkinTabSheet1 = nullptr;
    QWidget* bsSkinTabSheet2 = nullptr;
    ClipGrid* StringGrid1 = nullptr;
    ClipGrid* bsSkinStringGrid1 = nullptr;
    QPushButton* bsSkinXFormButton1 = nullptr;  // "Delete Selected"
    QPushButton* bsSkinXFormButton2 = nullptr;  // "Delete All"
    QPushButton* bsSkinXFormButton3 = nullptr;  // search tab "Delete Selected"
    QPushButton* bsSkinXFormButton4 = nullptr;  // search tab "Delete All"
    QLabel* bsSkinStatusPanel1 = nullptr;
    QLabel* bsSkinStatusPanel2 = nullptr;
    QLabel* bsSkinStatusPanel3 = nullptr;
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    QMenu* bsSkinPopupMenu1 = nullptr;
    QAction* Capture1 = nullptr;
    QAction* StopCapture1 = nullptr;
    QAction* CreateEmptyClip1 = nullptr;
    QAction* SaveClipTo1 = nullptr;
    QAction* ClearSelected1 = nullptr;
    QAction* ClearAll1 = nullptr;
    QAction* BackupClips1 = nullptr;
    QAction* Restoreclipsfrom1 = nullptr;
    QAction* Option1 = nullptr;
    QAction* Quit1 = nullptr;
    QAction* Find1 = nullptr;
    QAction* HelpFile1 = nullptr;
    QAction* HomePage1 = nullptr;
    QAction* EmailUs1 = nullptr;
    QAction* About2 = nullptr;
    QAction* Option2 = nullptr;
    QAction* Quit2 = nullptr;
    std::unique_ptr<SkinSaveDialog> bsSkinSaveDialog1;  // backup
    std::unique_ptr<SkinSaveDialog> bsSkinSaveDialog2;  // picture clip
    std::unique_ptr<SkinSaveDialog> bsSkinSaveDialog3;  // text clip
    std::unique_ptr<SkinSaveDialog> bsSkinSaveDialog4;  // restore
    // What the clip properties windows use of this window.
    std::unique_ptr<PropertiesHost> propertiesHost;

    // --- handlers -------------------------------------------------------------
    void FormCreate();
    void FormShow();
    // Every way of closing ends here; true when the program is to end.
    bool FormClose();
    void bsBusinessSkinForm1Minimize();
    void Quit1Click();
    void Quit2Click();
    void Option1Click();
    void Option2Click();
    void About2Click();
    void HelpFile1Click();
    void HomePage1Click();
    void EmailUs1Click();
    void Capture1Click();
    void StopCapture1Click();
    void JoinViewerChain();
    void LeaveViewerChain(WindowHandle sender);
    void ClipboardChanged();
    void Timer1Timer();
    void CoolTrayIcon1DblClick();
    void WMMoving(QPoint from);

    void CreateEmptyClip1Click();
    void SaveClipTo1Click();
    void ClearSelected1Click();
    void ClearAll1Click();
    void bsSkinXFormButton1Click();  // Delete Selected
    void bsSkinXFormButton2Click();  // Delete All
    void TForm8Confirmed();
    void BackupClips1Click();
    void Restoreclipsfrom1Click();

    void StringGrid1Click();
    void StringGrid1MouseMove(int x, int y);
    void StringGrid1MouseLeave();
    void bsSkinStringGrid1MouseMove(int x, int y);
    void bsSkinStringGrid1MouseLeave();
    // Loads the clip list again without seeding LastClipID or LastClipText and
    // without showing the count (after edits and deletions from the search results).
    void reloadClipList();
    void bsSkinTabSheet1Show();
    void bsSkinTabSheet1Exit();
    void bsSkinTabSheet2Show();
    void bsSkinTabSheet2Exit();
    void Find1Click();
    void bsSkinSpeedButton5Click();
    void bsSkinStringGrid1Click();
    void bsSkinXFormButton3Click();  // search tab: Delete Selected
    void bsSkinXFormButton4Click();  // search tab: Delete All
    SearchTabView searchTabView();

    // The status panels.
    void showClipCount(std::int32_t count);
    void setCaptureState(const std::string& text);
    void showSearched(std::int32_t count);

    // The capture-switch menu items: exactly one of them shows.
    void showCaptureItems(bool capturing);

    const Services& services() const { return services_; }
    Forms& forms() const { return forms_; }
    // Opacity on with the low 8 bits of value, or off.
    void applyOpacity(bool on, int value);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool canResize(QSize proposed) override;

  private:
    void buildMenus();
    void buildToolBar();
    void buildPages();
    void buildStatusBar();
    void buildTray();
    std::intptr_t chainMessage(unsigned msg, std::intptr_t wParam, std::intptr_t lParam);
    void runCapture();
    // Made by the first capture; holds back what runCapture() has read.
    std::unique_ptr<CaptureScheduler> captureScheduler_;

    Services services_;
    Forms& forms_;
    ClipPreload* preload_ = nullptr;
    WindowHandle handle_ = 0;
    bool quitting_ = false;
    bool inChain_ = false;
    bool joiningChain_ = false;
};

}  // namespace norvessa
