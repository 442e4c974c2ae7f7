#include "app/option.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <exception>

#include "app/main.h"
#include "dock/Docking.h"
#include "platform/Error.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "settings/RunValue.h"
#include "settings/Settings.h"

namespace norvessa {

namespace {

constexpr int kClientWidth = 496;
constexpr int kClientHeight = 345;
constexpr int kSliderStart = 219;

QCheckBox* checkBox(QWidget* page, const char* name, const char* caption, int x, int y, int width = 420) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    box->setGeometry(x, y, width, 22);
    return box;
}

}  // namespace

TForm4::TForm4(TForm1* owner)
    : SkinForm(owner, "Option", QSize(kClientWidth, kClientHeight), NoButtons),
      form1_(owner),
      chain_(owner->services().chain) {
    setObjectName("TForm4");

    bsSkinPageControl1 = new QTabWidget(client());
    bsSkinPageControl1->setObjectName("bsSkinPageControl1");
    bsSkinPageControl1->setGeometry(8, 8, 481, 273);
    buildCapturePage();
    buildAutoHidePage();
    buildSoundPage();
    buildOthersPage();

    bsSkinXFormButton1 = new QPushButton("OK", client());
    bsSkinXFormButton1->setObjectName("bsSkinXFormButton1");
    bsSkinXFormButton1->setGeometry(318, 302, 75, 25);
    bsSkinXFormButton1->setDefault(true);
    bsSkinXFormButton2 = new QPushButton("Cancel", client());
    bsSkinXFormButton2->setObjectName("bsSkinXFormButton2");
    bsSkinXFormButton2->setGeometry(406, 302, 75, 25);
    bsSkinXFormButton2->setAutoDefault(false);
    connect(bsSkinXFormButton1, &QPushButton::clicked, this, &TForm4::bsSkinXFormButton1Click);
    connect(bsSkinXFormButton2, &QPushButton::clicked, this, &TForm4::bsSkinXFormButton2Click);

    // A window of its own in the chain's registry: it never joins the chain, so
    // nothing is ever sent to it.
    handle_ = chain_->createWindow([](unsigned, std::intptr_t, std::intptr_t) -> std::intptr_t { return 0; });

    FormCreate();
}

TForm4::~TForm4() {
    chain_->destroyWindow(handle_);
}

void TForm4::buildCapturePage() {
    bsSkinTabSheet1 = new QWidget;
    bsSkinTabSheet1->setObjectName("bsSkinTabSheet1");
    bsSkinPageControl1->addTab(bsSkinTabSheet1, "Capture");
    bsSkinCheckRadioBox4 = checkBox(bsSkinTabSheet1, "bsSkinCheckRadioBox4", "Stop Capture", 20, 16);
    bsSkinRadioGroup1 = new QGroupBox("Capture Filter", bsSkinTabSheet1);
    bsSkinRadioGroup1->setObjectName("bsSkinRadioGroup1");
    bsSkinRadioGroup1->setGeometry(20, 52, 437, 92);
    bsSkinCheckRadioBox5 = checkBox(bsSkinRadioGroup1, "bsSkinCheckRadioBox5", "Text", 16, 26, 200);
    bsSkinCheckRadioBox6 = checkBox(bsSkinRadioGroup1, "bsSkinCheckRadioBox6", "Image", 16, 56, 200);
}

void TForm4::buildAutoHidePage() {
    bsSkinTabSheet4 = new QWidget;
    bsSkinTabSheet4->setObjectName("bsSkinTabSheet4");
    bsSkinPageControl1->addTab(bsSkinTabSheet4, "Auto-Hide");
    bsSkinCheckRadioBox7 =
        checkBox(bsSkinTabSheet4, "bsSkinCheckRadioBox7", "Auto-Hide when reach left edge of screen", 20, 16);
    bsSkinCheckRadioBox8 = checkBox(bsSkinTabSheet4, "bsSkinCheckRadioBox8",
                                    "Auto-Hide when reach right edge of screen", 20, 46);
    bsSkinCheckRadioBox9 =
        checkBox(bsSkinTabSheet4, "bsSkinCheckRadioBox9", "Auto-Hide when reach top edge of screen", 20, 76);
    bsSkinCheckRadioBox10 = checkBox(bsSkinTabSheet4, "bsSkinCheckRadioBox10",
                                     "Auto-Hide when reach bottom edge of screen", 20, 106);
}

