#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <memory>

#include "app/Application.h"
#include "app/Forms.h"
#include "app/about.h"
#include "app/main.h"
#include "app/quit.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/ClipPreload.h"
#include "cliplist/DeleteAll.h"
#include "fake/FakePlatform.h"
#include "platform/Bmp.h"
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
        if (forms.Form3) delete forms.Form3;
        if (forms.Form8) delete forms.Form8;
        form.reset();
    }

    // Creates and shows the main window with its confirmations, as the program does.
    TForm1& start(ClipPreload* preload = nullptr) {
        form = std::make_unique<TForm1>(fake.services(), forms, preload);
        forms.Form1 = form.get();
        form->show();
        forms.Form3 = new TForm3(form.get());
        forms.Form8 = new TForm8(form.get());
        return *form;
    }

    std::string panel(int n) const {
        QLabel* label = n == 1   ? form->bsSkinStatusPanel1
                        : n == 2 ? form->bsSkinStatusPanel2
                                 : form->bsSkinStatusPanel3;
        return label->text().toStdString();
    }
    std::string row(int r) const {
        return form->StringGrid1->model()->index(r, 1).data().toString().toStdString();
    }
    int rows() const { return form->StringGrid1->model()->rowCount(); }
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
    Forms forms;
    std::unique_ptr<TForm1> form;
};

}  // namespace norvessa::testing
