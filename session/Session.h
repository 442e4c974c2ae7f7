#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QTimer>

#include "cliplist/ClipList.h"
#include "cliplist/ClipListModel.h"
#include "cliplist/Commands.h"
#include "history/CaptureState.h"
#include "history/ClipHistory.h"
#include "platform/Services.h"
#include "settings/Settings.h"

namespace norvessa {

class ClipboardWatch;
class ClipPreload;
class ClipDatabase;
struct ProgramFolders;
struct ClipSummary;
struct StoredClip;

// What one run of the program holds beside its windows: the clip database, the
// clip list and the search results, the settings, and the clipboard watch with
// the capture switch. The windows show it and act on it; it tells them what
// changed through its signals.
class Session : public QObject {
    Q_OBJECT

  public:
    explicit Session(const Services& services, QObject* parent = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Services& services() const { return services_; }
    const ProgramFolders& folders() const;
    // Where option.ini lives (the program folder when portable).
    const std::string& settingsDir() const { return settingsDir_; }
    Settings& settings() { return settings_; }
    // The clip history: the clips, their list, and every change of them.
    ClipHistory& history() { return history_; }
    ClipList& clips() { return history_.clips(); }
    ClipList& searchResults() { return searchResults_; }
    // The two lists as the grids show them.
    ClipListModel& clipsModel() { return clipsModel_; }
    ClipListModel& searchResultsModel() { return searchResultsModel_; }
    ClipboardWatch& watch() { return *watch_; }

    // The connection to the clip database: one object from the start to the end
    // of the run (a restore opens it again on another file, so a reference taken
    // before stays good); null before start() made it and after closeStore().
    ClipDatabase* store() const { return history_.isOpen() ? store_.get() : nullptr; }

    // --- start and end ---------------------------------------------------------
    // The clip list read ahead on a thread of its own while the toolkit starts
    // and the windows are built; start() takes it, whether or not it uses it.
    void readAhead(std::unique_ptr<ClipPreload> preload);
    // Reads option.ini, opens the clip database (taking it and the list over from
    // the read ahead when that read the same file), loads the list, shows the count,
    // and switches capture on when the settings say so. An option.ini that
    // refuses the FirstUse write does not stop the start: the record was read
    // whole, and the error waits in takeSettingsError(). A database this user
    // cannot write is listed, and said in the error box once: it takes no clips
    // (nothing is read from the clipboard for it), an add and Create Empty Clip
    // are refused with that reason, and the bounds delete nothing. Any other
    // error ends the start where it happened; what was done before stays.
    void start();
    // The refused write of option.ini at the start, once; null when there was none.
    std::exception_ptr takeSettingsError() { return std::exchange(settingsError_, nullptr); }
    // The program ends: the connection is closed, and nothing more is captured.
    void closeStore();
    // Restore Clips From Backup: the connection is closed and opened again on
    // `path`, and the list read from it with its count shown. A file that opens
    // but is no clip database of the program's shape (triggers or views, other
    // columns, no table) is refused before anything changes: the open database
    // stays, and the reason is raised.
    void restoreFrom(const std::string& path);
    // Loads the clip list again, the history's IDs and duplicate reference kept,
    // without showing the count (after edits and deletions from the search results).
    void reloadClips();
    // Until the main window is first shown, the start-up duplicate is refused
    // without the fail sound.
    bool firstShowPending() const { return firstShowPending_; }
    void firstShown() { firstShowPending_ = false; }

    // --- capture -----------------------------------------------------------------
    bool capturing() const;
    // The menus' and the tray's switch: the settings and option.ini say it, and
    // the watch follows it whether or not option.ini takes it (the write's error
    // is raised after).
    void switchCapture(bool on);
    // The watch follows the settings (the Options dialog wrote them already).
    void setCapturing(bool on);
    // Runs a write of the program's own to the clipboard (not captured).
    OwnWrite ownWrite();
    // `norvessa add`: the text captured at once as a clip of the program's own;
    // its ID, 0 for a duplicate.
    std::int64_t addText(std::string text);

    // --- the clips -----------------------------------------------------------------
    // Puts a clip back on the clipboard (text as text, picture as picture).
    void retrieve(const ClipListEntry& entry);
    // The clip with this ID in the list, put back; AppError when no listed clip has it.
    void retrieveById(std::int64_t id);
    // A search result, always as text.
    void retrieveFound(std::int64_t id);
    // A new empty text clip on top; the clipboard then holds an empty text.
    void createEmptyClip();
    // Deletes the clip a grid row of the clip list shows (nothing when the row
    // lists no clip).
    void deleteClipAtRow(int row);
    // Empties the table and the list; IDs start again at 1.
    void deleteAllClips();

    // --- the bounds on the history -------------------------------------------------
    // The Options changed them: they take effect at once. The bounds hold for the
    // program's own database, never for a backup restored into the run (its
    // clips are the user's backup, not the history's overflow). A bound that
    // cannot be applied now (the file is locked) is raised; it is tried again
    // after the next capture or check.
    void historyLimitsChanged();

    // --- the search results --------------------------------------------------------
    // The count the search grid's panel shows ("Searched: N").
    void showSearchCount(std::int32_t count) { emit searchCountChanged(count); }
    // The results are dropped (the Normal tab is shown).
    void clearSearchResults();
    // "Delete Selected" on the Search tab, without confirmation: deletes the clip
    // of the selected search row from the database and from the results, shows
    // the lowered search count, then reloads the clip list. Nothing happens when
    // the results are empty or the row lists nothing. The history's IDs and duplicate
    // reference are never touched, so IDs handed out later keep counting past a
    // deleted newest clip.
    void deleteFoundAtRow(std::int32_t row);
    // What "OK" of "Delete All Searched Clips?" does: deletes every listed result,
    // in the order found, each deletion committed by itself; then empties the
    // results, shows the search count and reloads the clip list as above. A
    // database error ends it at the failing clip: the clips deleted before it
    // stay deleted, the results and both counts keep their earlier state.
    void deleteAllFound();

    // --- what other programs ask for -------------------------------------------------
    // The newest `count` clips, newest first, as the list shows them; AppError
    // when the database is not open.
    std::vector<ClipSummary> newestClips(std::int64_t count) const;
    // The clip with this ID, its content read; AppError when no clip has it or
    // the database is not open.
    StoredClip storedClip(std::int64_t id) const;

    // --- files of the user's choice --------------------------------------------------
    // Save Clip To: the clip a grid row shows, of the clip list or (`found`) of
    // the search results, which are saved as text; Nothing when the row lists
    // no clip or the database is not open. Its ID is kept, so the row may move
    // while the user chooses the file.
    struct ClipToSave {
        enum class As { Nothing, Text, Picture };
        As as = As::Nothing;
        std::int64_t id = 0;
    };
    ClipToSave clipToSaveAtRow(int row, bool found) const;
    // Writes it into `path`: a text with CR LF line breaks, a picture as BMP.
    void saveClip(const ClipToSave& clip, const std::string& path);
    // Backup Clips: a snapshot of the program's own database file at `path`,
    // also after a restore switched the connection to another file; false when
    // it fails.
    bool backupTo(const std::string& path) const;

  signals:
    // "Clips: N": after every change of the clip list's rows.
    void clipCountChanged(std::int32_t count);
    // What the capture-state panel says (captureStateText).
    void captureStateChanged(CaptureState state);
    // "Searched: N".
    void searchCountChanged(std::int32_t count);
    // The capture switch went on or off.
    void capturingChanged(bool capturing);

  private:
    // Opens the file and reads its list; one that cannot be written is said
    // once, in the error box, and takes no clips from then on.
    void openStore(const std::string& path, ClipPreload* preload);
    // The bounds delete nothing in a file that cannot be written.
    bool historyBounded() const;
    // "Keep at most": after a new clip, and whenever the bound changes.
    void keepAtMost();
    // "Delete clips older than": at the start, when the bound changes, and
    // whenever today's first kept day moves on (`always`: whether or not it did).
    void deleteAged(bool always);
    // While the age bound is on, the check wakes once an hour (a timer to the
    // next midnight alone could run late by a suspended machine's sleep), and
    // reads the history only when the date has moved on.
    void armAgeCheck();
    // A bound applied in the background: its error is shown once, until a
    // bound applies again.
    void boundQuietly(const std::function<void()>& apply);

    Services services_;
    std::string settingsDir_;
    Settings settings_;
    // One object from the start to the end of the run: the history holds it.
    std::unique_ptr<ClipDatabase> store_;
    ClipHistory history_;
    ClipList searchResults_;
    ClipListModel clipsModel_{history_.clips(), false};
    ClipListModel searchResultsModel_{searchResults_, true};
    std::unique_ptr<ClipPreload> preload_;
    bool firstShowPending_ = true;
    std::exception_ptr settingsError_;
    QTimer ageCheck_;
    std::int64_t agedBefore_ = 0;  // the first kept day last applied; 0: none yet
    bool boundErrorShown_ = false;
    std::unique_ptr<ClipboardWatch> watch_;
};

}  // namespace norvessa