void TForm4::buildSoundPage() {
    bsSkinTabSheet2 = new QWidget;
    bsSkinTabSheet2->setObjectName("bsSkinTabSheet2");
    bsSkinPageControl1->addTab(bsSkinTabSheet2, "Sound");
    bsSkinCheckRadioBox3 =
        checkBox(bsSkinTabSheet2, "bsSkinCheckRadioBox3", "Enable play sound when capturing", 20, 16);
}

void TForm4::buildOthersPage() {
    bsSkinTabSheet3 = new QWidget;
    bsSkinTabSheet3->setObjectName("bsSkinTabSheet3");
    bsSkinPageControl1->addTab(bsSkinTabSheet3, "Others");
    bsSkinCheckRadioBox2 =
        checkBox(bsSkinTabSheet3, "bsSkinCheckRadioBox2", "Enable transparent window", 20, 16);

    Label1 = new QLabel("0", bsSkinTabSheet3);
    Label1->setObjectName("Label1");
    Label1->setGeometry(40, 50, 24, 22);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bsSkinSlider1 = new QSlider(Qt::Horizontal, bsSkinTabSheet3);
    bsSkinSlider1->setObjectName("bsSkinSlider1");
    bsSkinSlider1->setAccessibleName("Transparency");
    bsSkinSlider1->setGeometry(70, 50, 320, 22);
    bsSkinSlider1->setRange(0, 255);
    bsSkinSlider1->setSingleStep(5);
    bsSkinSlider1->setPageStep(5);
    bsSkinSlider1->setValue(kSliderStart);
    Label2 = new QLabel("255", bsSkinTabSheet3);
    Label2->setObjectName("Label2");
    Label2->setGeometry(396, 50, 30, 22);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    bsSkinCheckRadioBox1 =
        checkBox(bsSkinTabSheet3, "bsSkinCheckRadioBox1", "Run Norvessa at Windows startup", 20, 90);

    // Only the user's own changes count. `clicked` is not sent for setChecked, so
    // FormShow runs the preview itself.
    connect(bsSkinCheckRadioBox2, &QCheckBox::clicked, this, &TForm4::bsSkinCheckRadioBox2Click);
    // A change is finished at each step taken by keyboard, wheel or a click on the
    // track (the thumb is not held then), and when a held thumb is let go. While
    // it is held, the moves are not reported; setValue from the program sends
    // neither signal.
    connect(bsSkinSlider1, &QSlider::actionTriggered, this, [this](int) {
        if (!bsSkinSlider1->isSliderDown()) bsSkinSlider1Changed();
    });
    connect(bsSkinSlider1, &QSlider::sliderReleased, this, &TForm4::bsSkinSlider1Changed);
}

void TForm4::FormCreate() {
    makeToolWindow(this, form1_);
}

void TForm4::setVisible(bool visible) {
    if (visible && !isVisible()) {
        const ScreenSize screen = form1_->services().desktop->screenSize();
        move((screen.width - width()) / 2, (screen.height - height()) / 2);
    }
    SkinForm::setVisible(visible);
}

void TForm4::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    if (event->spontaneous()) return;
    FormShow();
}

void TForm4::FormShow() {
    const Settings& settings = form1_->settings;
    bsSkinCheckRadioBox7->setChecked(settings.AutoHideLeft);
    bsSkinCheckRadioBox8->setChecked(settings.AutoHideRight);
    bsSkinCheckRadioBox9->setChecked(settings.AutoHideTop);
    bsSkinCheckRadioBox10->setChecked(settings.AutoHideBottom);
    bsSkinCheckRadioBox3->setChecked(settings.EnableSound);
    bsSkinCheckRadioBox2->setChecked(settings.EnableTransparent);
    bsSkinSlider1->setValue(std::clamp(settings.TransparentValue, 0, 255));
    // The preview shows what the loaded controls say, stored opacity included,
    // also when the box kept its state from the last opening.
    bsSkinCheckRadioBox2Click();
    bsSkinCheckRadioBox1->setChecked(settings.RunAtWindowsStart);
    bsSkinCheckRadioBox4->setChecked(!settings.EnableCapture);
    bsSkinCheckRadioBox5->setChecked(settings.EnableText);
    bsSkinCheckRadioBox6->setChecked(settings.EnableImage);
}

