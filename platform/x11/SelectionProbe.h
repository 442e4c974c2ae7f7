#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct _XDisplay;

namespace norvessa {

class OwnerPath;

// Asks the CLIPBOARD owner for a target on our own X connection, independent of
// the toolkit's.
//
// convert() is a quick question: the target list, a small hint, or (as a second
// question) whether an owner that the toolkit heard nothing from answers at all.
//
// transfer() reads a target's whole content, large (INCR) transfers included,
// straight into one byte string. The toolkit's own read of plain text keeps the
// bytes, a UTF-16 copy of twice their size and a UTF-8 copy of that at the same
// time; for a text of hundreds of megabytes that is most of the program's memory.
//
// Every wait watches the owner: one whose window or client is gone is given up
// at once (XFixes selection events and the window's destruction), one that lost
// the clipboard to another gets a short grace for its late answer.
class SelectionProbe {
  public:
    explicit SelectionProbe(OwnerPath& connection);
    ~SelectionProbe();
    SelectionProbe(const SelectionProbe&) = delete;
    SelectionProbe& operator=(const SelectionProbe&) = delete;

    // Every wait also ends, as given up, when this descriptor becomes readable.
    void setWakeFd(int fd) { wakeFd_ = fd; }

    // The CLIPBOARD owner as the selection events that have arrived since the
    // last wait tell it (0: none), without a round trip; nullopt when no such
    // event has arrived (or the events are not watched). Takes those events.
    std::optional<unsigned long> ownerByEvents();

    struct Limits {
        int answerMs = 5000;  // the owner's time to answer, and to send each further part
        int wholeMs = 0;      // the time for the whole transfer; 0: no limit
        // A content larger than this is not taken (a transfer ends as TooLarge).
        std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    };

    enum class Outcome {
        NoAnswer,   // no SelectionNotify in time (or no display)
        Refused,    // the owner answered with property None
        Answered,   // the owner stored data; size and type below
        OwnerGone,  // the owner asked went away, or lost the clipboard, without an answer
    };
    struct Answer {
        Outcome outcome = Outcome::NoAnswer;
        std::string type;                // the property type's atom name ("INCR" for a large transfer)
        std::size_t size = 0;            // bytes in the property (the first chunk's size for INCR)
        std::vector<std::string> atoms;  // the atom names, when the data is a list of atoms
        std::string bytes;               // the first bytes (up to 4 KB) of 8-bit data
    };

    // Converts CLIPBOARD to `target` and waits at most timeoutMs for the answer.
    // Given the owner window asked (`owner`), its going ends the wait.
    // `meanwhile` runs once the request is sent, while the owner works on it: a
    // question to the X server there costs no round trip of its own.
    Answer convert(const std::string& target, int timeoutMs, unsigned long owner = 0,
                   const std::function<void()>& meanwhile = {});

    // As convert(), of whoever owns the clipboard when the request arrives:
    // `owner` is set to that window (0: nobody, and no answer). The owner is
    // asked right behind the request, in the same round trip.
    Answer convertPresent(const std::string& target, int timeoutMs, unsigned long& owner,
                          const std::function<void()>& meanwhile = {});

    enum class TransferOutcome {
        NoOwner,   // nobody owns the clipboard
        NoAnswer,  // the owner did not answer, or stopped sending, for answerMs
        TimedOut,  // the owner kept sending, too slowly to finish within wholeMs
        Refused,   // the owner cannot convert to the target
        Broken,    // the owner changed or left before the transfer was complete
        TooLarge,  // more than maxBytes arrived or were announced
        Complete,  // `bytes` holds the whole content
    };
    struct Transfer {
        TransferOutcome outcome = TransferOutcome::NoAnswer;
        std::string type;  // the atom name the owner gave its data
        std::string bytes;
        std::size_t size = 0;  // TooLarge: the whole size, when it was announced (0: not known)
        // TooLarge from the size the owner announced for a transfer in parts,
        // before any part was asked for.
        bool refusedUnread = false;
    };

    // Reads CLIPBOARD as `target` (8-bit data such as a text) from the owner
    // window `owner` (0: the present owner). `onPart` sees the bytes received so
    // far after each part, while the owner already prepares the next. Never asks
    // our own process: the caller must not own the clipboard, as nobody would
    // answer meanwhile.
    Transfer transfer(const std::string& target, const Limits& limits,
                      const std::function<void(const std::string& received)>& onPart = {},
                      unsigned long owner = 0);

  private:
    // Creates the window answers are delivered to, when there is none.
    unsigned long window(_XDisplay* d);
    // Sends the request and waits for the owner's SelectionNotify; false when none
    // came in time or the owner went (`wait` tells which). `property` is where
    // the answer is stored. Right after the request went out, while the owner
    // works on it, the server is asked whether `owner` (unless None) still has
    // the clipboard: a window that went before it was watched sends no event.
    // When it does not, the request went to another owner, or to none:
    // `reachedOwner` turns false and the request is given up. `meanwhile` runs
    // after that question, when the owner was reached.
    bool request(_XDisplay* d, unsigned long owner, unsigned long target, unsigned long property,
                 class AnswerWait& wait, unsigned long& answeredProperty, bool& reachedOwner,
                 const std::function<void()>& meanwhile = {});
    // Waits for the owner's SelectionNotify to a request already sent.
    bool awaitAnswer(_XDisplay* d, unsigned long target, class AnswerWait& wait,
                     unsigned long& answeredProperty);
    // Takes the queued selection events; true when there were any.
    bool takeSelectionEvents(_XDisplay* d);
    // Reads the answer of a question from the property it was stored in.
    Answer finishConvert(_XDisplay* d, unsigned long property, bool got, unsigned long answered,
                         bool ownerChanged);
    // Forgets the window: a late answer, or a transfer the owner is still
    // feeding, goes to a window nobody reads. The window lives on a while, so an
    // owner that answers late is not hit by an error for a window that is gone
    // (many owners die of that).
    void dropWindow(_XDisplay* d);
    // Destroys the windows dropped long enough ago, and forgets what arrived for them.
    void sweepDroppedWindows(_XDisplay* d);

    // An answer's type by name, asked of the server once.
    const std::string& nameOf(_XDisplay* d, unsigned long atom);
    // The names of a list of atoms ("" for one the server does not know).
    std::vector<std::string> namesOf(_XDisplay* d, const unsigned long* atoms, std::size_t count);

    OwnerPath& connection_;
    std::unordered_map<unsigned long, std::string> atomNames_;
    unsigned long window_ = 0;
    int wakeFd_ = -1;
    // XFixes selection events on this connection: their type, or -1 without the
    // extension (then the owner is asked for while a wait is quiet).
    int selectionEventType_ = -1;
    bool watchSetUp_ = false;
    struct Dropped {
        unsigned long window;
        long long droppedAtMs;  // steady clock
    };
    std::vector<Dropped> dropped_;
};

}  // namespace norvessa
