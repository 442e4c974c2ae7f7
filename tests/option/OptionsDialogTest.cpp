// The Options dialog over a real program folder (a clip database and option.ini)
// and the fake platform, driven by widget events.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "support/Parts.h"
#include "tools/Schema.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppWindows.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "capture/ClipboardWatch.h"
#include "fake/FakePlatform.h"
#include "session/Session.h"
#include "settings/Settings.h"
#include "store/DateTimeText.h"

namespace norvessa {
namespace {

using namespace norvessa::testing;

constexpr const char* kSchema = kClipsDataSchema;

NorvessaApplication& app() {
    return *static_cast<NorvessaApplication*>(QCoreApplication::instance());
}

// The dialog's controls, found by their object names as accessibility tools and
// the whole-program tests find them.
struct OptionsControls {
    explicit OptionsControls(QWidget& window) : dialog(&window) {}
    QWidget* dialog;
    QTabWidget* pages = part<QTabWidget>(dialog, "bsSkinPageControl1");
    QWidget* autoHidePage = part<QWidget>(dialog, "bsSkinTabSheet4");
    QWidget* othersPage = part<QWidget>(dialog, "bsSkinTabSheet3");
    QWidget* keysPage = part<QWidget>(dialog, "keysPage");
    QCheckBox* stopCaptureBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox4");
    QGroupBox* captureFilterGroup = part<QGroupBox>(dialog, "bsSkinRadioGroup1");
    QCheckBox* captureTextBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox5");
    QCheckBox* captureImageBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox6");
    QCheckBox* hideAtLeftBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox7");
    QCheckBox* hideAtRightBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox8");
    QCheckBox* hideAtTopBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox9");
    QCheckBox* hideAtBottomBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox10");
    QCheckBox* soundBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox3");
    QCheckBox* transparentBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox2");
    QSlider* transparencySlider = part<QSlider>(dialog, "bsSkinSlider1");
    QLabel* transparencyMinLabel = part<QLabel>(dialog, "Label1");
    QLabel* transparencyMaxLabel = part<QLabel>(dialog, "Label2");
    QCheckBox* autostartBox = part<QCheckBox>(dialog, "bsSkinCheckRadioBox1");
    QCheckBox* keepAtMostBox = part<QCheckBox>(dialog, "keepAtMostBox");
    QSpinBox* maxClipsBox = part<QSpinBox>(dialog, "keepAtMostValue");
    QCheckBox* deleteOlderBox = part<QCheckBox>(dialog, "deleteOlderBox");
    QSpinBox* maxAgeDaysBox = part<QSpinBox>(dialog, "deleteOlderValue");
    QKeySequenceEdit* showHistoryEdit = part<QKeySequenceEdit>(dialog, "showHistoryEdit");
    QCheckBox* pasteAfterRetrieveBox = part<QCheckBox>(dialog, "pasteAfterRetrieveBox");
    QComboBox* pasteKeysBox = part<QComboBox>(dialog, "pasteKeysBox");
    QPushButton* okButton = part<QPushButton>(dialog, "bsSkinXFormButton1");
    QPushButton* cancelButton = part<QPushButton>(dialog, "bsSkinXFormButton2");
};

class Options : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        appDir = dir.path().toStdString() + "/";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((appDir + "ClipsData.db").c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
        fake.paths.path = appDir + "norvessa";
        app().setErrorBox(&fake.errors);
    }
    void TearDown() override {
        mainWindow.reset();  // its dialogs are its children
        session.reset();
        app().setErrorBox(nullptr);
    }

    // The main window as the program starts it (option.ini as given, if any),
    // then the options dialog. The docking tick is cut off, so the main window
    // stays wherever a test puts it.
    void start(const std::string& ini = {}) {
        if (!ini.empty()) writeIni(ini);
        session = std::make_unique<Session>(fake.services());
        mainWindow = std::make_unique<MainWindow>(*session, windows);
        windows.mainWindow = mainWindow.get();
        mainWindow->show();
        dockTimer(*mainWindow)->blockSignals(true);
        options = new OptionsDialog(mainWindow.get(), *session);
        ui.emplace(*options);
    }

