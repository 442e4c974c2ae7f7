// The Options dialog over a real program folder (a clip database and option.ini)
// and the fake platform, driven by widget events.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "tools/Schema.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Forms.h"
#include "app/main.h"
#include "app/option.h"
#include "fake/FakePlatform.h"
#include "platform/skin/Skin.h"

namespace norvessa {
namespace {

constexpr const char* kSchema = kClipsDataSchema;

NorvessaApplication& app() {
    return *static_cast<NorvessaApplication*>(QCoreApplication::instance());
}

// A viewer that was in the chain before the main window joined: it records what
// the chain sends it.
struct EarlierViewer {
    struct Message {
        unsigned msg;
        std::intptr_t wParam, lParam;
    };
    explicit EarlierViewer(ViewerChain& chain) : chain(chain) {
        handle = chain.createWindow([this](unsigned msg, std::intptr_t w, std::intptr_t l) -> std::intptr_t {
            received.push_back({msg, w, l});
            return 0;
        });
        chain.SetClipboardViewer(handle);
        received.clear();
    }
    ~EarlierViewer() { chain.destroyWindow(handle); }
    ViewerChain& chain;
    WindowHandle handle = 0;
    std::vector<Message> received;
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
        form1.reset();  // its dialogs are its children
        app().setErrorBox(nullptr);
    }

