// Every menu title, button text, check-box text, tab and status panel text of
// every window is shown whole, at the desktop's normal font and at one half as
// large again (a desktop at Xft.dpi 144 without scaling); the designed sizes
// hold at the normal font, and no window is larger than the screen's work area.
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "app/AlreadyRunningWindow.h"
#include "app/DatabaseNotFoundWindow.h"
#include "app/OptionsDialog.h"
#include "platform/skin/ErrorBox.h"
#include "platform/skin/Skin.h"
#include "properties/ClipPropertiesWindow.h"
#include "properties/FoundClipPropertiesWindow.h"
#include "search/DeleteFoundDialog.h"
#include "search/SearchDialog.h"
#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

// Gives the text as a control draws it, without mnemonic marks. A doubled ampersand stands for a
// drawn one, so it is parked as \x01 before the single ones are removed: "Save && &Exit" becomes
// "Save \x01 Exit" and then "Save & Exit". Removing the marks first would lose the drawn one as
// well.
QString shown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Width in pixels of the longest line, 0 for an empty text. Lines are measured one by one because
// horizontalAdvance does not break at a newline.
int widest(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    // Blanks at the end of a line are not drawn.
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w,
                     fm.horizontalAdvance(QString(line).remove(QRegularExpression(QStringLiteral("\\s+$")))));
    return w;
}

// What of `window` is not shown whole: a text wider or taller than the room its
// control gives it, a control cut by its parent, a menu title pushed into the
// overflow.
std::vector<std::string> misfits(QWidget* window) {
    std::vector<std::string> out;
    const auto bad = [&out](const QWidget* w, const QString& text, const char* why) {
        out.push_back(std::string(w->metaObject()->className()) + " '" + text.toStdString() + "' " + why);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // findChildren also goes down into windows owned by this one, and those are checked on
        // their own. isVisibleTo leaves out the pages of a tab control that are not in front,
        // which is why misfitsOnEveryPage turns the pages.
        if (w->window() != window || !w->isVisibleTo(window)) continue;
        const QFontMetrics fm(w->font());
        QString text;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                const QRect r = bar->actionGeometry(a);
                if (r.isEmpty() || !bar->rect().contains(r))
                    bad(w, a->text(), "is not on the menu bar");
                else if (r.width() < fm.horizontalAdvance(shown(a->text())))
                    bad(w, a->text(), "is cut");
            }
            continue;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r = tabs->tabRect(i);
                // Tabs at the side of a control carry their text along the longer edge, so a tab
                // 24 wide and 90 high has 90 pixels for it.
                const bool vertical = r.height() > r.width();
                const int room = vertical ? r.height() : r.width();
                if (room < fm.horizontalAdvance(shown(tabs->tabText(i))) || !tabs->rect().contains(r))
                    bad(w, tabs->tabText(i), "is cut");
            }
            continue;
        }
        QRect room;
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = shown(button->text());
            // The style, not the widget, knows how much frame and padding a button has. It works
            // that out from the option, which must carry the button's rectangle and state for the
            // contents rectangle to be right.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* box = static_cast<QAbstractButton*>(w);
            text = shown(box->text());
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            room = box->style()->subElementRect(
                qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                &option, box);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            // contentsRect does not take off the label's own margin, so it is subtracted on all
            // four sides.
            room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                  -label->margin());
            // The longest line says nothing about a text that wraps, so the height needed at the
            // present width is compared instead. Clearing the text then keeps the label from the
            // one-line measurements below.
            if (label->wordWrap()) {
                if (!text.isEmpty() && label->heightForWidth(label->width()) > label->height())
                    bad(w, text, "wraps to more lines than it has room for");
                text.clear();
            }
        } else {
            continue;
        }
        if (text.isEmpty()) continue;
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        if (widest(fm, text) > room.width()) bad(w, text, "is wider than its control");
        // The first line needs the font height and each further one a whole line spacing: with a
        // height of 15 and a spacing of 16, three lines need 15 + 2 * 16 = 47 pixels.
        if (fm.height() + (lines - 1) * fm.lineSpacing() > room.height())
            bad(w, text, "is taller than its control");
        // A control can be large enough for its text and still stick out of a container further
        // up, so each ancestor is compared up to the window. geometry() is in the parent's
        // coordinates, as rect() of the parent is. The first cut found ends the walk, which gives
        // one message for each text.
        for (QWidget* c = w; c != window && c->parentWidget() != nullptr; c = c->parentWidget()) {
            if (c->isWindow()) break;
            if (!c->parentWidget()->rect().contains(c->geometry())) {
                bad(w, text, "is cut by the control it is in");
                break;
            }
        }
    }
    return out;
}

// Each page of each tab control in turn, with its texts checked.
std::vector<std::string> misfitsOnEveryPage(QWidget* window) {
    // This first pass covers windows without tabs; with tabs, the loop below looks at the first
    // state again.
    std::vector<std::string> out = misfits(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (tabs->window() != window) continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QTest::qWait(1);  // the tab bar takes its new size at the next layout
            for (const std::string& m : misfits(window)) out.push_back(m);
        }
        // The page that was in front comes back, so the check leaves the window as it found it.
        tabs->setCurrentIndex(was);
    }
    // A misfit outside the pages is found again on each page: in a window with three pages, a cut
    // menu title turns up four times. unique drops only equal neighbours, so the sort has to come
    // first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// One line for each item and "" for none. Comparing the result with "" makes a failing test print
