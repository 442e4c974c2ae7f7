#pragma once

#include "platform/ViewerChain.h"
#include "platform/skin/SkinForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;

namespace norvessa {

class TForm1;
struct Settings;

// "Option": every setting except the window position, with a live transparency
// preview on the main window. Created once and reused; each opening loads the
// controls from the main window's Settings again.
class TForm4 : public SkinForm {
    Q_OBJECT

  public:
    explicit TForm4(TForm1* owner);
    ~TForm4() override;

    // The options window's own place among the chain's windows: when OK switches
    // capture off, the main window leaves the chain in its name.
    WindowHandle handle() const { return handle_; }

    // --- controls -------------------------------------------------------------
    QTabWidget* bsSkinPageControl1 = nullptr;
    QWidget* bsSkinTabSheet1 = nullptr;          // "Capture"
    QWidget* bsSkinTabSheet4 = nullptr;          // "Auto-Hide"
    QWidget* bsSkinTabSheet2 = nullptr;          // "Sound"
    QWidget* bsSkinTabSheet3 = nullptr;          // "Others"
    QCheckBox* bsSkinCheckRadioBox4 = nullptr;   // "Stop Capture"
    QGroupBox* bsSkinRadioGroup1 = nullptr;      // "Capture Filter"
    QCheckBox* bsSkinCheckRadioBox5 = nullptr;   // "Text"
    QCheckBox* bsSkinCheckRadioBox6 = nullptr;   // "Image"
    QCheckBox* bsSkinCheckRadioBox7 = nullptr;   // left edge
    QCheckBox* bsSkinCheckRadioBox8 = nullptr;   // right edge
    QCheckBox* bsSkinCheckRadioBox9 = nullptr;   // top edge
    QCheckBox* bsSkinCheckRadioBox10 = nullptr;  // bottom edge
    QCheckBox* bsSkinCheckRadioBox3 = nullptr;   // sound
    QCheckBox* bsSkinCheckRadioBox2 = nullptr;   // transparency
    QSlider* bsSkinSlider1 = nullptr;
    QLabel* Label1 = nullptr;                   // "0"
    QLabel* Label2 = nullptr;                   // "255"
    QCheckBox* bsSkinCheckRadioBox1 = nullptr;  // run at logon
    QPushButton* bsSkinXFormButton1 = nullptr;  // "OK"
    QPushButton* bsSkinXFormButton2 = nullptr;  // "Cancel"

    // --- handlers -------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void bsSkinCheckRadioBox2Click();
    // The user finished a change of the slider.
    void bsSkinSlider1Changed();
    void bsSkinXFormButton1Click();  // "OK"
    void bsSkinXFormButton2Click();  // "Cancel"

  protected:
    void showEvent(QShowEvent* event) override;

  public:
    // Centred on the screen before each showing (a move while the window manager
    // maps the window can leave Qt with a stale position).
    void setVisible(bool visible) override;

  protected:
  private:
    void buildCapturePage();
    void buildAutoHidePage();
    void buildSoundPage();
    void buildOthersPage();
    void copyControlsInto(Settings& settings) const;
    void pullOffFromEdges();
    void switchCapture(bool oldCapture);

    TForm1* form1_;
    ViewerChain* chain_;
    WindowHandle handle_ = 0;
};

}  // namespace norvessa
