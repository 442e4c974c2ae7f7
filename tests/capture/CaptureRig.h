#pragma once

#include <QCoreApplication>
#include <functional>
#include <string>
#include <vector>

#include "capture/Pipeline.h"
#include "fake/FakePlatform.h"
#include "history/ClipHistory.h"
#include "settings/Settings.h"
#include "store/ClipDatabase.h"
#include "support/TestDatabase.h"

namespace norvessa::testing {

// What a capture runs with: a clips file and its history, the fake clipboard,
// and a record of the errors shown.
struct CaptureRig {
    TestAppDir dir;
    ClipDatabase db;
    FakeClipboard clipboard;
    ClipHistory history{db, clipboard, [](const std::function<void()>& write) { write(); }};
    ClipList& clips = history.clips();
    Settings settings;
    FakeSound sound;
    FakeClock clock;
    FakeErrorBox errorBox;
    std::vector<std::string>& errors = errorBox.shown;
    CaptureServices services{history, settings, sound, clock, &errorBox, {}, {}, {}};

    CaptureRig() {
        db.setFileName(dir.dbPath());
        db.open();
        history.open();
    }
    // Without a database nothing is captured (history.close()).
    void setStoreOpen(bool open) {
        if (open)
            history.open();
        else
            history.close();
    }

    int stored() const { return std::stoi(dir.query("select count(*) from ClipsData")); }
    std::string contents() const {
        return dir.query("select group_concat(Content, '|') from (select * from ClipsData order by ID)");
    }
    // Lets the event loop deliver what is queued (another application's writes,
    // the scheduler's turns).
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace norvessa::testing