    // The main window as the program starts it (option.ini as given, if any),
    // then the options dialog. The docking timer is stopped, so the main window
    // stays wherever a test puts it.
    void start(const std::string& ini = {}) {
        if (!ini.empty()) writeIni(ini);
        form1 = std::make_unique<TForm1>(fake.services(), forms);
        forms.Form1 = form1.get();
        form1->show();
        form1->Timer1->stop();
        form4 = new TForm4(form1.get());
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
        form4->show();
        ASSERT_TRUE(form4->isVisible());
    }
    // The user clicks a box on its own page.
    void click(QCheckBox* box) {
        for (QWidget* w = box->parentWidget(); w; w = w->parentWidget())
            if (form4->bsSkinPageControl1->indexOf(w) >= 0) form4->bsSkinPageControl1->setCurrentWidget(w);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    void ok() { QTest::mouseClick(form4->bsSkinXFormButton1, Qt::LeftButton); }
    void cancel() { QTest::mouseClick(form4->bsSkinXFormButton2, Qt::LeftButton); }

    std::string panel2() const { return form1->bsSkinStatusPanel2->text().toStdString(); }
    bool inChain() const { return fake.chain.firstViewer() == form1->handle(); }
    static double opacityOf(int value) { return value / 255.0; }

    QTemporaryDir dir;
    std::string appDir;
    FakePlatform fake;
    Forms forms;
    std::unique_ptr<TForm1> form1;
    TForm4* form4 = nullptr;
};

TEST_F(Options, LayoutCaptionsAndTabOrder) {
    start();
    EXPECT_EQ(form4->caption(), "Option");
    EXPECT_EQ(form4->clientSize(), QSize(496, 345));
    EXPECT_EQ(form4->bsSkinPageControl1->size(), QSize(481, 273));
    const QStringList tabs = {"Capture", "Auto-Hide", "Sound", "Others"};
    ASSERT_EQ(form4->bsSkinPageControl1->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form4->bsSkinPageControl1->tabText(i), tabs[i]);
    EXPECT_EQ(form4->bsSkinPageControl1->widget(1), form4->bsSkinTabSheet4);
    EXPECT_EQ(form4->bsSkinCheckRadioBox9->text(), "Auto-Hide when reach top edge of screen");
    EXPECT_EQ(form4->bsSkinSlider1->minimum(), 0);
    EXPECT_EQ(form4->bsSkinSlider1->maximum(), 255);
    EXPECT_EQ(form4->bsSkinSlider1->value(), 219);
    EXPECT_EQ(form4->Label1->text(), "0");
    EXPECT_EQ(form4->Label2->text(), "255");
    // Text and Image sit inside the "Capture Filter" frame.
    EXPECT_EQ(form4->bsSkinCheckRadioBox5->parentWidget(), static_cast<QWidget*>(form4->bsSkinRadioGroup1));
    EXPECT_EQ(form4->bsSkinCheckRadioBox6->parentWidget(), static_cast<QWidget*>(form4->bsSkinRadioGroup1));
    // Centred on the screen.
    fake.desktop.setScreen(1000, 700);
    open();
    EXPECT_EQ(form4->pos(), QPoint((1000 - form4->width()) / 2, (700 - form4->height()) / 2));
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
        EXPECT_EQ(form4->bsSkinCheckRadioBox7->isChecked(), c.left);
        EXPECT_EQ(form4->bsSkinCheckRadioBox8->isChecked(), c.right);
        EXPECT_EQ(form4->bsSkinCheckRadioBox9->isChecked(), c.top);
        EXPECT_EQ(form4->bsSkinCheckRadioBox10->isChecked(), c.bottom);
        EXPECT_EQ(form4->bsSkinCheckRadioBox3->isChecked(), c.sound);
        EXPECT_EQ(form4->bsSkinCheckRadioBox2->isChecked(), c.transparent);
        EXPECT_EQ(form4->bsSkinCheckRadioBox1->isChecked(), c.run);
        EXPECT_EQ(form4->bsSkinCheckRadioBox4->isChecked(), !c.capture);
        EXPECT_EQ(form4->bsSkinCheckRadioBox5->isChecked(), c.text);
        EXPECT_EQ(form4->bsSkinCheckRadioBox6->isChecked(), c.image);
        EXPECT_EQ(form4->bsSkinSlider1->value(), c.slider);
        for (QCheckBox* box : form4->findChildren<QCheckBox*>()) click(box);
        form4->bsSkinSlider1->setValue(30);
        cancel();
        EXPECT_FALSE(form4->isVisible());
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

TEST_F(Options, StopCaptureLeavesTheChainInTheOptionsWindowsNameAndCaptureJoinsAgain) {
    EarlierViewer earlier(fake.chain);
    start();
    ASSERT_TRUE(inChain());
    ASSERT_EQ(form1->chain.NextViewer, earlier.handle);

    open();
    click(form4->bsSkinCheckRadioBox4);
    ok();
    EXPECT_FALSE(form4->isVisible());
    EXPECT_FALSE(form1->settings.EnableCapture);
    EXPECT_EQ(fake.chain.firstViewer(), earlier.handle);
    ASSERT_EQ(earlier.received.size(), 1u);
    EXPECT_EQ(earlier.received[0].msg, WM_CHANGECBCHAIN);
    EXPECT_EQ(earlier.received[0].wParam, form4->handle());
    EXPECT_EQ(earlier.received[0].lParam, earlier.handle);
    EXPECT_EQ(panel2(), "Capture Stopped");
    EXPECT_TRUE(form1->Capture1->isVisible());
    EXPECT_FALSE(form1->StopCapture1->isVisible());
    EXPECT_TRUE(iniHas("EnableCapture=0"));

    // OK again without a change: the chain is not touched (leaving again would
    // send the earlier viewer another WM_CHANGECBCHAIN).
    earlier.received.clear();
    open();
    ok();
    EXPECT_TRUE(earlier.received.empty());
    EXPECT_EQ(fake.chain.firstViewer(), earlier.handle);

    // Capture on again: the main window joins, and the content on the clipboard
    // at that moment is captured.
    fake.clipboard.otherAppWritesText("while stopped");
    QCoreApplication::processEvents();
    open();
    click(form4->bsSkinCheckRadioBox4);
    ok();
    EXPECT_TRUE(inChain());
    EXPECT_EQ(form1->chain.NextViewer, earlier.handle);
    EXPECT_EQ(panel2(), "Capturing");
    EXPECT_FALSE(form1->Capture1->isVisible());
    EXPECT_TRUE(form1->StopCapture1->isVisible());
    EXPECT_TRUE(iniHas("EnableCapture=1"));
    EXPECT_EQ(form1->clips.LastClipText, "while stopped");

    earlier.received.clear();
    open();
    ok();
    EXPECT_TRUE(earlier.received.empty());
    EXPECT_TRUE(inChain());
}

TEST_F(Options, OkWritesTheElevenKeysFromTheControls) {
    start();
    open();
    click(form4->bsSkinCheckRadioBox7);   // left off
    click(form4->bsSkinCheckRadioBox10);  // bottom on
    click(form4->bsSkinCheckRadioBox3);   // sound on
    click(form4->bsSkinCheckRadioBox6);   // image off
    click(form4->bsSkinCheckRadioBox2);   // transparency on
    form4->bsSkinSlider1->setValue(100);
    ok();
    const std::string text = ini();
    for (const char* line : {"Auto-Hide Left=0", "Auto-Hide Right=1", "Auto-Hide Top=1", "Auto-Hide Bottom=1",
                             "EnableSound=1", "EnableTransparent=1", "TransparentValue=100",
                             "RunAtWindowsStart=1", "EnableCapture=1", "EnableText=1", "EnableImage=0"})
        EXPECT_TRUE(iniHas(line)) << line << "\n" << text;
    const Settings& s = form1->settings;
    EXPECT_FALSE(s.AutoHideLeft);
    EXPECT_TRUE(s.AutoHideBottom);
    EXPECT_TRUE(s.EnableSound);
    EXPECT_FALSE(s.EnableImage);
    EXPECT_TRUE(s.EnableTransparent);
    EXPECT_EQ(s.TransparentValue, 100);

    // The next opening shows what was stored, and the main window keeps that
    // opacity after being hidden to the tray and shown again.
    open();
    EXPECT_EQ(form4->bsSkinSlider1->value(), 100);
    cancel();
    form1->hide();
    form1->show();
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(100));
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
    EXPECT_EQ(form4->bsSkinSlider1->value(), c.shown);
    ok();
    EXPECT_TRUE(iniHas("TransparentValue=" + std::to_string(c.shown))) << ini();
    EXPECT_EQ(form1->settings.TransparentValue, c.shown);
}

INSTANTIATE_TEST_SUITE_P(FromTheFile, StoredTransparency,
                         ::testing::Values(StoredValueCase{"300", 255}, StoredValueCase{"-7", 0},
                                           StoredValueCase{"0x40", 64}));

TEST_F(Options, TransparencyPreview) {
    start("[Others]\nEnableTransparent=0\nTransparentValue=100\n");
    ASSERT_DOUBLE_EQ(form1->windowOpacity(), 1.0);
    open();

    // Ticking the box shows the slider's value at once; Cancel undoes it.
    click(form4->bsSkinCheckRadioBox2);
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(100));
    // Each finished change of the slider is shown: a keyboard step, a click on
    // the track (a page step towards the click) and a drag of the thumb.
    QTest::keyClick(form4->bsSkinSlider1, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(105));
    QTest::mouseClick(form4->bsSkinSlider1, Qt::LeftButton, {},
                      QPoint(form4->bsSkinSlider1->width() - 3, 11));
    EXPECT_GT(form4->bsSkinSlider1->value(), 105);
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(form4->bsSkinSlider1->value()));
    // A value set by the program is not a change of the user's.
    const double before = form1->windowOpacity();
    form4->bsSkinSlider1->setValue(40);
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), before);
    cancel();
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), 1.0);
    EXPECT_FALSE(form1->settings.EnableTransparent);
    EXPECT_EQ(form1->settings.TransparentValue, 100);
}

