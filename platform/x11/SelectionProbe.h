#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace norvessa {

class OwnerPath;

// Asks the CLIPBOARD owner for a target on our own X connection, independent of
// the toolkit's.
//
// convert() is the quick second question: the toolkit answers a read that timed
// out with empty data, exactly like a read of real empty data; asking the owner
// again tells the two apart, as a live owner answers at once.
//
// transfer() reads a target's whole content, large (INCR) transfers included,
// straight into one byte string. The toolkit's own read of plain text keeps the
// bytes, a UTF-16 copy of twice their size and a UTF-8 copy of that at the same
// time; for a text of hundreds of megabytes that is most of the program's memory.
class SelectionProbe {
  public:
    explicit SelectionProbe(OwnerPath& connection);
    ~SelectionProbe();
    SelectionProbe(const SelectionProbe&) = delete;
    SelectionProbe& operator=(const SelectionProbe&) = delete;

    enum class Outcome {
        NoAnswer,  // no SelectionNotify in time (or no display)
        Refused,   // the owner answered with property None
        Answered,  // the owner stored data; size and type below
    };
    struct Answer {
        Outcome outcome = Outcome::NoAnswer;
        std::string type;                // the property type's atom name ("INCR" for a large transfer)
        std::size_t size = 0;            // bytes in the property (the first chunk's size for INCR)
        std::vector<std::string> atoms;  // the atom names, when the data is a list of atoms
        std::string bytes;               // the first bytes (up to 4 KB) of 8-bit data
    };

    // Converts CLIPBOARD to `target` and waits at most timeoutMs for the answer.
    Answer convert(const std::string& target, int timeoutMs);

    enum class TransferOutcome {
        NoOwner,   // nobody owns the clipboard
        NoAnswer,  // the owner did not answer, or stopped sending, for timeoutMs
        Refused,   // the owner cannot convert to the target
        Broken,    // the owner changed or left before the transfer was complete
        Complete,  // `bytes` holds the whole content
    };
    struct Transfer {
        TransferOutcome outcome = TransferOutcome::NoAnswer;
        std::string type;  // the atom name the owner gave its data
        std::string bytes;
    };

    // Reads CLIPBOARD as `target` (8-bit data such as a text), waiting at most
    // timeoutMs for the answer and for each further part of a large transfer.
    // `onPart` sees the bytes received so far after each part, while the owner
    // already prepares the next. Never asks our own process: the caller must not
    // own the clipboard, as nobody would answer meanwhile.
    Transfer transfer(const std::string& target, int timeoutMs,
                      const std::function<void(const std::string& received)>& onPart = {});

  private:
    // Creates the window answers are delivered to, when there is none.
    unsigned long window(_XDisplay* d);
    // Sends the request and waits for the owner's SelectionNotify; false when none
    // came within timeoutMs, or, given an `owner` window, as soon as another
    // owns the clipboard. `property` is where the answer is stored.
    bool request(_XDisplay* d, unsigned long target, unsigned long property, int timeoutMs,
                 unsigned long owner, unsigned long& answeredProperty);
    // Forgets the window: a late answer, or a transfer the owner is still
    // feeding, goes to a window nobody reads. The window lives on a while, so an
    // owner that answers late is not hit by an error for a window that is gone
    // (many owners die of that).
    void dropWindow(_XDisplay* d);
    // Destroys the windows dropped long enough ago, and forgets what arrived for them.
    void sweepDroppedWindows(_XDisplay* d);

    OwnerPath& connection_;
    unsigned long window_ = 0;
    struct Dropped {
        unsigned long window;
        long long droppedAtMs;  // steady clock
    };
    std::vector<Dropped> dropped_;
};

}  // namespace norvessa
