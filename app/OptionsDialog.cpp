#include "app/OptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <exception>

#include "app/MainWindow.h"
#include "app/Summoner.h"
#include "core/Error.h"
#include "core/Guard.h"
#include "core/ProgramFolders.h"
#include "dock/Docking.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "session/Session.h"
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

OptionsDialog::OptionsDialog(MainWindow* owner, Session& session)
    : SkinForm(owner, "Option", QSize(kClientWidth, kClientHeight), NoButtons),
      mainWindow_(owner),
      session_(session) {
    setObjectName("TForm4");

    pages = new QTabWidget(client());
    pages->setObjectName("bsSkinPageControl1");
    pages->setGeometry(8, 8, 481, 273);
    buildCapturePage();
    buildAutoHidePage();
    buildSoundPage();
    buildOthersPage();
    buildKeysPage();

    okButton = new QPushButton("OK", client());
    okButton->setObjectName("bsSkinXFormButton1");
    okButton->setGeometry(318, 302, 75, 25);
    okButton->setDefault(true);
    cancelButton = new QPushButton("Cancel", client());
    cancelButton->setObjectName("bsSkinXFormButton2");
    cancelButton->setGeometry(406, 302, 75, 25);
    cancelButton->setAutoDefault(false);
    connectGuarded(okButton, &QPushButton::clicked, this, &OptionsDialog::onOkClicked);
    connectGuarded(cancelButton, &QPushButton::clicked, this, &OptionsDialog::onCancelClicked);

    initialize();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::buildCapturePage() {
    capturePage = new QWidget;
    capturePage->setObjectName("bsSkinTabSheet1");
    pages->addTab(capturePage, "Capture");
    stopCaptureBox = checkBox(capturePage, "bsSkinCheckRadioBox4", "Stop Capture", 20, 16);
    captureFilterGroup = new QGroupBox("Capture Filter", capturePage);
    captureFilterGroup->setObjectName("bsSkinRadioGroup1");
    captureFilterGroup->setGeometry(20, 52, 437, 92);
    captureTextBox = checkBox(captureFilterGroup, "bsSkinCheckRadioBox5", "Text", 16, 26, 200);
    captureImageBox = checkBox(captureFilterGroup, "bsSkinCheckRadioBox6", "Image", 16, 56, 200);
}

void OptionsDialog::buildAutoHidePage() {
    autoHidePage = new QWidget;
    autoHidePage->setObjectName("bsSkinTabSheet4");
    pages->addTab(autoHidePage, "Auto-Hide");
    hideAtLeftBox =
        checkBox(autoHidePage, "bsSkinCheckRadioBox7", "Auto-Hide when reach left edge of screen", 20, 16);
    hideAtRightBox =
        checkBox(autoHidePage, "bsSkinCheckRadioBox8", "Auto-Hide when reach right edge of screen", 20, 46);
    hideAtTopBox =
        checkBox(autoHidePage, "bsSkinCheckRadioBox9", "Auto-Hide when reach top edge of screen", 20, 76);
    hideAtBottomBox = checkBox(autoHidePage, "bsSkinCheckRadioBox10",
                               "Auto-Hide when reach bottom edge of screen", 20, 106);
}

void OptionsDialog::buildSoundPage() {
    soundPage = new QWidget;
    soundPage->setObjectName("bsSkinTabSheet2");
    pages->addTab(soundPage, "Sound");
    soundBox = checkBox(soundPage, "bsSkinCheckRadioBox3", "Enable play sound when capturing", 20, 16);
}

void OptionsDialog::buildOthersPage() {
    othersPage = new QWidget;
    othersPage->setObjectName("bsSkinTabSheet3");
    pages->addTab(othersPage, "Others");
    transparentBox = checkBox(othersPage, "bsSkinCheckRadioBox2", "Enable transparent window", 20, 16);

    transparencyMinLabel = new QLabel("0", othersPage);
    transparencyMinLabel->setObjectName("Label1");
    transparencyMinLabel->setGeometry(40, 50, 24, 22);
    transparencyMinLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    transparencySlider = new QSlider(Qt::Horizontal, othersPage);
    transparencySlider->setObjectName("bsSkinSlider1");
    transparencySlider->setAccessibleName("Transparency");
    transparencySlider->setGeometry(70, 50, 320, 22);
    transparencySlider->setRange(0, 255);
    transparencySlider->setSingleStep(5);
    transparencySlider->setPageStep(5);
    transparencySlider->setValue(kSliderStart);
    transparencyMaxLabel = new QLabel("255", othersPage);
    transparencyMaxLabel->setObjectName("Label2");
    transparencyMaxLabel->setGeometry(396, 50, 30, 22);
    transparencyMaxLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    autostartBox = checkBox(othersPage, "bsSkinCheckRadioBox1", "Run Norvessa at login", 20, 90);

    // "Keep at most [N] clips" and "Delete clips older than [D] days".
    const auto bound = [this](const char* name, const char* caption, int y, int boxWidth, int lowest,
                              int highest, const char* unit, const char* accessible, QCheckBox*& box,
                              QSpinBox*& spin, QLabel*& label) {
        box = checkBox(othersPage, name, caption, 20, y, boxWidth);
        spin = new QSpinBox(othersPage);
        spin->setObjectName(QString(name).replace("Box", "Value"));
        spin->setAccessibleName(accessible);
        spin->setRange(lowest, highest);
        spin->setGeometry(20 + boxWidth + 4, y - 1, 110, 24);
        label = new QLabel(unit, othersPage);
        label->setObjectName(QString(name).replace("Box", "Unit"));
        label->setGeometry(20 + boxWidth + 120, y, 60, 22);
        label->setBuddy(spin);
        connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
        spin->setEnabled(false);
    };
    bound("keepAtMostBox", "Keep at most", 130, 190, kMaxClipsLowest, kMaxClipsHighest, "clips",
          "Most clips kept", keepAtMostBox, maxClipsBox, maxClipsLabel);
    bound("deleteOlderBox", "Delete clips older than", 166, 190, kMaxAgeDaysLowest, kMaxAgeDaysHighest,
          "days", "Days a clip is kept", deleteOlderBox, maxAgeDaysBox, maxAgeDaysLabel);

    // Only the user's own changes count. `clicked` is not sent for setChecked, so
    // loadControls() runs the preview itself.
    connectGuarded(transparentBox, &QCheckBox::clicked, this, &OptionsDialog::onTransparentClicked);
    // A change is finished at each step taken by keyboard, wheel or a click on the
    // track (the thumb is not held then), and when a held thumb is let go. While
    // it is held, the moves are not reported; setValue from the program sends
    // neither signal.
    connectGuarded(transparencySlider, &QSlider::actionTriggered, this, [this](int) {
        if (!transparencySlider->isSliderDown()) onTransparencyChanged();
    });
    connectGuarded(transparencySlider, &QSlider::sliderReleased, this, &OptionsDialog::onTransparencyChanged);
}

void OptionsDialog::buildKeysPage() {
    keysPage = new QWidget;
    keysPage->setObjectName("keysPage");
    pages->addTab(keysPage, "Keys");
    showHistoryLabel = new QLabel("Show the history from any program:", keysPage);
    showHistoryLabel->setObjectName("showHistoryLabel");
    showHistoryLabel->setGeometry(20, 16, 420, 22);
    showHistoryEdit = new QKeySequenceEdit(keysPage);
    showHistoryEdit->setObjectName("showHistoryEdit");
    showHistoryEdit->setAccessibleName("Show the history");
    showHistoryEdit->setClearButtonEnabled(true);
    showHistoryEdit->setGeometry(20, 42, 240, 24);
    showHistoryLabel->setBuddy(showHistoryEdit);
    // A desktop-wide shortcut is one key with its modifiers: a second chord
    // typed after it is dropped.
    connectGuarded(showHistoryEdit, &QKeySequenceEdit::editingFinished, this, [this] {
        const QKeySequence typed = showHistoryEdit->keySequence();
        if (typed.count() > 1) showHistoryEdit->setKeySequence(QKeySequence(typed[0]));
    });
    pasteAfterRetrieveBox = checkBox(keysPage, "pasteAfterRetrieveBox",
                                     "Paste after retrieving (Enter or double click in the list)", 20, 86);
    pasteKeysLabel = new QLabel("Paste with:", keysPage);
    pasteKeysLabel->setObjectName("pasteKeysLabel");
    pasteKeysLabel->setGeometry(40, 118, 80, 24);
    pasteKeysBox = new QComboBox(keysPage);
    pasteKeysBox->setObjectName("pasteKeysBox");
    pasteKeysBox->setAccessibleName("Paste with");
    pasteKeysBox->addItems({"Ctrl+V", "Shift+Insert (terminals)"});
    pasteKeysBox->setGeometry(124, 118, 200, 24);
    pasteKeysLabel->setBuddy(pasteKeysBox);
}

void OptionsDialog::initialize() {
    makeToolWindow(this, mainWindow_);
}

void OptionsDialog::setVisible(bool visible) {
    if (visible && !isVisible()) {
        const ScreenSize screen = session_.services().desktop->screenSize();
        move((screen.width - width()) / 2, (screen.height - height()) / 2);
    }
    SkinForm::setVisible(visible);
}

void OptionsDialog::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    if (event->spontaneous()) return;
    loadControls();
}

