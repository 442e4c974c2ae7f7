// Handlers connected through connectGuarded(): an error ends that handler alone
// and is shown in the program's error box.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "app/Application.h"
#include "core/Error.h"
#include "core/Guard.h"
#include "fake/FakePlatform.h"

namespace norvessa::testing {
namespace {

// Routes the application's errors into a recording box. The box dies with the fixture while the
// application lives on, so TearDown() detaches it.
class Guard : public ::testing::Test {
  protected:
    void SetUp() override { app().setErrorBox(&errors); }
    void TearDown() override { app().setErrorBox(nullptr); }
    // The cast is unchecked: the test program must have created a NorvessaApplication.
    static NorvessaApplication& app() { return *static_cast<NorvessaApplication*>(qApp); }
    FakeErrorBox errors;
};

struct Recorder : QObject {
    std::vector<std::string> texts;
    void onText(const QString& text) {
        texts.push_back(text.toStdString());
        // Thrown after the text is recorded, so "bad" appears in texts as well as in the error
        // box.
        if (text == "bad") throw AppError("refused: " + text.toStdString());
    }
    void onAny() { texts.push_back("any"); }
};

TEST_F(Guard, AnErrorEndsItsHandlerAloneAndIsShownOnce) {
    QPushButton button;
    int before = 0, after = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++before; });
    // Connected between two plain slots, so the counters show whether the error disturbs what runs
    // before or after it.
    connectGuarded(&button, &QPushButton::clicked, &button, [] { throw AppError("the handler failed"); });
    QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
    button.click();
    EXPECT_EQ(errors.shown, std::vector<std::string>{"the handler failed"});
    // The other slots of the signal run all the same, in order.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    // A second click gives a second message, so the error did not break the connection.
    button.click();
    EXPECT_EQ(errors.shown.size(), 2u);
}

TEST_F(Guard, MemberSlotsGetTheSignalsArgumentsOrNone) {
    QLineEdit edit;
    Recorder recorder;
    connectGuarded(&edit, &QLineEdit::textChanged, &recorder, &Recorder::onText);
    connectGuarded(&edit, &QLineEdit::textChanged, &recorder, &Recorder::onAny);
    edit.setText("good");
    edit.setText("bad");
    // onAny() drops the signal's argument and still runs after onText() has thrown for "bad".
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"good", "any", "bad", "any"}));
    EXPECT_EQ(errors.shown, std::vector<std::string>{"refused: bad"});
}

TEST_F(Guard, TheConnectionEndsWithItsReceiver) {
    QPushButton button;
    int calls = 0;
    {
        QObject receiver;
        // The receiver only limits the connection's lifetime. Its destruction at the end of the
        // block disconnects the lambda, so the second click leaves calls at 1.
        connectGuarded(&button, &QPushButton::clicked, &receiver, [&] { ++calls; });
        button.click();
    }
    button.click();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace norvessa::testing
