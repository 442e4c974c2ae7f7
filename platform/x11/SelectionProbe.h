#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norvessa {

class OwnerPath;

// A second, independent way to ask the CLIPBOARD owner for a target, on our own X
// connection with a short time limit. The toolkit answers a read that timed out
// with empty data, exactly like a read of real empty data; asking the owner again
// tells the two apart: a live owner answers at once.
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

  private:
    OwnerPath& connection_;
    unsigned long window_ = 0;
};

}  // namespace norvessa