    void writeIni(const std::string& text) {
        QFile f(QString::fromStdString(iniPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    std::string iniPath() const { return appDir + "option.ini"; }
    std::string ini() const {
        QFile f(QString::fromStdString(iniPath()));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
    bool iniHas(const std::string& line) const { return ini().find(line + "\n") != std::string::npos; }

    void open() {
        options->show();
        ASSERT_TRUE(options->isVisible());
    }
    // The user clicks a box on its own page.
    void click(QCheckBox* box) {
        for (QWidget* w = box->parentWidget(); w; w = w->parentWidget())
            if (ui->pages->indexOf(w) >= 0) ui->pages->setCurrentWidget(w);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    void ok() { QTest::mouseClick(ui->okButton, Qt::LeftButton); }
    void cancel() { QTest::mouseClick(ui->cancelButton, Qt::LeftButton); }

    std::string panel2() const { return captureStatePanel(*mainWindow)->text().toStdString(); }
    bool capturing() const { return mainWindow->session().watch().capturing(); }
    static double opacityOf(int value) { return value / 255.0; }

    QTemporaryDir dir;
    std::string appDir;
    FakePlatform fake;
    AppWindows windows;
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> mainWindow;
    OptionsDialog* options = nullptr;
    std::optional<OptionsControls> ui;
};

TEST_F(Options, LayoutCaptionsAndTabOrder) {
    start();
    EXPECT_EQ(options->caption(), "Option");
    EXPECT_EQ(options->clientSize(), QSize(496, 345));
    EXPECT_EQ(ui->pages->size(), QSize(481, 273));
    const QStringList tabs = {"Capture", "Auto-Hide", "Sound", "Others", "Keys"};
    ASSERT_EQ(ui->pages->count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ui->pages->tabText(i), tabs[i]);
    EXPECT_EQ(ui->pages->widget(1), ui->autoHidePage);
    EXPECT_EQ(ui->hideAtTopBox->text(), "Auto-Hide when reach top edge of screen");
    EXPECT_EQ(ui->transparencySlider->minimum(), 0);
    EXPECT_EQ(ui->transparencySlider->maximum(), 255);
    EXPECT_EQ(ui->transparencySlider->value(), 219);
    EXPECT_EQ(ui->transparencyMinLabel->text(), "0");
    EXPECT_EQ(ui->transparencyMaxLabel->text(), "255");
    // Text and Image sit inside the "Capture Filter" frame.
    EXPECT_EQ(ui->captureTextBox->parentWidget(), static_cast<QWidget*>(ui->captureFilterGroup));
    EXPECT_EQ(ui->captureImageBox->parentWidget(), static_cast<QWidget*>(ui->captureFilterGroup));
    // Centred on the screen.
    fake.desktop.setScreen(1000, 700);
    open();
    EXPECT_EQ(options->pos(), QPoint((1000 - options->width()) / 2, (700 - options->height()) / 2));
}

struct OpeningCase {
    const char* ini;
    bool left, right, top, bottom, sound, transparent, run, capture, text, image;
    int slider;
};

class Opening : public Options, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(Opening, ShowsEverySettingAndDropsAnAbandonedEdit) {
    const OpeningCase& c = GetParam();
    start(c.ini);
    // Twice: the second opening starts from Settings again after an edit that
    // was abandoned by Cancel.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        open();
        EXPECT_EQ(ui->hideAtLeftBox->isChecked(), c.left);
        EXPECT_EQ(ui->hideAtRightBox->isChecked(), c.right);
        EXPECT_EQ(ui->hideAtTopBox->isChecked(), c.top);
        EXPECT_EQ(ui->hideAtBottomBox->isChecked(), c.bottom);
        EXPECT_EQ(ui->soundBox->isChecked(), c.sound);
        EXPECT_EQ(ui->transparentBox->isChecked(), c.transparent);
        EXPECT_EQ(ui->autostartBox->isChecked(), c.run);
        EXPECT_EQ(ui->stopCaptureBox->isChecked(), !c.capture);
        EXPECT_EQ(ui->captureTextBox->isChecked(), c.text);
        EXPECT_EQ(ui->captureImageBox->isChecked(), c.image);
        EXPECT_EQ(ui->transparencySlider->value(), c.slider);
        for (QCheckBox* box : options->findChildren<QCheckBox*>()) click(box);
        ui->transparencySlider->setValue(30);
        cancel();
        EXPECT_FALSE(options->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Opening,
    ::testing::Values(
        OpeningCase{"", true, true, true, false, false, false, true, true, true, true, 255},
        OpeningCase{"[Auto-Hide]\nAuto-Hide Left=0\nAuto-Hide Right=0\nAuto-Hide Top=0\nAuto-Hide Bottom=1\n"
                    "[Sound]\nEnableSound=1\n[Capture]\nEnableText=0\nEnableImage=0\nEnableCapture=0\n"
                    "[Others]\nRunAtWindowsStart=0\nEnableTransparent=1\nTransparentValue=120\n",
                    false, false, false, true, true, true, false, false, false, false, 120},
        // Text and Image apart, so swapped bindings show.
        OpeningCase{"[Capture]\nEnableText=1\nEnableImage=0\n[Auto-Hide]\nAuto-Hide Left=0\n", false, true,
                    true, false, false, false, true, true, true, false, 255}));

TEST_F(Options, StopCaptureStopsTheWatchAndCaptureStartsItAgain) {
    start();
    ASSERT_TRUE(capturing());
    QSignalSpy switches(&mainWindow->session().watch(), &ClipboardWatch::stateChanged);

    open();
    click(ui->stopCaptureBox);
    ok();
    EXPECT_FALSE(options->isVisible());
    EXPECT_FALSE(mainWindow->session().settings().EnableCapture);
    EXPECT_FALSE(capturing());
    EXPECT_EQ(panel2(), "Capture Stopped");
    EXPECT_TRUE(captureAction(*mainWindow)->isVisible());
    EXPECT_FALSE(stopCaptureAction(*mainWindow)->isVisible());
    EXPECT_TRUE(iniHas("EnableCapture=0"));
    fake.clipboard.otherAppWritesText("while stopped");
    QCoreApplication::processEvents();
    EXPECT_EQ(mainWindow->session().clips().count(), 0);

    // OK again without a change: the switch is not thrown again.
    open();
    ok();
    EXPECT_EQ(switches.count(), 1);
    EXPECT_FALSE(capturing());

    // Capture on again: the content on the clipboard at that moment is captured.
    open();
    click(ui->stopCaptureBox);
    ok();
    EXPECT_TRUE(capturing());
    EXPECT_EQ(panel2(), "Capturing");
    EXPECT_FALSE(captureAction(*mainWindow)->isVisible());
    EXPECT_TRUE(stopCaptureAction(*mainWindow)->isVisible());
    EXPECT_TRUE(iniHas("EnableCapture=1"));
    EXPECT_EQ(mainWindow->session().history().duplicateReference(), "while stopped");
    EXPECT_EQ(mainWindow->session().clips().count(), 1);

    open();
    ok();
    EXPECT_EQ(switches.count(), 2);
    EXPECT_TRUE(capturing());
}

TEST_F(Options, OkWritesTheElevenKeysFromTheControls) {
    start();
    open();
    click(ui->hideAtLeftBox);    // left off
    click(ui->hideAtBottomBox);  // bottom on
    click(ui->soundBox);         // sound on
    click(ui->captureImageBox);  // image off
    click(ui->transparentBox);   // transparency on
    ui->transparencySlider->setValue(100);
    ok();
    const std::string text = ini();
    for (const char* line : {"Auto-Hide Left=0", "Auto-Hide Right=1", "Auto-Hide Top=1", "Auto-Hide Bottom=1",
                             "EnableSound=1", "EnableTransparent=1", "TransparentValue=100",
                             "RunAtWindowsStart=1", "EnableCapture=1", "EnableText=1", "EnableImage=0"})
        EXPECT_TRUE(iniHas(line)) << line << "\n" << text;
    const Settings& s = mainWindow->session().settings();
    EXPECT_FALSE(s.AutoHideLeft);
    EXPECT_TRUE(s.AutoHideBottom);
    EXPECT_TRUE(s.EnableSound);
    EXPECT_FALSE(s.EnableImage);
    EXPECT_TRUE(s.EnableTransparent);
    EXPECT_EQ(s.TransparentValue, 100);

    // The next opening shows what was stored, and the main window keeps that
    // opacity after being hidden to the tray and shown again.
    open();
    EXPECT_EQ(ui->transparencySlider->value(), 100);
    cancel();
    mainWindow->hide();
    mainWindow->show();
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(100));
}

// The Keys page: the shortcut typed there is held at once and written to
// "HotKey"; an empty one holds nothing; the paste choices are stored beside it.
TEST_F(Options, TheKeysPageChangesTheShortcutAndThePasteChoices) {
    start("[HotKey]\nShowHistory=Ctrl+Alt+H\n");
    EXPECT_EQ(fake.shortcut.heldSequence(), "Ctrl+Alt+H");
    open();
    EXPECT_EQ(ui->showHistoryEdit->keySequence(), QKeySequence("Ctrl+Alt+H"));
    EXPECT_FALSE(ui->pasteAfterRetrieveBox->isChecked());
    EXPECT_EQ(ui->pasteKeysBox->currentIndex(), 0);

    ui->pages->setCurrentWidget(ui->keysPage);
    ui->showHistoryEdit->setFocus();
    QTest::keyClick(ui->showHistoryEdit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    click(ui->pasteAfterRetrieveBox);
    ui->pasteKeysBox->setCurrentIndex(1);
    ok();
    EXPECT_EQ(fake.shortcut.heldSequence(), "Ctrl+Shift+V");
    for (const char* line :
         {"[HotKey]", "ShowHistory=Ctrl+Shift+V", "PasteAfterRetrieve=1", "PasteKeys=Shift+Insert"})
        EXPECT_TRUE(iniHas(line)) << line << "\n" << ini();
    EXPECT_TRUE(mainWindow->session().settings().PasteAfterRetrieve);
    EXPECT_TRUE(mainWindow->session().settings().PasteWithShiftInsert);

    open();
    ui->showHistoryEdit->clear();
    ok();
    EXPECT_EQ(fake.shortcut.heldSequence(), "");
    EXPECT_TRUE(iniHas("ShowHistory=")) << ini();
}

struct StoredValueCase {
    const char* value;
    int shown;
};

class StoredTransparency : public Options, public ::testing::WithParamInterface<StoredValueCase> {};

TEST_P(StoredTransparency, IsShownAndStoredWithinTheSliderRange) {
    const StoredValueCase& c = GetParam();
    start(std::string("[Others]\nEnableTransparent=1\nTransparentValue=") + c.value + "\n");
    open();
    EXPECT_EQ(ui->transparencySlider->value(), c.shown);
    ok();
    EXPECT_TRUE(iniHas("TransparentValue=" + std::to_string(c.shown))) << ini();
    EXPECT_EQ(mainWindow->session().settings().TransparentValue, c.shown);
}

INSTANTIATE_TEST_SUITE_P(FromTheFile, StoredTransparency,
                         ::testing::Values(StoredValueCase{"300", 255}, StoredValueCase{"-7", 0},
                                           StoredValueCase{"0x40", 64}));

TEST_F(Options, TransparencyPreview) {
    start("[Others]\nEnableTransparent=0\nTransparentValue=100\n");
    ASSERT_DOUBLE_EQ(mainWindow->windowOpacity(), 1.0);
    open();

    // Ticking the box shows the slider's value at once; Cancel undoes it.
    click(ui->transparentBox);
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(100));
    // Each finished change of the slider is shown: a keyboard step, a click on
    // the track (a page step towards the click) and a drag of the thumb.
    QTest::keyClick(ui->transparencySlider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(105));
    QTest::mouseClick(ui->transparencySlider, Qt::LeftButton, {},
                      QPoint(ui->transparencySlider->width() - 3, 11));
    EXPECT_GT(ui->transparencySlider->value(), 105);
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(ui->transparencySlider->value()));
    // A value set by the program is not a change of the user's.
    const double before = mainWindow->windowOpacity();
    ui->transparencySlider->setValue(40);
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), before);
    cancel();
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), 1.0);
    EXPECT_FALSE(mainWindow->session().settings().EnableTransparent);
    EXPECT_EQ(mainWindow->session().settings().TransparentValue, 100);
}

TEST_F(Options, SliderDragIsShownWhenTheThumbIsLetGo) {
    start("[Others]\nEnableTransparent=1\nTransparentValue=0\n");
    open();
    ui->pages->setCurrentWidget(ui->othersPage);
    QSlider* slider = ui->transparencySlider;
    ASSERT_DOUBLE_EQ(mainWindow->windowOpacity(), 0.0);
    // The thumb sits at the left end at value 0.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(6, slider->height() / 2));
    ASSERT_TRUE(slider->isSliderDown());
    QTest::mouseMove(slider, QPoint(slider->width() / 2, slider->height() / 2));
    EXPECT_GT(slider->sliderPosition(), 0);
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), 0.0);  // not yet: the thumb is still held
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(slider->value()));
}

