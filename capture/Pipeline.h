#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>

namespace norvessa {

class Clipboard;
class ClipList;
class Clock;
class SoundPlayer;
class TClipDatabase;
struct Settings;

// Everything one run of the capture pipeline reads and changes.
struct CaptureContext {
    Clipboard& clipboard;
    ClipList& clips;  // also carries lastClipId and lastClipText
    TClipDatabase& database;
    const Settings& settings;
    SoundPlayer& sound;
    Clock& clock;
    bool firstShowPending;
    // The capture-state panel: "Capturing" or "Duplicate Clip".
    std::function<void(const std::string&)> setCaptureState;
    std::function<void()> repaint;
    // Where CaptureQueue::read() reports an error of a waiting capture it had to
    // complete first; without it the first such error is raised after the read.
    std::function<void(const std::exception&)> reportError;
    // Runs a write of the program's own (ClipboardWatch::writeOwn). Given, the
    // content captured last is put back when its owner goes away and leaves the
    // clipboard empty, as a retrieval would put it back.
    std::function<void(const std::function<void()>&)> writeOwn;
};

inline constexpr const char* kOkSound = "sound/ok.wav";
inline constexpr const char* kFailSound = "sound/fail.wav";

// Turns the current clipboard content into a clip (or refuses it): text before
// bitmap, the capture filters, the duplicate rule, the sounds, the list entry,
// the owner's path and the insert. Errors are raised; what was done before stays.
// An empty clipboard whose owner went away (not one emptied on purpose) gets the
// content captured last back, unless that was not captured (a secret, a format
// switched off): no clip, no status text, the duplicate reference kept.
void runCapturePipeline(CaptureContext& context);

// An owner asks, before it exits, that its content be kept after it: yes only
// when that content is the one captured last from this owner; it is then put
// back when the owner is gone, however it leaves.
bool acceptHandover(ClipList& clips, std::uint64_t owner);

// The capture pipeline split at the clipboard read. A text clip is lost when its
// owner gives the clipboard to the next one before we asked for the text, so in a
// burst of changes the reads must not wait for the work after them (list entry,
// insert with its fsync, repaint, sound). read() does what has to happen while
// the owner is there: the secret hint, the formats, the text, the duplicate rule
// (lastClipText moves on at once, as the next read compares with it) and the
// owner's path. The rest of a text capture waits here until storeNext() or
// storeAll(), oldest first, and comes out exactly as runCapturePipeline() would
// have done it at the read: same IDs, rows, states and sounds, in the same order.
// Anything other than text is no burst matter: the waiting captures are
// completed first, then it runs through the whole pipeline at once.
class CaptureQueue {
  public:
    void read(CaptureContext& context);
    // Completes the oldest waiting capture; false when none was waiting. Errors
    // are raised; that capture is done with all the same.
    bool storeNext(CaptureContext& context);
    // Completes every waiting capture, in order. Raises the first error after
    // the others are done.
    void storeAll(CaptureContext& context);
    // A text handed over from outside the clipboard (the command line's add),
    // valid UTF-8: the waiting captures are completed first, then it is captured
    // at once as a clipboard text would be, duplicate rule included. The new
    // clip's ID, or 0 for a duplicate.
    std::int64_t addText(CaptureContext& context, std::string text, std::string creator);
    bool empty() const { return waiting_.empty(); }
    std::size_t size() const { return waiting_.size(); }
    // Held back long enough, or holding enough memory or captures, that the
    // oldest must be completed even while changes keep coming.
    bool overdue(std::chrono::steady_clock::time_point now) const;

  private:
    struct Waiting {
        std::chrono::steady_clock::time_point readAt;
        bool duplicate = false;
        // What the state panel and the speaker get, decided at the read.
        std::string sound;
        std::string title;
        std::string text;
        std::string creator;
        std::string timeStamp;
    };
    std::deque<Waiting> waiting_;
    std::size_t textsWaiting_ = 0;
    std::size_t bytesWaiting_ = 0;
};

}  // namespace norvessa
