#include "app/WindowCommands.h"

#include <QTimer>

#include "app/MainWindow.h"

namespace norvessa {

void WindowCommands::show() {
    window_.summon();
}

void WindowCommands::toggle() {
    window_.toggleSummoned();
}

void WindowCommands::quit() {
    QTimer::singleShot(0, &window_, [window = &window_] { window->quitNow(); });
}

}  // namespace norvessa
