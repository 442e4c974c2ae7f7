#pragma once

#include "platform/skin/SkinForm.h"

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace norvessa {

class MainWindow;
class Session;
struct Settings;

// "Option": every setting except the window position, with a live transparency
// preview on the main window. Created once and reused; each opening loads the
// controls from the main window's Settings again.
class OptionsDialog : public SkinForm {
    Q_OBJECT

  public:
    // Shows and changes the session's settings; the transparency preview and the
    // pull off the edges act on `owner`.
    OptionsDialog(MainWindow* owner, Session& session);
    ~OptionsDialog() override;

    // Centred on the screen before each showing (a move while the window manager
    // maps the window can leave Qt with a stale position).
    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildCapturePage();
    void buildAutoHidePage();
    void buildSoundPage();
    void buildOthersPage();
    void buildKeysPage();
    void initialize();
    void loadControls();
    void onTransparentClicked();
    // The user finished a change of the slider.
    void onTransparencyChanged();
    void onOkClicked();
    void onCancelClicked();
    void copyControlsInto(Settings& settings) const;
    void pullOffFromEdges();
    void switchCapture(bool oldCapture);

    // Tests and accessibility tools find these by their object names.
    QTabWidget* pages = nullptr;
    QWidget* capturePage = nullptr;
    QWidget* autoHidePage = nullptr;
    QWidget* soundPage = nullptr;
    QWidget* othersPage = nullptr;
    QWidget* keysPage = nullptr;
    QCheckBox* stopCaptureBox = nullptr;
    QGroupBox* captureFilterGroup = nullptr;
    QCheckBox* captureTextBox = nullptr;
    QCheckBox* captureImageBox = nullptr;
    QCheckBox* hideAtLeftBox = nullptr;
    QCheckBox* hideAtRightBox = nullptr;
    QCheckBox* hideAtTopBox = nullptr;
    QCheckBox* hideAtBottomBox = nullptr;
    QCheckBox* soundBox = nullptr;
    QCheckBox* transparentBox = nullptr;
    QSlider* transparencySlider = nullptr;
    QLabel* transparencyMinLabel = nullptr;
    QLabel* transparencyMaxLabel = nullptr;
    QCheckBox* autostartBox = nullptr;
    // Bounds on the history: each number counts only while its box is ticked.
    QCheckBox* keepAtMostBox = nullptr;
    QSpinBox* maxClipsBox = nullptr;
    QLabel* maxClipsLabel = nullptr;
    QCheckBox* deleteOlderBox = nullptr;
    QSpinBox* maxAgeDaysBox = nullptr;
    QLabel* maxAgeDaysLabel = nullptr;
    QLabel* showHistoryLabel = nullptr;
    QKeySequenceEdit* showHistoryEdit = nullptr;  // empty: no shortcut
    QCheckBox* pasteAfterRetrieveBox = nullptr;
    QLabel* pasteKeysLabel = nullptr;
    QComboBox* pasteKeysBox = nullptr;  // Ctrl+V, or Shift+Insert for terminals
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    MainWindow* mainWindow_;
    Session& session_;
};

}  // namespace norvessa
