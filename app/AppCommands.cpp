/*
 * Carries out what another process asks: clip commands pass straight to the session, and its
 * results go back unchanged, while show, toggle and quit act on a start still held up by a box.
 */
#include "app/AppCommands.h"

#include <QApplication>
#include <QTimer>

#include <utility>

#include "platform/WindowRole.h"
#include "session/Session.h"
#include "store/ClipQueries.h"

namespace norvessa {

std::vector<ClipSummary> SessionCommands::list(std::int64_t count) {
    return session_.newestClips(count);
}

StoredClip SessionCommands::get(std::int64_t id) {
    return session_.storedClip(id);
}

void SessionCommands::copy(std::int64_t id) {
    session_.retrieveById(id);
}

std::int64_t SessionCommands::add(std::string text) {
    return session_.addText(std::move(text));
}

StartingCommands::StartingCommands(Session& session, std::function<void()> endStart)
    : SessionCommands(session), endStart_(std::move(endStart)) {}

void StartingCommands::show() {
    // Qt names the open modal box, so no pointer to it is kept here.
    activateNow(QApplication::activeModalWidget());
}

void StartingCommands::toggle() {
    show();
}

void StartingCommands::quit() {
    QTimer::singleShot(0, qApp, endStart_);
}

}  // namespace norvessa