void OptionsDialog::loadControls() {
    const Settings& settings = session_.settings();
    hideAtLeftBox->setChecked(settings.AutoHideLeft);
    hideAtRightBox->setChecked(settings.AutoHideRight);
    hideAtTopBox->setChecked(settings.AutoHideTop);
    hideAtBottomBox->setChecked(settings.AutoHideBottom);
    soundBox->setChecked(settings.EnableSound);
    transparentBox->setChecked(settings.EnableTransparent);
    transparencySlider->setValue(std::clamp(settings.TransparentValue, 0, 255));
    // The preview shows what the loaded controls say, stored opacity included,
    // also when the box kept its state from the last opening.
    onTransparentClicked();
    autostartBox->setChecked(settings.RunAtWindowsStart);
    keepAtMostBox->setChecked(settings.KeepAtMost);
    maxClipsBox->setValue(settings.MaxClips);
    deleteOlderBox->setChecked(settings.DeleteOlder);
    maxAgeDaysBox->setValue(settings.MaxAgeDays);
    stopCaptureBox->setChecked(!settings.EnableCapture);
    captureTextBox->setChecked(settings.EnableText);
    captureImageBox->setChecked(settings.EnableImage);
    showHistoryEdit->setKeySequence(
        QKeySequence::fromString(QString::fromStdString(settings.ShowHistory), QKeySequence::PortableText));
    pasteAfterRetrieveBox->setChecked(settings.PasteAfterRetrieve);
    pasteKeysBox->setCurrentIndex(settings.PasteWithShiftInsert ? 1 : 0);
}

