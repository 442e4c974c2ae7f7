#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>

#include <QByteArray>

#include "history/CaptureState.h"
#include "history/ClipHistory.h"

namespace norvessa {

class Clipboard;
class Clock;
class ErrorBox;
class SoundPlayer;
struct ClipboardContent;
struct ClipboardRequest;
struct Settings;

// What the capture works with for the whole run, given once.
struct CaptureServices {
    ClipHistory& history;
    const Settings& settings;
    SoundPlayer& sound;
    Clock& clock;
    // Where the queue reports an error of a waiting capture it had to complete
    // first, or of one that waits, and tells a refusal the user need not answer
    // (a size an owner only announced) in a box that holds nobody up. Without
    // it the first such error is raised.
    ErrorBox* errors = nullptr;
    // The capture-state panel follows Capturing and Duplicate.
    std::function<void(CaptureState)> showState;
    // Until the main window is first shown, a duplicate is refused without the
    // fail sound. Without it the window is taken as shown.
    std::function<bool()> firstShowPending;
    // After each capture operation of the scheduler, once the outermost one has
    // ended (an error box of a capture may run the events, and another capture
    // with them): where the bounds of the history are applied.
    std::function<void()> captured;
};

inline constexpr const char* kOkSound = "sound/ok.wav";
inline constexpr const char* kFailSound = "sound/fail.wav";

// Turns the current clipboard content into a clip (or refuses it): text before
// bitmap, the capture filters, the duplicate rule, the sounds, the owner's path,
// the insert and the list entry. For clipboards that answer at once. Errors are
// raised; a clip that is not stored is not listed.
// An empty clipboard whose owner went away (not one emptied on purpose) gets the
// content captured last back, unless that was not captured (a secret, a format
// switched off): no clip, no status text, the duplicate reference kept.
void runCapturePipeline(const CaptureServices& services, Clipboard& clipboard);

// The capture pipeline split at the clipboard read. add() takes what one read
// found (the secret hint, the formats, the text or picture, the owner's path)
// and decides at once what the duplicate rule needs (the history's reference
// moves on, as the next read compares with it). The rest (state, sound, insert, list entry)
// waits here, oldest first, until storeNext() or storeAll(), and comes out as
// if done at the read: same IDs, rows, states and sounds, in the same order.
//
// A clip is listed only once its row is in the database. An insert refused for
// a lock (another program holding the file) is tried again for some seconds, a
// few times a second; one refused for a full disk waits for room, tried again
// every second, with one error shown. Meanwhile the captures that follow wait
// behind it, up to a bound; beyond that they are dropped, with one message. A
// clip that finally cannot be stored is not listed, and its error says so.
class CaptureQueue {
  public:
    explicit CaptureQueue(const CaptureServices& services) : s_(services) {}

    // What to ask the clipboard for under these settings and this database.
    ClipboardRequest request() const;
    // Takes what a read (asked for with `asked`) found through the capture
    // rules. An error of the read is raised, and nothing is listed. True when it
    // put the content captured last back on the clipboard: what changed before
    // then is superseded, and needs no read. A read that began before the main
    // window was first shown is judged as of then (`readBeforeShow`): a duplicate
    // is refused without the fail sound, and leaves the state text the first
    // show wrote.
    bool add(ClipboardContent content, const ClipboardRequest& asked, bool readBeforeShow = false);
    // Reads through the clipboard's read, which must answer at once, and adds.
    void read(Clipboard& clipboard);

    enum class Store {
        Nothing,  // none was waiting
        Done,     // the oldest is stored, or was a duplicate, or failed for good
        Blocked,  // the oldest waits for a lock to go or for room (retryAt())
    };
    // Completes the oldest waiting capture, or tries to. A final failure is
    // raised; that capture is done with all the same.
    Store storeNext();
    // Completes the waiting captures in order until one is blocked. Raises the
    // first error after the others are done.
    void storeAll();
    // A text handed over from outside the clipboard (the command line's add),
    // valid UTF-8: the waiting captures are completed first, then it is captured
    // at once as a clipboard text would be, duplicate rule included. The new
    // clip's ID, or 0 for a duplicate. When it cannot be stored now (the
    // database is locked or full), it is not kept and that is raised.
    std::int64_t addText(std::string text, std::string creator);
    bool empty() const { return waiting_.empty(); }
    std::size_t size() const { return waiting_.size(); }
    // Held back long enough, or holding enough memory or captures, that the
    // oldest must be completed even while changes keep coming.
    bool overdue(std::chrono::steady_clock::time_point now) const;
    // The oldest waits for a lock or for room; when to try it again.
    bool blocked() const { return blocked_; }
    std::chrono::steady_clock::time_point retryAt() const;
    // Drops every waiting capture (no database to write them to any more).
    void clear();

  private:
    struct Waiting {
        std::chrono::steady_clock::time_point readAt;
        bool duplicate = false;
        bool announced = false;  // state and sound given
        bool readBeforeShow = false;
        // What the state panel and the speaker get, decided at the read.
        std::string sound;
        CapturedClip clip;
        std::uint64_t read = 0;  // which read it came from (reads_ then)
        std::chrono::steady_clock::time_point nextTry;
    };
    void push(Waiting w);
    Waiting pop();
    std::size_t bytesOf(const Waiting& w) const;
    // The reference after a text that is not stored: the newest stored clip's.
    void referenceAfterFailure(const Waiting& w);
    void announce(Waiting& w);
    void failFront();
    bool firstShowPending() const { return s_.firstShowPending && s_.firstShowPending(); }
    // Reports an error of a capture that is not the caller's own, or raises it.
    void report(const std::exception& e);

    CaptureServices s_;

    std::deque<Waiting> waiting_;
    // Reads taken so far.
    std::uint64_t reads_ = 0;
    std::size_t bytesWaiting_ = 0;
    bool blocked_ = false;
    // The error that blocks the oldest, shown once; and whether the drops beyond
    // the bound were told of.
    std::string blockedBy_;
    std::chrono::steady_clock::time_point blockedSince_;
    bool blockedShown_ = false;
    bool dropsShown_ = false;
};

}  // namespace norvessa
