#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QObject>

#include "cliplist/ClipList.h"
#include "cliplist/Commands.h"
#include "core/ClipKind.h"
#include "history/DuplicateReference.h"

namespace norvessa {

class Clipboard;
class ClipDatabase;
struct NewClip;

// A clip the capture rules let through, waiting for its ID and its row.
struct CapturedClip {
    ClipKind kind{};  // neither kind
    std::string title;
    std::string text;
    QByteArray bmp;
    std::string creator;
    std::string timeStamp;
    std::uint64_t owner = 0;  // the clipboard owner it was read from
    // A text that becomes the duplicate reference only once stored: a large one
    // is held once, by the clip, until then.
    bool becomesReference = false;
    // A picture still on the clipboard (nothing was read after it): it goes back
    // when its owner leaves.
    bool stillOnClipboard = false;
};

// The clip history of a run: the clips stored in the database and the list
// of them the main grid shows, and what every new clip goes through, whoever
// adds it (the capture and the command line's add through capture(), Create
// Empty Clip through addEmpty()): the next
// ID (past the largest one ever listed, also after deletions), the duplicate
// rule (a text equal to the one captured last is no new clip), and the content
// put back on the clipboard when the owner it was captured from goes away.
// Every clip is stored first and listed after: a row the database refuses is
// never listed. The list tells its observer (the model) of each change.
class ClipHistory : public QObject {
    Q_OBJECT

  public:
    ClipHistory(ClipDatabase& store, Clipboard& clipboard, OwnWrite writeOwn, QObject* parent = nullptr);
    ClipHistory(const ClipHistory&) = delete;
    ClipHistory& operator=(const ClipHistory&) = delete;

    ClipList& clips() { return clips_; }
    const ClipList& clips() const { return clips_; }
    ClipDatabase& store() { return store_; }
    // Whether there is a database to keep clips in: from open() to close().
    bool isOpen() const { return open_; }
    // The store is the history's from now on (opened, or to be opened at its
    // first use); close(): no more (the program ends, or a restore opens it again).
    void open() { open_ = true; }
    void close() { open_ = false; }
    // Whether clips can be added: open, and a file this user can write (one
    // that cannot be written is listed, and takes no clips).
    bool takesClips() const;

    // --- the list and the store ------------------------------------------------------
    // The list holds what the store holds (read here or handed over): IDs go on
    // past the largest one listed, the newest clip's text is the duplicate
    // reference, and nothing is kept for an owner.
    void loaded();
    // Reads the list again; the IDs and the duplicate reference stay (after
    // edits made elsewhere).
    void reload();

    // --- what a new clip goes through ------------------------------------------------
    // The ID the next clip gets; raises AppError when none is left after the
    // largest (a wrap would corrupt the history).
    std::int64_t nextId() const;
    // The ID of the newest clip added (or the largest one loaded).
    std::int64_t lastClipId() const { return lastClipId_; }
    const DuplicateReference& duplicateReference() const { return reference_; }
    // The duplicate rule: `text` is the text captured last.
    bool isDuplicate(std::string_view text) const { return reference_ == text; }

    // A text was read from `owner` (new, or a duplicate): what goes back on the
    // clipboard when that owner leaves is the duplicate reference, which
    // setReference() makes it.
    void keepTextOf(std::uint64_t owner);
    void setReference(std::string_view text) { reference_ = text; }
    void clearReference() { reference_.clear(); }
    // Nothing goes back on the clipboard (a secret or a kind switched off was
    // read, capture was stopped, a text came from elsewhere).
    void dropKept() { kept_ = Kept{}; }
    // An owner asks, before it exits, that its content be kept after it: yes only
    // when that content is the one captured last from this owner; it is then put
    // back when the owner is gone, however it leaves.
    bool acceptHandover(std::uint64_t owner);

    enum class PutBack {
        No,       // nothing to put back
        Done,     // the content captured last is back
        TooLate,  // another program has copied since: its change is read next
    };
    // The clipboard is empty: when the owner of the content captured last went
    // away (or had asked that it be kept), that content goes back on the
    // clipboard, as a retrieval gives it, unless another program has copied
    // meanwhile. A picture that does not load is reported as its retrieval
    // reports it.
    PutBack putBack();
    // The text `text`, the duplicate reference now, is not stored after all
    // (and no later text waits): the reference is the newest clip's again.
    void textNotStored(std::string_view text);

    // Stores a captured clip with the next ID (past the largest one in the table
    // when another program took that one), then lists it; its ID. A refused
    // insert raises and lists nothing, and the clip keeps its content, to be
    // tried again. Locks are not waited for: the caller retries.
    std::int64_t capture(CapturedClip& clip);
    // Create Empty Clip: an empty text clip of the program's own, stored and
    // listed, and an empty text on the clipboard (not captured); its ID.
    std::int64_t addEmpty(std::string timeStamp);

    // --- the clips --------------------------------------------------------------------
    // Puts a clip back on the clipboard, as a write of the program's own (text
    // as text, picture as picture).
    void retrieve(const ClipListEntry& entry);
    // The listed clip with this ID; AppError when none has it.
    void retrieve(std::int64_t id);
    // Any clip, always as text (a search result).
    void retrieveText(std::int64_t id);
    // Deletes a clip from the store, then from the list. When its content is
    // what goes back on the clipboard once its owner leaves, nothing goes back.
    // The IDs and the duplicate reference stay.
    void remove(std::int64_t id);
    // Deletes clips found elsewhere (the search results) one by one, each
    // committed by itself, then reads the list again. A database error ends it
    // at the failing clip: the clips deleted before it stay deleted, the list as
    // it was.
    void removeFound(const std::vector<std::int64_t>& ids);
    // Empties the table, then the list; IDs start again at 1, nothing is kept.
    void removeAll();

  private:
    // What goes back on the clipboard when the owner of the content captured last
    // goes away: on X11 content leaves with the program that copied it, where
    // users expect it to stay. Only content that was captured is kept.
    struct Kept {
        enum class Kind : std::uint8_t { None, Text, Bitmap };
        Kind kind = Kind::None;
        // Text: the duplicate reference is that content. Bitmap: the clip that holds it.
        std::int64_t clipId = 0;
        std::uint64_t owner = 0;  // the clipboard owner that offered it
        // That owner asked, before it exits, that its content be kept after it.
        bool handedOver = false;
    };
    // Inserts with the next ID, past the largest one when another program took
    // it, and lists the clip; its ID.
    std::int64_t insertAndList(NewClip& clip, int busyAttempts);
    // The text captured last, for the put-back: a long one is kept as its digest
    // alone, and is read from the newest clip when that holds it.
    bool capturedText(std::string& text);
    void forgetKeptContentOf(std::int64_t id);
    // The reference from the newest clip, when that is a text.
    void referenceFromNewest();

    ClipDatabase& store_;
    Clipboard& clipboard_;
    OwnWrite writeOwn_;
    ClipList clips_;
    bool open_ = false;
    std::int64_t lastClipId_ = 0;
    DuplicateReference reference_;
    Kept kept_;
};

}  // namespace norvessa
