#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <memory>

#include "app/AboutDialog.h"
#include "app/AppWindows.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/QuitDialog.h"
#include "capture/ClipboardWatch.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/ClipPreload.h"
#include "cliplist/DeleteAllDialog.h"
#include "core/Bmp.h"
#include "fake/FakePlatform.h"
#include "session/Session.h"
#include "support/Parts.h"
#include "support/TestDatabase.h"

namespace norvessa::testing {

// The main window over a real database file and the fake platform.
class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.paths.path = dir.executable();
        static_cast<NorvessaApplication*>(qApp)->setErrorBox(&fake.errors);
    }
    void TearDown() override {
        static_cast<NorvessaApplication*>(qApp)->setErrorBox(nullptr);
        if (windows.quitDialog) delete windows.quitDialog;
        if (windows.deleteAllDialog) delete windows.deleteAllDialog;
        form.reset();
        session.reset();
    }

    // Creates and shows the main window with its confirmations, as the program does.
    // `preload`, when given, is the clip list read ahead, handed to the session.
    MainWindow& start(std::unique_ptr<ClipPreload> preload = nullptr) {
        session = std::make_unique<Session>(fake.services());
        session->readAhead(std::move(preload));
        form = std::make_unique<MainWindow>(*session, windows);
        windows.mainWindow = form.get();
        form->show();
        windows.quitDialog = new QuitDialog(form.get());
        windows.deleteAllDialog = new DeleteAllDialog(form.get());
        return *form;
    }

    // Lets the event loop run until the captures read so far are stored (a clip
    // is listed once its row is in), or a while has passed.
    void settleCaptures() {
        QTest::qWait(15);
        if (form) (void)QTest::qWaitFor([this] { return !form->session().watch().captureWaiting(); }, 2000);
    }

    std::string panel(int n) const {
        QLabel* label = n == 1   ? clipCountPanel(*form)
                        : n == 2 ? captureStatePanel(*form)
                                 : searchCountPanel(*form);
        return label->text().toStdString();
    }
    std::string row(int r) const {
        return clipGrid(*form)->model()->index(r, 1).data().toString().toStdString();
    }
    int rows() const { return clipGrid(*form)->model()->rowCount(); }
    int count(const std::string& where = "1") const {
        return std::stoi(dir.query("select count(*) from ClipsData where " + where));
    }

    static QImage picture(int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
        return image;
    }

    TestAppDir dir;
    FakePlatform fake;
    AppWindows windows;
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> form;
};

}  // namespace norvessa::testing