// The slider is read by its position: while a step is being reported the
// position is already where the user put it, the value only follows after.
void TForm4::bsSkinCheckRadioBox2Click() {
    form1_->applyOpacity(bsSkinCheckRadioBox2->isChecked(), bsSkinSlider1->sliderPosition());
}

void TForm4::bsSkinSlider1Changed() {
    if (bsSkinCheckRadioBox2->isChecked()) form1_->applyOpacity(true, bsSkinSlider1->sliderPosition());
}

void TForm4::copyControlsInto(Settings& settings) const {
    settings.EnableText = bsSkinCheckRadioBox5->isChecked();
    settings.EnableImage = bsSkinCheckRadioBox6->isChecked();
    settings.AutoHideLeft = bsSkinCheckRadioBox7->isChecked();
    settings.AutoHideRight = bsSkinCheckRadioBox8->isChecked();
    settings.AutoHideTop = bsSkinCheckRadioBox9->isChecked();
    settings.AutoHideBottom = bsSkinCheckRadioBox10->isChecked();
    settings.EnableSound = bsSkinCheckRadioBox3->isChecked();
    settings.EnableTransparent = bsSkinCheckRadioBox2->isChecked();
    settings.RunAtWindowsStart = bsSkinCheckRadioBox1->isChecked();
    settings.EnableCapture = !bsSkinCheckRadioBox4->isChecked();
    settings.TransparentValue = bsSkinSlider1->value();
}

void TForm4::pullOffFromEdges() {
    Settings& settings = form1_->settings;
    const ScreenSize screen = form1_->services().desktop->screenSize();
    const PullOff pull = norvessa::pullOffEdges(settings, form1_->x(), form1_->y(), form1_->width(),
                                                form1_->height(), screen.width, screen.height);
    settings.PositionX = pull.PositionX;
    settings.PositionY = pull.PositionY;
    if (!pull.moveHorizontally && !pull.moveVertically) return;
    const int left = pull.moveHorizontally ? pull.PositionX : form1_->x();
    const int top = pull.moveVertically ? pull.PositionY : form1_->y();
    form1_->move(left, top);
}

void TForm4::switchCapture(bool oldCapture) {
    const bool capture = form1_->settings.EnableCapture;
    if (capture == oldCapture) return;
    if (!capture) {
        form1_->LeaveViewerChain(handle_);
        form1_->setCaptureState("Capture Stopped");
        form1_->showCaptureItems(false);
        return;
    }
    // Joining captures what is on the clipboard at once, and that capture can
    // fail. The main window is in the chain by then, so the status text and the
    // tray items still follow, and the error is raised after them.
    std::exception_ptr captureFailure;
    try {
        form1_->JoinViewerChain();
    } catch (...) {
        captureFailure = std::current_exception();
    }
    form1_->setCaptureState("Capturing");
    form1_->showCaptureItems(true);
    if (captureFailure) std::rethrow_exception(captureFailure);
}

void TForm4::bsSkinXFormButton1Click() {
    const Services& services = form1_->services();
    Settings& settings = form1_->settings;
    const bool oldCapture = settings.EnableCapture;
    const std::string appDir = services.paths->appDir();
    copyControlsInto(settings);

    // Settings already holds the new values, so a refused write must not leave the
    // running program behind them: the viewer chain, the window and the logon
    // entry still follow, and only then is the error raised, with the dialog left
    // open for another try.
    std::exception_ptr writeFailure;
    try {
        saveOptions(appDir, settings);
    } catch (const AppError&) {
        writeFailure = std::current_exception();
    }
    pullOffFromEdges();
    std::exception_ptr captureFailure;
    try {
        switchCapture(oldCapture);
    } catch (...) {
        captureFailure = std::current_exception();
    }
    applyRunValue(*services.autostart, settings.RunAtWindowsStart, services.paths->executablePath());
    if (writeFailure) std::rethrow_exception(writeFailure);
    // The options are stored; a failed capture of the clipboard content is
    // reported, but does not keep the dialog open.
    close();
    if (captureFailure) std::rethrow_exception(captureFailure);
}

void TForm4::bsSkinXFormButton2Click() {
    // Only switching transparency on is undone; any other preview stays until the
    // main window is next shown and applies Settings again.
    if (bsSkinCheckRadioBox2->isChecked() != form1_->settings.EnableTransparent &&
        bsSkinCheckRadioBox2->isChecked())
        form1_->applyOpacity(false, 0);
    close();
}

}  // namespace norvessa