TEST_F(Options, SliderDragIsShownWhenTheThumbIsLetGo) {
    start("[Others]\nEnableTransparent=1\nTransparentValue=0\n");
    open();
    form4->bsSkinPageControl1->setCurrentWidget(form4->bsSkinTabSheet3);
    QSlider* slider = form4->bsSkinSlider1;
    ASSERT_DOUBLE_EQ(form1->windowOpacity(), 0.0);
    // The thumb sits at the left end at value 0.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(6, slider->height() / 2));
    ASSERT_TRUE(slider->isSliderDown());
    QTest::mouseMove(slider, QPoint(slider->width() / 2, slider->height() / 2));
    EXPECT_GT(slider->sliderPosition(), 0);
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), 0.0);  // not yet: the thumb is still held
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(slider->value()));
}

TEST_F(Options, OpeningPreviewsTheStoredOpacityAndCancelKeepsOtherPreviews) {
    start("[Others]\nEnableTransparent=1\nTransparentValue=100\n");
    ASSERT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(100));
    open();
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(100));
    // A slider move shows, and Cancel leaves it until the main window is next shown.
    QTest::keyClick(form4->bsSkinSlider1, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(95));
    cancel();
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(95));
    // Opening again starts from the stored value, not where the slider was left.
    open();
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(100));
    // Switching transparency off is not undone by Cancel either.
    click(form4->bsSkinCheckRadioBox2);
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), 1.0);
    cancel();
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), 1.0);
    form1->hide();
    form1->show();
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(100));
}

