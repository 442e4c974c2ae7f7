#include "session/Session.h"

#include <malloc.h>

#include <algorithm>
#include <utility>

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "capture/ClipboardWatch.h"
#include "capture/Pipeline.h"
#include "cliplist/ClipPreload.h"
#include "cliplist/HistoryLimits.h"
#include "core/Error.h"
#include "core/ProgramFolders.h"
#include "platform/Clipboard.h"
#include "platform/System.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/Restore.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

// What the user is told of a clip file that cannot be written.
std::string notStoredThere(const TClipDatabase& db) {
    return "The clip list cannot be written (" + db.readOnlyReason() +
           "): its clips are listed and can be retrieved, but new clips are not stored";
}

}  // namespace

Session::Session(const Services& services, QObject* parent) : QObject(parent), services_(services) {
    settingsDir_ = services_.paths->folders().configDir;
    // The count follows the clip list's rows (the blank row of an empty list
    // changes into the first entry and back without a row signal).
    for (auto rows : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&clipsModel_, rows, this, [this] { emit clipCountChanged(clips_.count()); });
    connect(&clipsModel_, &QAbstractItemModel::modelReset, this,
            [this] { emit clipCountChanged(clips_.count()); });
    connect(&clipsModel_, &QAbstractItemModel::dataChanged, this,
            [this] { emit clipCountChanged(clips_.count()); });

    watch_ = std::make_unique<ClipboardWatch>(
        *services_.clipboard,
        [this](const std::function<void(CaptureContext&)>& use) {
            // A file that cannot be written takes no clips: the start said so
            // once, and nothing is read from the clipboard for it.
            if (!store() || store_->readOnly()) return false;
            CaptureContext context{*services_.clipboard,
                                   clips_,
                                   *store_,
                                   settings_,
                                   *services_.sound,
                                   *services_.clock,
                                   firstShowPending_,
                                   [this](const std::string& text) { setCaptureState(text); },
                                   {},
                                   ownWrite(),
                                   [this](const std::string& text) { services_.errors->tell(text); }};
            // Only the outermost capture bounds the history: an error box of a
            // capture may run the events, and another capture with them.
            const auto bound = [this] {
                if (--capturesRunning_ == 0) boundQuietly([this] { keepAtMost(); });
            };
            ++capturesRunning_;
            try {
                use(context);
            } catch (...) {
                bound();
                throw;
            }
            bound();
            return true;
        },
        [this](const std::exception& e) { services_.errors->show(e.what()); });
    connect(watch_.get(), &ClipboardWatch::stateChanged, this, [this](bool on) {
        // Nothing that happens while capture is stopped is captured, so nothing
        // of it is put back either: an owner that leaves meanwhile takes its
        // content with it, also when capture comes on again afterwards.
        if (!on) clips_.kept = KeptContent{};
        setCaptureState(on ? "Capturing" : "Capture Stopped");
        emit capturingChanged(on);
    });
    // A program that hands its content over before it exits is answered yes
    // only for content that was captured: it is put back once that owner is gone.
    services_.clipboard->setHandoverHandler(
        [this](std::uint64_t owner) { return watch_->capturing() && acceptHandover(clips_, owner); });

    ageCheck_.setParent(this);
    ageCheck_.setObjectName("historyAgeCheck");
    ageCheck_.setSingleShot(true);
    ageCheck_.setTimerType(Qt::VeryCoarseTimer);
    connect(&ageCheck_, &QTimer::timeout, this, [this] {
        boundQuietly([this] { deleteAged(false); });
        armAgeCheck();
    });
}

Session::~Session() {
    services_.clipboard->setHandoverHandler({});
}

const ProgramFolders& Session::folders() const {
    return services_.paths->folders();
}

// --- start and end -------------------------------------------------------------

void Session::start(ClipPreload* preload) {
    settingsDir_ = folders().configDir;
    try {
        loadSettings(settingsDir_, settings_);
    } catch (const AppError&) {
        // Only the FirstUse write was refused: the settings are read. Stopping
        // here left a window that showed no clips and said it captured while
        // nothing was; the rest of the start goes on, and the error is shown.
        settingsError_ = std::current_exception();
    }
    openStore(folders().databasePath(), preload);
    agedBefore_ = 0;
    boundQuietly([this] {
        keepAtMost();
        deleteAged(true);
    });
    armAgeCheck();
    // The load's temporaries (statement buffers, text conversions) are freed by
    // now; give the pages back instead of keeping them for the rest of the day.
    malloc_trim(0);
    if (settings_.EnableCapture) watch_->setCapturing(true);
}

void Session::openStore(const std::string& path, ClipPreload* preload) {
    // At the start the connection the preload opened becomes the session's for
    // the run; no reference to the store has been handed out yet.
    if (preload && preload->path() == path && !store_) {
        preload->take(store_, clips_);
        haveStore_ = store_ != nullptr;
    }
    if (!haveStore_) {
        if (!store_) store_ = std::make_unique<TClipDatabase>();
        haveStore_ = true;
        store_->setFileName(path);
        store_->open();
        clips_.loadFromDatabase(*store_);
    }
    clips_.finishLoading(*store_);
    // Once, after the list is read, so that its count is shown behind the box.
    if (store_->readOnly()) services_.errors->show(notStoredThere(*store_));
}

void Session::closeStore() {
    if (!haveStore_) return;
    store_->close();
    haveStore_ = false;
}

