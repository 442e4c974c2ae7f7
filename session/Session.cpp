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
#include "store/Backup.h"
#include "store/ClipDatabase.h"
#include "store/ClipQueries.h"
#include "store/DateTimeText.h"
#include "store/Restore.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

// What the user is told of a clip file that cannot be written.
std::string notStoredThere(const ClipDatabase& db) {
    return "The clip list cannot be written (" + db.readOnlyReason() +
           "): its clips are listed and can be retrieved, but new clips are not stored";
}

}  // namespace

Session::Session(const Services& services, QObject* parent)
    : QObject(parent),
      services_(services),
      store_(std::make_unique<ClipDatabase>()),
      history_(*store_, *services_.clipboard,
               [this](const std::function<void()>& write) { watch_->writeOwn(write); }) {
    settingsDir_ = services_.paths->folders().configDir;
    // The count follows the clip list's rows (the blank row of an empty list
    // changes into the first entry and back without a row signal).
    for (auto rows : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&clipsModel_, rows, this, [this] { emit clipCountChanged(clips().count()); });
    connect(&clipsModel_, &QAbstractItemModel::modelReset, this,
            [this] { emit clipCountChanged(clips().count()); });
    connect(&clipsModel_, &QAbstractItemModel::dataChanged, this,
            [this] { emit clipCountChanged(clips().count()); });

    const CaptureServices capture{history_, settings_, *services_.sound, *services_.clock, services_.errors,
                                  [this](CaptureState state) { emit captureStateChanged(state); },
                                  [this] { return firstShowPending_; },
                                  // Once the outermost capture has ended: an error box of a capture may
                                  // run the events, and another capture with them.
                                  [this] { boundQuietly([this] { keepAtMost(); }); }};
    watch_ = std::make_unique<ClipboardWatch>(*services_.clipboard, capture);
    connect(watch_.get(), &ClipboardWatch::stateChanged, this, [this](bool on) {
        // Nothing that happens while capture is stopped is captured, so nothing
        // of it is put back either: an owner that leaves meanwhile takes its
        // content with it, also when capture comes on again afterwards.
        if (!on) history_.dropKept();
        emit captureStateChanged(on ? CaptureState::Capturing : CaptureState::Stopped);
        emit capturingChanged(on);
    });
    // A program that hands its content over before it exits is answered yes
    // only for content that was captured: it is put back once that owner is gone.
    services_.clipboard->setHandoverHandler(
        [this](std::uint64_t owner) { return watch_->capturing() && history_.acceptHandover(owner); });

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

void Session::readAhead(std::unique_ptr<ClipPreload> preload) {
    preload_ = std::move(preload);
}

void Session::start() {
    // Taken here or never: an error before the load leaves it to be closed unread.
    const std::unique_ptr<ClipPreload> preload = std::move(preload_);
    settingsDir_ = folders().configDir;
    try {
        loadSettings(settingsDir_, settings_);
    } catch (const AppError&) {
        // Only the FirstUse write was refused: the settings are read. Stopping
        // here left a window that showed no clips and said it captured while
        // nothing was; the rest of the start goes on, and the error is shown.
        settingsError_ = std::current_exception();
    }
    openStore(folders().databasePath(), preload.get());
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
    // the run (also one whose open failed: it names the file).
    if (preload && preload->path() == path && !history_.isOpen() && !store_->isOpen()) {
        std::unique_ptr<ClipDatabase> preloaded;
        try {
            preload->take(preloaded, history_.clips());
        } catch (...) {
            if (preloaded) store_->adopt(*preloaded);
            throw;
        }
        if (preloaded) {
            store_->adopt(*preloaded);
            history_.open();
        }
    }
    if (!history_.isOpen()) {
        history_.open();
        store_->setFileName(path);
        store_->open();
        history_.reload();
    }
    history_.loaded();
    // Once, after the list is read, so that its count is shown behind the box.
    if (store_->readOnly()) services_.errors->show(notStoredThere(*store_));
}

void Session::closeStore() {
    if (!history_.isOpen()) return;
    store_->close();
    history_.close();
}

void Session::restoreFrom(const std::string& path) {
    // A file from elsewhere is looked at before it replaces the open one: a
    // trigger in it would run with every capture (and could copy each clip
    // into a table of its own that Delete All never empties). A file that does
    // not open at all goes the way of any restore, and reports so at every use.
    {
        ClipDatabase candidate;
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
    store_->close();
    history_.close();
    openStore(path, nullptr);
}

void Session::reloadClips() {
    if (!store()) return;
    history_.reload();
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
    history_.retrieve(entry);
}

void Session::retrieveById(std::int64_t id) {
    if (!store()) throw AppError("the clip database is not open");
    history_.retrieve(id);
}

void Session::retrieveFound(std::int64_t id) {
    if (!store()) return;
    history_.retrieveText(id);
}

void Session::createEmptyClip() {
    if (!store()) return;
    if (store_->readOnly()) throw AppError(notStoredThere(*store_));
    emit captureStateChanged(CaptureState::Capturing);
    if (settings_.EnableSound) services_.sound->play(kOkSound);
    history_.addEmpty(dateTimeText(services_.clock->now()));
    boundQuietly([this] { keepAtMost(); });
}

void Session::deleteClipAtRow(int row) {
    if (!store()) return;
    const std::int32_t position = clips().positionForRow(row);
    if (position < 0) return;
    history_.remove(clips().at(position).id);
}

void Session::deleteAllClips() {
    if (!store()) return;
    history_.removeAll();
}

// --- the bounds on the history ---------------------------------------------------

bool Session::historyBounded() const {
    return store() && !store_->readOnly() && store_->fileName() == folders().databasePath();
}

void Session::keepAtMost() {
    if (!historyBounded() || !settings_.KeepAtMost) return;
    keepNewestClips(clips(), *store_, settings_.MaxClips);
}

void Session::deleteAged(bool always) {
    if (!historyBounded() || !settings_.DeleteOlder) return;
    const std::int64_t firstKept = firstKeptDay(services_.clock->now().date(), settings_.MaxAgeDays);
    if (!always && firstKept == agedBefore_) return;
    deleteClipsCapturedBefore(clips(), *store_, firstKept, QLocale::system());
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

    history_.removeFound({searchResults_.at(position).id});
    searchResults_.removeEntry(position);
    emit searchCountChanged(searchResults_.count());
}

void Session::deleteAllFound() {
    if (!store()) return;
    if (searchResults_.empty()) return;
    std::vector<std::int64_t> ids;
    ids.reserve(searchResults_.entries().size());
    for (const ClipListEntry& entry : searchResults_.entries()) ids.push_back(entry.id);
    history_.removeFound(ids);
    searchResults_.clearEntries();
    emit searchCountChanged(0);
}

// --- files of the user's choice ------------------------------------------------------

Session::ClipToSave Session::clipToSaveAtRow(int row, bool found) const {
    const ClipList& list = found ? searchResults_ : history_.clips();
    if (!store() || list.empty()) return {};
    const int position = list.positionForRow(row);
    if (position < 0) return {};
    const ClipListEntry& entry = list.entries()[static_cast<std::size_t>(position)];
    if (found || entry.kind == ClipKind::Text) return {ClipToSave::As::Text, entry.id};
    if (entry.kind == ClipKind::Bitmap) return {ClipToSave::As::Picture, entry.id};
    return {};
}

void Session::saveClip(const ClipToSave& clip, const std::string& path) {
    if (!store()) return;
    if (clip.as == ClipToSave::As::Text)
        saveTextClip(*store_, clip.id, path);
    else if (clip.as == ClipToSave::As::Picture)
        saveBitmapClip(*store_, clip.id, path);
}

bool Session::backupTo(const std::string& path) const {
    return copyDatabaseFile(folders().databasePath(), path);
}

// --- what other programs ask for ---------------------------------------------------

std::vector<ClipSummary> Session::newestClips(std::int64_t count) const {
    if (!store()) throw AppError("the clip database is not open");
    return selectNewestClips(*store_, count);
}

StoredClip Session::storedClip(std::int64_t id) const {
    if (!store()) throw AppError("the clip database is not open");
    StoredClip clip = selectClip(*store_, id);
    if (!clip.found) throw AppError("no clip has the ID " + std::to_string(id));
    return clip;
}

}  // namespace norvessa