TEST_F(Options, ClosingWithoutAButtonWritesNothingAndKeepsThePreview) {
    start("[Others]\nTransparentValue=100\n");
    const std::string before = ini();
    open();
    click(form4->bsSkinCheckRadioBox2);
    click(form4->bsSkinCheckRadioBox4);
    QTest::keyClick(form4, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(form4->isVisible());
    EXPECT_EQ(ini(), before);
    EXPECT_TRUE(form1->settings.EnableCapture);
    EXPECT_FALSE(form1->settings.EnableTransparent);
    EXPECT_TRUE(inChain());
    EXPECT_DOUBLE_EQ(form1->windowOpacity(), opacityOf(100));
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
    ASSERT_EQ(form1->size(), QSize(229, 653));
    form1->move(c.at);
    form1->settings.PositionX = 77;
    form1->settings.PositionY = 88;
    open();
    ok();
    EXPECT_EQ(form1->pos(), c.expected);
    EXPECT_EQ(form1->settings.PositionX, c.pullX ? c.expected.x() : 77);
    EXPECT_EQ(form1->settings.PositionY, c.pullY ? c.expected.y() : 88);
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
    form1->move(300, 3 - form1->height());
    open();
    click(form4->bsSkinCheckRadioBox9);
    ok();
    EXPECT_EQ(form1->pos(), QPoint(300, 2));
    EXPECT_TRUE(iniHas("Auto-Hide Top=0"));
}

TEST_F(Options, RunAtStartupKeepsTheLogonEntryInStep) {
    start();
    fake.autostart.entry = "/old/place/norvessa";
    open();
    click(form4->bsSkinCheckRadioBox1);  // unticked
    ok();
    EXPECT_FALSE(fake.autostart.entry.has_value());
    EXPECT_TRUE(iniHas("RunAtWindowsStart=0"));

    // The executable was renamed: confirming with the tick writes the new path.
    fake.paths.path = appDir + "norvessa-4";
    open();
    click(form4->bsSkinCheckRadioBox1);
    ok();
    EXPECT_EQ(fake.autostart.entry, appDir + "norvessa-4");

    // A place that cannot be reached is passed over: OK still completes.
    fake.autostart.fail = true;
    open();
    click(form4->bsSkinCheckRadioBox1);
    ok();
    EXPECT_FALSE(form4->isVisible());
    EXPECT_TRUE(fake.errors.shown.empty());
}

TEST_F(Options, RefusedWriteIsShownAndTheRunningProgramStillFollowsSettings) {
    EarlierViewer earlier(fake.chain);
    start();
    ASSERT_TRUE(inChain());
    // option.ini turned into a directory: every write of it is refused, also for root.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(iniPath())));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(iniPath())));
    form1->move(300, 500);
    fake.autostart.entry.reset();

    open();
    click(form4->bsSkinCheckRadioBox4);  // stop capture
    ok();
    ASSERT_EQ(fake.errors.shown, std::vector<std::string>{"Unable to write to " + iniPath()});
    EXPECT_TRUE(form4->isVisible());
    EXPECT_FALSE(form1->settings.EnableCapture);
    EXPECT_EQ(fake.chain.firstViewer(), earlier.handle);
    EXPECT_EQ(panel2(), "Capture Stopped");
    EXPECT_TRUE(form1->Capture1->isVisible());
    EXPECT_EQ(form1->pos(), QPoint(300, 768 - 653 - 4));
    EXPECT_EQ(fake.autostart.entry, fake.paths.path);

    // A second OK, once the file can be written, stores it and closes; the chain
    // is already where Settings says and is not touched again.
    earlier.received.clear();
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(iniPath())));
    ok();
    EXPECT_FALSE(form4->isVisible());
    EXPECT_TRUE(iniHas("EnableCapture=0"));
    EXPECT_TRUE(earlier.received.empty());
    EXPECT_EQ(fake.errors.shown.size(), 1u);
}

TEST_F(Options, FailedCaptureOnJoiningStillCompletesTheSwitch) {
    start("[Capture]\nEnableCapture=0\n");
    fake.clipboard.otherAppWritesText("unreadable");
    QCoreApplication::processEvents();
    fake.clipboard.setFailure(FakeClipboard::Failure::AllReads);
    fake.autostart.entry.reset();
    open();
    click(form4->bsSkinCheckRadioBox4);  // capture on
    ok();
    EXPECT_EQ(fake.errors.shown, std::vector<std::string>{"Cannot open clipboard"});
    EXPECT_TRUE(inChain());
    EXPECT_TRUE(form1->settings.EnableCapture);
    EXPECT_EQ(panel2(), "Capturing");
    EXPECT_TRUE(form1->StopCapture1->isVisible());
    EXPECT_FALSE(form1->Capture1->isVisible());
    EXPECT_EQ(fake.autostart.entry, fake.paths.path);
    EXPECT_TRUE(iniHas("EnableCapture=1"));
    EXPECT_FALSE(form4->isVisible());
}

}  // namespace
}  // namespace norvessa

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    norvessa::NorvessaApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    norvessa::skin::apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