// The slider is read by its position: while a step is being reported the
// position is already where the user put it, the value only follows after.
void OptionsDialog::onTransparentClicked() {
    mainWindow_->applyOpacity(transparentBox->isChecked(), transparencySlider->sliderPosition());
}

void OptionsDialog::onTransparencyChanged() {
    if (transparentBox->isChecked()) mainWindow_->applyOpacity(true, transparencySlider->sliderPosition());
}

void OptionsDialog::copyControlsInto(Settings& settings) const {
    settings.EnableText = captureTextBox->isChecked();
    settings.EnableImage = captureImageBox->isChecked();
    settings.AutoHideLeft = hideAtLeftBox->isChecked();
    settings.AutoHideRight = hideAtRightBox->isChecked();
    settings.AutoHideTop = hideAtTopBox->isChecked();
    settings.AutoHideBottom = hideAtBottomBox->isChecked();
    settings.EnableSound = soundBox->isChecked();
    settings.EnableTransparent = transparentBox->isChecked();
    settings.RunAtWindowsStart = autostartBox->isChecked();
    settings.EnableCapture = !stopCaptureBox->isChecked();
    settings.TransparentValue = transparencySlider->value();
    settings.ShowHistory = showHistoryEdit->keySequence().toString(QKeySequence::PortableText).toStdString();
    settings.PasteAfterRetrieve = pasteAfterRetrieveBox->isChecked();
    settings.PasteWithShiftInsert = pasteKeysBox->currentIndex() == 1;
    // A number typed but not yet confirmed with Enter counts as well.
    maxClipsBox->interpretText();
    maxAgeDaysBox->interpretText();
    settings.KeepAtMost = keepAtMostBox->isChecked();
    settings.MaxClips = maxClipsBox->value();
    settings.DeleteOlder = deleteOlderBox->isChecked();
    settings.MaxAgeDays = maxAgeDaysBox->value();
}

