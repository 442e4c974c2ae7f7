#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace norvessa {

class Session;
struct ClipSummary;
struct StoredClip;

// What the running copy does when another process asks: the command line's
// socket calls it, and any other way in (a D-Bus adaptor) can call the same.
// A command that cannot be done raises an error whose text the caller passes on.
class AppCommands {
  public:
    virtual ~AppCommands() = default;

    // The window shown as the shortcut shows it.
    virtual void show() = 0;
    // Shown, or sent back the way it came while it is active.
    virtual void toggle() = 0;
    // The program ends without asking, once the event being handled is done
    // (so that the caller can answer first).
    virtual void quit() = 0;
    // The newest `count` clips, newest first.
    virtual std::vector<ClipSummary> list(std::int64_t count) = 0;
    // The clip with this ID, its content read; AppError when no clip has it.
    virtual StoredClip get(std::int64_t id) = 0;
    // The listed clip with this ID back on the clipboard, as a click on its row
    // puts it; AppError when no listed clip has it.
    virtual void copy(std::int64_t id) = 0;
    // A text captured at once as a clip of the program's own (taken, not
    // copied: it may be hundreds of megabytes); its ID, 0 for a duplicate.
    virtual std::int64_t add(std::string text) = 0;
};

// The clip commands go to the session; what becomes of the window is left to
// the one who shows it.
class SessionCommands : public AppCommands {
  public:
    explicit SessionCommands(Session& session) : session_(session) {}

    std::vector<ClipSummary> list(std::int64_t count) override;
    StoredClip get(std::int64_t id) override;
    void copy(std::int64_t id) override;
    std::int64_t add(std::string text) override;

  protected:
    Session& session() const { return session_; }

  private:
    Session& session_;
};

// While the start is held up before the main window is made (an error box of
// the start waits for the user): the clip commands go to the session as they
// would later, show and toggle bring the box to the front (the window follows
// once it is answered), and quit ends the start by `endStart`.
class StartingCommands final : public SessionCommands {
  public:
    StartingCommands(Session& session, std::function<void()> endStart);

    void show() override;
    void toggle() override;
    void quit() override;

  private:
    std::function<void()> endStart_;
};

}  // namespace norvessa