void Session::restoreFrom(const std::string& path) {
    // A file from elsewhere is looked at before it replaces the open one: a
    // trigger in it would run with every capture (and could copy each clip
    // into a table of its own that Delete All never empties). A file that does
    // not open at all goes the way of any restore, and reports so at every use.
    {
        TClipDatabase candidate;
        candidate.setFileName(path);
        bool opened = true;
        try {
            candidate.open();
        } catch (const SqliteError&) {
            opened = false;
        }
        if (opened) checkClipDatabaseShape(candidate);
    }
    // The same object on the other file: whoever holds it keeps a good reference.
    if (store_) store_->close();
    haveStore_ = false;
    openStore(path, nullptr);
}

void Session::reloadClips() {
    if (!store()) return;
    clips_.loadFromDatabase(*store_);
}

// --- capture ---------------------------------------------------------------------

bool Session::capturing() const {
    return watch_->capturing();
}

void Session::switchCapture(bool on) {
    settings_.EnableCapture = on;
    try {
        saveCaptureSwitch(settingsDir_, on);
    } catch (...) {
        watch_->setCapturing(on);
        throw;
    }
    watch_->setCapturing(on);
}

void Session::setCapturing(bool on) {
    watch_->setCapturing(on);
}

OwnWrite Session::ownWrite() {
    return [this](const std::function<void()>& write) { watch_->writeOwn(write); };
}

std::int64_t Session::addText(std::string text) {
    if (store() && store_->readOnly()) throw AppError(notStoredThere(*store_));
    return watch_->addText(std::move(text), services_.paths->executablePath());
}

// --- the clips ---------------------------------------------------------------------

void Session::retrieve(const ClipListEntry& entry) {
    if (!store()) return;
    retrieveClip(*store_, *services_.clipboard, entry, ownWrite());
}

void Session::retrieveById(std::int64_t id) {
    if (!store()) throw AppError("the clip database is not open");
    for (const ClipListEntry& entry : clips_.entries()) {
        if (entry.id != id) continue;
        retrieveClip(*store_, *services_.clipboard, entry, ownWrite());
        return;
    }
    throw AppError("no clip has the ID " + std::to_string(id));
}

void Session::retrieveFound(std::int64_t id) {
    if (!store()) return;
    retrieveText(*store_, *services_.clipboard, id, ownWrite());
}

void Session::createEmptyClip() {
    if (!store()) return;
    if (store_->readOnly()) throw AppError(notStoredThere(*store_));
    setCaptureState("Capturing");
    if (settings_.EnableSound) services_.sound->play("sound/ok.wav");
    const std::int64_t id = clips_.append("Empty Clip", kTextClip);
    clips_.lastClipText.clear();
    clips_.kept = KeptContent{};
    NewClip clip;
    clip.id = id;
    clip.title = "Empty Clip";
    clip.creator = "Created by Norvessa";
    clip.timeStamp = dateTimeText(services_.clock->now());
    clip.dataFormat = kTextClip;
    clip.size = 0;
    insertClip(*store_, clip);
    watch_->writeOwn([&] { services_.clipboard->setText(std::string()); });
    boundQuietly([this] { keepAtMost(); });
}

void Session::deleteClipAtRow(int row) {
    if (!store()) return;
    deleteSelectedClip(clips_, *store_, row);
}

void Session::deleteAllClips() {
    if (!store()) return;
    norvessa::deleteAllClips(clips_, *store_);
}

// --- the bounds on the history ---------------------------------------------------

bool Session::historyBounded() const {
    return store() && !store_->readOnly() && store_->fileName() == folders().databasePath();
}

void Session::keepAtMost() {
    if (!historyBounded() || !settings_.KeepAtMost) return;
    keepNewestClips(clips_, *store_, settings_.MaxClips);
}

void Session::deleteAged(bool always) {
    if (!historyBounded() || !settings_.DeleteOlder) return;
    const std::int64_t firstKept = firstKeptDay(services_.clock->now().date(), settings_.MaxAgeDays);
    if (!always && firstKept == agedBefore_) return;
    deleteClipsCapturedBefore(clips_, *store_, firstKept, QLocale::system());
    agedBefore_ = firstKept;
}

void Session::armAgeCheck() {
    if (!settings_.DeleteOlder) {
        ageCheck_.stop();
        return;
    }
    // A second past each full hour of the local clock, midnight among them, so
    // the check that sees a new date comes at once and no two come closer
    // than an hour.
    constexpr int kHour = 3600 * 1000;
    const int intoTheHour = services_.clock->now().time().msecsSinceStartOfDay() % kHour;
    ageCheck_.start(kHour - intoTheHour + 1000);
}

void Session::boundQuietly(const std::function<void()>& apply) {
    try {
        apply();
        boundErrorShown_ = false;
    } catch (const std::exception& e) {
        if (boundErrorShown_) return;
        boundErrorShown_ = true;
        services_.errors->show(e.what());
    }
}

void Session::historyLimitsChanged() {
    boundErrorShown_ = false;
    armAgeCheck();
    keepAtMost();
    deleteAged(true);
}

// --- the search results ------------------------------------------------------------

void Session::clearSearchResults() {
    searchResults_.clearEntries();
}

void Session::deleteFoundAtRow(std::int32_t row) {
    if (!store() || searchResults_.empty()) return;
    const std::int32_t position = searchResults_.positionForRow(row);
    if (position < 0) return;

    forgetKeptContentOf(clips_, searchResults_.at(position));
    deleteClip(*store_, searchResults_.at(position).id);
    searchResults_.removeEntry(position);
    emit searchCountChanged(searchResults_.count());
    clips_.loadFromDatabase(*store_);
}

void Session::deleteAllFound() {
    if (!store()) return;
    if (searchResults_.empty()) return;
    for (const ClipListEntry& entry : searchResults_.entries()) {
        forgetKeptContentOf(clips_, entry);
        deleteClip(*store_, entry.id);
    }
    searchResults_.clearEntries();
    emit searchCountChanged(0);
    clips_.loadFromDatabase(*store_);
}

}  // namespace norvessa