void OptionsDialog::pullOffFromEdges() {
    Settings& settings = session_.settings();
    const ScreenSize screen = session_.services().desktop->screenSize();
    const PullOff pull =
        norvessa::pullOffEdges(settings, mainWindow_->x(), mainWindow_->y(), mainWindow_->width(),
                               mainWindow_->height(), screen.width, screen.height);
    settings.PositionX = pull.PositionX;
    settings.PositionY = pull.PositionY;
    if (!pull.moveHorizontally && !pull.moveVertically) return;
    const int left = pull.moveHorizontally ? pull.PositionX : mainWindow_->x();
    const int top = pull.moveVertically ? pull.PositionY : mainWindow_->y();
    mainWindow_->move(left, top);
}

void OptionsDialog::switchCapture(bool oldCapture) {
    const bool capture = session_.settings().EnableCapture;
    if (capture == oldCapture) return;
    // Switching on captures what is on the clipboard at once; an error of that
    // capture is shown by the capture itself, and the status text and the tray
    // items follow the switch in any case.
    session_.setCapturing(capture);
}

void OptionsDialog::onOkClicked() {
    const Services& services = session_.services();
    Settings& settings = session_.settings();
    const bool oldCapture = settings.EnableCapture;
    const std::string configDir = services.paths->folders().configDir;
    copyControlsInto(settings);

    // Settings already holds the new values, so a refused write must not leave the
    // running program behind them: capture, the window and the logon
    // entry still follow, and only then is the error raised, with the dialog left
    // open for another try.
    const std::string oldShortcut = mainWindow_->summoner().heldShortcut();
    std::exception_ptr writeFailure;
    try {
        saveOptions(configDir, settings);
        saveKeyOptions(configDir, settings);
        saveHistoryLimits(configDir, settings);
    } catch (const AppError&) {
        writeFailure = std::current_exception();
    }
    if (settings.ShowHistory != oldShortcut) mainWindow_->summoner().grabShortcut();
    pullOffFromEdges();
    switchCapture(oldCapture);
    // A portable folder is the program's home: it starts there at logon too.
    const ProgramFolders& folders = services.paths->folders();
    std::string startIn;
    if (folders.portable) {
        startIn = folders.programDir;
        if (startIn.size() > 1 && startIn.back() == '/') startIn.pop_back();
    }
    applyRunValue(*services.autostart, settings.RunAtWindowsStart, services.paths->executablePath(), startIn);
    // Bounds just ticked or lowered take effect at once; a history the disk
    // refuses to change now is shown, and the bounds are tried again later.
    try {
        session_.historyLimitsChanged();
    } catch (const std::exception&) {
        if (!writeFailure) writeFailure = std::current_exception();
    }
    if (writeFailure) std::rethrow_exception(writeFailure);
    close();
}

void OptionsDialog::onCancelClicked() {
    // Only switching transparency on is undone; any other preview stays until the
    // main window is next shown and applies Settings again.
    if (transparentBox->isChecked() != session_.settings().EnableTransparent && transparentBox->isChecked())
        mainWindow_->applyOpacity(false, 0);
    close();
}

}  // namespace norvessa
