#include "app/WindowCommands.h"

#include <QTimer>

#include "app/MainWindow.h"
#include "app/Summoner.h"

namespace norvessa {

void WindowCommands::show() {
    window_.summoner().summon();
}

void WindowCommands::toggle() {
    window_.summoner().toggle();
}

void WindowCommands::quit() {
    QTimer::singleShot(0, &window_, [window = &window_] { window->quitNow(); });
}

}  // namespace norvessa