// each misfit instead of a bare count.
std::string list(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += "\n  " + i;
    return s;
}

// The parameter is the factor on the desktop's font size. Font and style sheet belong to the
// application and outlive a test, so they are changed before the fixture sets up and put back
// after it is taken down.
class Layout : public MainWindowFixture, public ::testing::WithParamInterface<double> {
  protected:
    void SetUp() override {
        normal = QApplication::font();
        if (GetParam() != 1.0) {
            QFont large = normal;
            // A 9 point font becomes 13.5 points. This needs a font whose size is set in points;
            // one set in pixels reports -1 here.
            large.setPointSizeF(normal.pointSizeF() * GetParam());
            QApplication::setFont(large);
            // The sheet is asked for after the font is set, here and in TearDown, so that sizes it
            // takes from the application font are the current ones.
            qApp->setStyleSheet(skin::styleSheet());
        }
        MainWindowFixture::SetUp();
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        QApplication::setFont(normal);
        qApp->setStyleSheet(skin::styleSheet());
    }

    // The exact comparison holds because 1.0 is handed over as a literal and never computed.
    bool normalFont() const { return GetParam() == 1.0; }

    // Shows the window as the program does and checks it; `designed` is its
    // client size, which only a text that does not fit makes larger.
    void check(SkinForm* window, QSize designed) {
        // A failed assertion leaves only this function, so the test goes on with its next window.
        ASSERT_NE(window, nullptr);
        window->show();
        QTest::qWait(1);
        SCOPED_TRACE(window->objectName().toStdString());
        // Runs after the show and the short wait, because sizes are settled only once the layout
        // has been through the event loop.
        EXPECT_EQ(list(misfitsOnEveryPage(window)), "");
        const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
        EXPECT_LE(window->width(), area.width());
        EXPECT_LE(window->height(), area.height());
        // At least, not exactly: a window may grow for its texts but must not fall below its
        // design.
        EXPECT_GE(window->clientSize().width(), designed.width());
        EXPECT_GE(window->clientSize().height(), designed.height());
        window->hide();
    }

    QFont normal;
};

TEST_P(Layout, TheMainWindowShowsLongCountsAndEveryTitleWhole) {
    MainWindow& w = start();
    if (normalFont()) {
        EXPECT_EQ(w.size(), QSize(229, 653));
    }
    emit w.session().clipCountChanged(20000);
    emit w.session().captureStateChanged(CaptureState::Stopped);
    emit w.session().searchCountChanged(19600);
    QTest::qWait(1);
    EXPECT_EQ(clipCountPanel(w)->text(), "Clips: 20000");
    EXPECT_EQ(searchCountPanel(w)->text(), "Searched: 19600");
    EXPECT_EQ(list(misfitsOnEveryPage(&w)), "");
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(w.width(), area.width());
    EXPECT_LE(w.height(), area.height());
    // The status bar stays in the window, the grid above it.
    EXPECT_TRUE(w.client()->rect().contains(statusBar(w)->geometry()));
}

TEST_P(Layout, EveryOtherWindowShowsItsTextsWhole) {
    MainWindow& w = start();
    // Without this the accessors hand out only windows set beforehand, and check would stop at a
    // null pointer.
    windows.makeOnFirstUse = true;
    check(windows.about(), QSize(383, 191));
    check(windows.quitConfirmation(), QSize(220, 112));
    check(windows.options(), QSize(496, 345));
    check(windows.deleteAllConfirmation(), QSize(244, 116));
    check(windows.search(), QSize(418, 270));
    check(windows.deleteFoundConfirmation(), QSize(316, 114));
    check(windows.clipPropertiesWindow(), QSize(433, 410));
    check(windows.foundClipPropertiesWindow(), QSize(433, 410));
    AlreadyRunningWindow running;
    check(&running, QSize(358, 99));
    DatabaseNotFoundWindow notFound;
    check(&notFound, QSize(389, 132));
    (void)w;
}

TEST_P(Layout, TheErrorBoxIsSkinnedAboveTheMainWindowAndFitsItsText) {
    MainWindow& w = start();
    SkinErrorBox box;
    bool seen = false;
    QString caption;
    bool onTop = false;
    QWidget* owner = nullptr;
    std::vector<std::string> bad;
    QTimer::singleShot(0, [&] {
        auto* shownBox = qobject_cast<SkinForm*>(QApplication::activeModalWidget());
        if (shownBox == nullptr) return;
        seen = true;
        bad = misfits(shownBox);
        caption = shownBox->caption();
        onTop = shownBox->windowFlags() & Qt::WindowStaysOnTopHint;
        owner = shownBox->parentWidget();
        shownBox->close();
    });
    box.show("SQLite Error 1 - no such table: ClipsData");
    ASSERT_TRUE(seen);
    EXPECT_EQ(list(bad), "");
    EXPECT_EQ(caption, "Norvessa");
    EXPECT_TRUE(onTop);
    EXPECT_EQ(owner, &w);
}

// Each case runs twice, and the names replace the bare index in the output, as in
// Fonts/Layout.EveryOtherWindowShowsItsTextsWhole/LargeFont.
INSTANTIATE_TEST_SUITE_P(Fonts, Layout, ::testing::Values(1.0, 1.5), [](const auto& info) {
    return std::string(info.param == 1.0 ? "NormalFont" : "LargeFont");
});

}  // namespace
}  // namespace norvessa::testing
