#pragma once

#include <QCoreApplication>
#include <functional>
#include <string>
#include <vector>

#include "capture/Pipeline.h"
#include "cliplist/ClipList.h"
#include "fake/FakePlatform.h"
#include "settings/Settings.h"
#include "store/ClipDatabase.h"
#include "support/TestDatabase.h"

namespace norvessa::testing {

// What a capture runs with: a clips file and its list, the fake clipboard, and a
// record of the errors shown.
struct CaptureRig {
    TestAppDir dir;
    TClipDatabase db;
    ClipList clips;
    Settings settings;
    FakeClipboard clipboard;
    FakeSound sound;
    FakeClock clock;
    std::vector<std::string> errors;
    bool storeOpen = true;
    int contexts = 0;

    CaptureRig() {
        db.setFileName(dir.dbPath());
        db.open();
    }

    // CaptureScheduler's context source; none while storeOpen is false.
    bool withContext(const std::function<void(CaptureContext&)>& use) {
        ++contexts;
        if (!storeOpen) return false;
        CaptureContext c{clipboard, clips, db, settings, sound, clock, false, {}, {}, {}, {}};
        use(c);
        return true;
    }
    void showError(const std::exception& e) { errors.push_back(e.what()); }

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
