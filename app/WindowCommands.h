#pragma once

#include "app/AppCommands.h"

namespace norvessa {

class MainWindow;

// The commands of a running main window: show and toggle summon it as the
// shortcut does, quit ends the program as a confirmed quit does, and the clip
// commands go to the session.
class WindowCommands final : public SessionCommands {
  public:
    WindowCommands(Session& session, MainWindow& window) : SessionCommands(session), window_(window) {}

    void show() override;
    void toggle() override;
    void quit() override;

  private:
    MainWindow& window_;
};

}  // namespace norvessa
