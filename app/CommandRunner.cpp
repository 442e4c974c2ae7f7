/*
 * Runs one command from the shell without opening a window. runCommandLineCommand() fills an
 * environment with paths, streams and two callbacks, hands it to remote::runCommand() and returns
 * its status. A Qt application is created only if the holdClipboard callback is called, so the
 * other commands need no display. The database library is initialised before everything else and
 * shut down last.
 */
#include "app/CommandRunner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <iostream>
#include <iterator>

#include "core/Bmp.h"
#include "core/ProgramFolders.h"
#include "platform/Clipboard.h"
#include "platform/RealPlatform.h"
#include "platform/System.h"
#include "remote/Commands.h"
#include "remote/Protocol.h"
#include "store/ClipQueries.h"
#include "store/Library.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

// `copy` with no running copy: this process owns the clipboard until another
// program takes it, as a clipboard tool does, then ends.
int holdClipboard(int argc, char** argv, RealPlatform& platform, const StoredClip& clip, std::ostream& err) {
    // Tested before the application object exists, because Qt aborts the process when it cannot
    // open a display; this way the user gets a message and an exit status.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        err << "norvessa: copy needs an X11 display (DISPLAY is not set) when Norvessa is not running\n";
        return remote::kExitFailure;
    }
    // Qt reads this variable while the application object is constructed, so it has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    platform.startGui();
    Clipboard& clipboard = *platform.services().clipboard;
    if (clip.dataFormat == kBitmapClip)
        clipboard.setBitmap(
            bmpToBitmap(clip.bitmap.constData(), static_cast<std::size_t>(clip.bitmap.size())));
    else
        clipboard.setText(clip.text);
    QClipboard* system = QGuiApplication::clipboard();
    QObject::connect(system, &QClipboard::changed, &app, [system](QClipboard::Mode mode) {
        // Changes of the primary selection are ignored; only losing the clipboard itself ends the
        // wait.
        if (mode == QClipboard::Clipboard && !system->ownsClipboard()) QCoreApplication::quit();
    });
    // If ownership was not gained or is already gone, no later change need arrive to end the loop,
    // so it is not entered.
    if (!system->ownsClipboard()) return remote::kExitOk;
    app.exec();
    return remote::kExitOk;
}

}  // namespace

int runCommandLineCommand(int argc, char** argv, const std::vector<std::string>& args) {
    initializeDatabaseLibrary();
    // Declared outside the block so that it outlives the platform, which is destroyed at the
    // closing brace, before the database library shuts down.
    int status = remote::kExitFailure;
    {
        RealPlatform platform;
        Services early = platform.services();
        const std::string folder = platform.runtimeDirectory();
        remote::CommandEnvironment env;
        env.socketPath = folder.empty() ? std::string() : remote::socketPathIn(folder);
        env.databasePath = early.paths->folders().databasePath();
        env.executablePath = early.paths->executablePath();
        // Nothing is read until the callback runs, so a command that does not call it never waits
        // for input. The stream buffer iterators take every byte up to end of input, spaces and
        // newlines included.
        env.readInput = [] {
            std::cin >> std::noskipws;
            return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        };
        // Captures by reference, which holds because runCommand() returns before the platform and
        // the arguments go out of scope.
        env.holdClipboard = [&](const StoredClip& clip, std::ostream& err) {
            return holdClipboard(argc, argv, platform, clip, err);
        };
        env.out = &std::cout;
        env.err = &std::cerr;
        std::ios::sync_with_stdio(true);
        status = remote::runCommand(args, env);
        std::cout.flush();
    }
    shutdownDatabaseLibrary();
    return status;
}

}  // namespace norvessa