TEST_F(Options, OpeningPreviewsTheStoredOpacityAndCancelKeepsOtherPreviews) {
    start("[Others]\nEnableTransparent=1\nTransparentValue=100\n");
    ASSERT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(100));
    open();
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(100));
    // A slider move shows, and Cancel leaves it until the main window is next shown.
    QTest::keyClick(ui->transparencySlider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(95));
    cancel();
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(95));
    // Opening again starts from the stored value, not where the slider was left.
    open();
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(100));
    // Switching transparency off is not undone by Cancel either.
    click(ui->transparentBox);
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), 1.0);
    cancel();
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), 1.0);
    mainWindow->hide();
    mainWindow->show();
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(100));
}

TEST_F(Options, ClosingWithoutAButtonWritesNothingAndKeepsThePreview) {
    start("[Others]\nTransparentValue=100\n");
    const std::string before = ini();
    open();
    click(ui->transparentBox);
    click(ui->stopCaptureBox);
    QTest::keyClick(options, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(options->isVisible());
    EXPECT_EQ(ini(), before);
    EXPECT_TRUE(mainWindow->session().settings().EnableCapture);
    EXPECT_FALSE(mainWindow->session().settings().EnableTransparent);
    EXPECT_TRUE(capturing());
    EXPECT_DOUBLE_EQ(mainWindow->windowOpacity(), opacityOf(100));
}

struct PullOffCase {
    const char* name;
    const char* autoHide;  // lines of option.ini's section "Auto-Hide"
    int screenHeight;
    QPoint at, expected;
    bool pullX, pullY;  // the remembered position follows on these axes only
};

class PullOffOnOk : public Options, public ::testing::WithParamInterface<PullOffCase> {};

// The main window is 229 x 653 outside; the screen 1366 wide.
TEST_P(PullOffOnOk, MovesTheWindowOffEdgesWhoseAutoHideIsOff) {
    const PullOffCase& c = GetParam();
    fake.desktop.setScreen(1366, c.screenHeight);
    start(std::string("[Auto-Hide]\n") + c.autoHide);
    ASSERT_EQ(mainWindow->size(), QSize(229, 653));
    mainWindow->move(c.at);
    mainWindow->session().settings().PositionX = 77;
    mainWindow->session().settings().PositionY = 88;
    open();
    ok();
    EXPECT_EQ(mainWindow->pos(), c.expected);
    EXPECT_EQ(mainWindow->session().settings().PositionX, c.pullX ? c.expected.x() : 77);
    EXPECT_EQ(mainWindow->session().settings().PositionY, c.pullY ? c.expected.y() : 88);
}

constexpr const char* kTopOff = "Auto-Hide Top=0\n";

INSTANTIATE_TEST_SUITE_P(
    Edges, PullOffOnOk,
    ::testing::Values(
        PullOffCase{"SlidAwayAtTheTop", kTopOff, 768, {400, 3 - 653}, {400, 2}, false, true},
        PullOffCase{"TopOnStaysHidden",
                    "Auto-Hide Top=1\nAuto-Hide Bottom=1\n",
                    768,
                    {400, 3 - 653},
                    {400, 3 - 653},
                    false,
                    false},
        PullOffCase{"BelowTheBottomLine", "", 768, {400, 112}, {400, 768 - 653 - 4}, false, true},
        PullOffCase{"OnTheBottomLine", "", 768, {400, 111}, {400, 111}, false, false},
        PullOffCase{"LeftOff", "Auto-Hide Left=0\n", 768, {-226, 50}, {2, 50}, true, false},
        PullOffCase{"LeftAtTwoStays", "Auto-Hide Left=0\n", 768, {2, 50}, {2, 50}, false, false},
        PullOffCase{"RightOff", "Auto-Hide Right=0\n", 768, {1363, 50}, {1366 - 229 - 2, 50}, true, false},
        PullOffCase{"BothAxes", "Auto-Hide Top=0\nAuto-Hide Left=0\n", 768, {-100, -40}, {2, 2}, true, true},
        PullOffCase{
            "TallerThanTheScreenBottomWins", kTopOff, 600, {400, -5}, {400, 600 - 653 - 4}, false, true}),
    [](const ::testing::TestParamInfo<PullOffCase>& info) { return std::string(info.param.name); });

TEST_F(Options, SwitchingTopAutoHideOffBringsASlidAwayWindowBack) {
    start();
    mainWindow->move(300, 3 - mainWindow->height());
    open();
    click(ui->hideAtTopBox);
    ok();
    EXPECT_EQ(mainWindow->pos(), QPoint(300, 2));
    EXPECT_TRUE(iniHas("Auto-Hide Top=0"));
}

TEST_F(Options, RunAtStartupKeepsTheLogonEntryInStep) {
    start();
    fake.autostart.entry = "/old/place/norvessa";
    open();
    click(ui->autostartBox);  // unticked
    ok();
    EXPECT_FALSE(fake.autostart.entry.has_value());
    EXPECT_TRUE(iniHas("RunAtWindowsStart=0"));

    // The executable was renamed: confirming with the tick writes the new path.
    fake.paths.path = appDir + "norvessa-4";
    open();
    click(ui->autostartBox);
    ok();
    EXPECT_EQ(fake.autostart.entry, appDir + "norvessa-4");

    // A place that cannot be reached is passed over: OK still completes.
    fake.autostart.fail = true;
    open();
    click(ui->autostartBox);
    ok();
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(fake.errors.shown.empty());
}

TEST_F(Options, RefusedWriteIsShownAndTheRunningProgramStillFollowsSettings) {
    start();
    ASSERT_TRUE(capturing());
    // option.ini turned into a directory: every write of it is refused, also for root.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(iniPath())));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(iniPath())));
    mainWindow->move(300, 500);
    fake.autostart.entry.reset();

    open();
    click(ui->stopCaptureBox);  // stop capture
    ok();
    ASSERT_EQ(fake.errors.shown,
              std::vector<std::string>{"Unable to write to " + iniPath() + " (not a regular file)"});
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(mainWindow->session().settings().EnableCapture);
    EXPECT_FALSE(capturing());
    EXPECT_EQ(panel2(), "Capture Stopped");
    EXPECT_TRUE(captureAction(*mainWindow)->isVisible());
    EXPECT_EQ(mainWindow->pos(), QPoint(300, 768 - 653 - 4));
    EXPECT_EQ(fake.autostart.entry, fake.paths.path);

    // A second OK, once the file can be written, stores it and closes; capture
    // is already where Settings says and is not switched again.
    QSignalSpy switches(&mainWindow->session().watch(), &ClipboardWatch::stateChanged);
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(iniPath())));
    ok();
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(iniHas("EnableCapture=0"));
    EXPECT_EQ(switches.count(), 0);
    EXPECT_EQ(fake.errors.shown.size(), 1u);
}

