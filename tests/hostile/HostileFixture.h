#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>

#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {

// The main window over a real database file and the fake platform, with the
// user's ways in: clicks on rows and answers to the save dialogs.
class HostileFixture : public MainWindowFixture {
  protected:
    void settle() { settleCaptures(); }

    void clickRow(int r) {
        const QRect cell = clipGrid(*form)->visualRect(clipGrid(*form)->model()->index(r, 1));
        QTest::mouseClick(clipGrid(*form)->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }

    // Runs `act` and, if a save dialog opens meanwhile, confirms `path` in it.
    // True when a dialog was shown.
    static bool answerSaveDialog(const QString& path, const std::function<void()>& act) {
        bool shown = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
                    timer.stop();
                    shown = true;
                    // Typed into the name field, as a user does: selectFile() does not
                    // take an existing file before the folder has been listed.
                    if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
                        name->setText(path);
                    else
                        d->selectFile(path);
                    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
                    return;
                }
            }
        });
        timer.start();
        act();
        timer.stop();
        QTest::qWait(15);
        return shown;
    }

    // Presses the toolbar's Save Clip To (through the application's event
    // dispatch, as a user would, so errors reach the error box) and confirms
    // `path` if a save dialog opens.
    bool saveClipTo(const QString& path) {
        return answerSaveDialog(path, [this] { QTest::mouseClick(saveClipButton(*form), Qt::LeftButton); });
    }

    // A folder of its own for saved files, so "nothing written" can be checked
    // as an empty folder (no file, no temporary file left behind).
    QString outDir() {
        const QString d = QString::fromStdString(dir.appDir()) + "out";
        QDir().mkpath(d);
        return d;
    }
    static QStringList filesIn(const QString& d) {
        return QDir(d).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void copyElsewhere(const std::string& text) {
        fake.clipboard.otherAppWritesText(text, "/usr/bin/xclip");
        settle();
    }
};

}  // namespace norvessa::testing