TEST_F(Options, FailedCaptureOnJoiningStillCompletesTheSwitch) {
    start("[Capture]\nEnableCapture=0\n");
    fake.clipboard.otherAppWritesText("unreadable");
    QCoreApplication::processEvents();
    fake.clipboard.setFailure(FakeClipboard::Failure::AllReads);
    fake.autostart.entry.reset();
    open();
    click(ui->stopCaptureBox);  // capture on
    ok();
    EXPECT_EQ(fake.errors.shown, std::vector<std::string>{"Cannot open clipboard"});
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(mainWindow->session().settings().EnableCapture);
    EXPECT_EQ(panel2(), "Capturing");
    EXPECT_TRUE(stopCaptureAction(*mainWindow)->isVisible());
    EXPECT_FALSE(captureAction(*mainWindow)->isVisible());
    EXPECT_EQ(fake.autostart.entry, fake.paths.path);
    EXPECT_TRUE(iniHas("EnableCapture=1"));
    EXPECT_FALSE(options->isVisible());
}

// The bounds on the history from the Others page: ticked, they take effect at
// OK, after each capture, and as the days go by; the oldest clips go, IDs go on.
TEST_F(Options, HistoryBoundsDeleteTheOldestClipsAtOkAfterCapturesAndAsDaysPass) {
    const QDateTime now = fake.clock.current;
    const auto stamp = [&](int daysAgo) { return dateTimeText(now.addDays(-daysAgo)); };
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((appDir + "ClipsData.db").c_str(), &db), SQLITE_OK);
        // Clip 3 was captured while the clock was wrong.
        const int days[] = {40, 1, 40, 1, 0};
        for (int id = 1; id <= 5; ++id) {
            const std::string sql =
                "insert into ClipsData (ID, Title, TimeStamp, DataFormat, Size, Content) "
                "values (" +
                std::to_string(id) + ", 'clip " + std::to_string(id) + "', '" + stamp(days[id - 1]) +
                "', 1, 6, 'clip " + std::to_string(id) + "');";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
    }
    start();
    Session& s = mainWindow->session();
    const auto listed = [&] {
        std::vector<std::int64_t> ids;
        for (const ClipListEntry& e : s.clips().entries()) ids.push_back(e.id);
        return ids;
    };
    // A copy is read and stored in turns of the event loop, not in one.
    const auto settle = [&] {
        QTest::qWait(15);
        (void)QTest::qWaitFor([&] { return !s.watch().captureWaiting(); }, 2000);
    };
    auto* ageCheck = s.findChild<QTimer*>("historyAgeCheck");
    ASSERT_NE(ageCheck, nullptr);
    EXPECT_FALSE(ageCheck->isActive());  // off by default: nothing wakes for it

    open();
    EXPECT_FALSE(ui->keepAtMostBox->isChecked());
    EXPECT_FALSE(ui->maxClipsBox->isEnabled());
    EXPECT_EQ(ui->maxClipsBox->value(), 10000);
    EXPECT_EQ(ui->maxAgeDaysBox->value(), 30);
    click(ui->deleteOlderBox);
    EXPECT_TRUE(ui->maxAgeDaysBox->isEnabled());
    ok();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{2, 4, 5}));
    EXPECT_EQ(clipCountPanel(*mainWindow)->text(), "Clips: 3");
    EXPECT_TRUE(iniHas("DeleteOlder=1"));
    EXPECT_TRUE(iniHas("MaxAgeDays=30"));
    EXPECT_TRUE(iniHas("KeepAtMost=0"));
    // Awake once an hour at most, and only for this bound.
    EXPECT_TRUE(ageCheck->isActive());
    EXPECT_LE(ageCheck->interval(), 3601 * 1000);
    EXPECT_GE(ageCheck->interval(), 1000);

    open();
    click(ui->keepAtMostBox);
    ui->maxClipsBox->setValue(2);
    ok();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{4, 5}));
    EXPECT_TRUE(iniHas("KeepAtMost=1"));
    EXPECT_TRUE(iniHas("MaxClips=2"));

    fake.clipboard.otherAppWritesText("new text");
    settle();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(clipCountPanel(*mainWindow)->text(), "Clips: 2");

    // Forty days on, the next check finds every clip too old; IDs go on after 6.
    fake.clock.current = now.addDays(40);
    emit ageCheck->timeout({});
    EXPECT_EQ(listed(), std::vector<std::int64_t>{});
    EXPECT_EQ(clipCountPanel(*mainWindow)->text(), "Clips: 0");
    EXPECT_TRUE(ageCheck->isActive());
    fake.clipboard.otherAppWritesText("later text");
    settle();
    EXPECT_EQ(listed(), std::vector<std::int64_t>{7});
    EXPECT_TRUE(fake.errors.shown.empty());

    // Both off again: nothing more is deleted, and nothing wakes.
    open();
    click(ui->keepAtMostBox);
    click(ui->deleteOlderBox);
    ok();
    EXPECT_FALSE(ageCheck->isActive());
    for (const char* text : {"a", "b", "c"}) {
        fake.clipboard.otherAppWritesText(text);
        settle();
    }
    EXPECT_EQ(s.clips().count(), 4);
}

}  // namespace
}  // namespace norvessa
