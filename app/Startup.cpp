#include "app/Startup.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AlreadyRunningWindow.h"
#include "app/AppCommands.h"
#include "app/AppWindows.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/CommandRunner.h"
#include "app/DatabaseNotFoundWindow.h"
#include "app/EndSignals.h"
#include "app/MainWindow.h"
#include "app/RemoteControl.h"
#include "cliplist/ClipPreload.h"
#include "core/ProgramFolders.h"
#include "platform/RealPlatform.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "platform/skin/ErrorBox.h"
#include "platform/skin/Skin.h"
#include "remote/Server.h"
#include "session/Session.h"
#include "store/ClipDatabase.h"
#include "store/Library.h"

namespace norvessa {

namespace {

constexpr const char* kMutexName = "Norvessa V4.0";

bool chooseDisplay() {
    // The windows are X11 windows, also on a Wayland desktop (through XWayland):
    // docking, always on top, the shortcut and the typed paste need what X11
    // allows. Only the clipboard is the backend's own (see makeDisplayBackend),
    // so this choice stays whichever backend serves it.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    std::fprintf(stderr,
                 "Norvessa needs an X11 display (DISPLAY is not set). On a Wayland session, "
                 "start it where XWayland is available.\n");
    return false;
}

// The look of every window; an installed program's own icon folder first.
void applyLook(NorvessaApplication& app, const ProgramFolders& folders) {
    if (!folders.portable) skin::addIconFolder(QString::fromStdString(folders.dataDir + "../icons"));
    skin::apply(app);
}

int runAlreadyRunning(int argc, char** argv, const ProgramFolders& folders) {
    NorvessaApplication app(argc, argv);
    applyLook(app, folders);
    AlreadyRunningWindow form;
    form.show();
    return app.exec();
}

// A start that cannot go on for a reason the user must read: the reason in the
// program's error box, then the end.
int runStartupError(int argc, char** argv, const ProgramFolders& folders, const std::string& text) {
    std::fprintf(stderr, "Norvessa: %s\n", text.c_str());
    NorvessaApplication app(argc, argv);
    applyLook(app, folders);
    SkinErrorBox box;
    box.show(text);
    return 1;
}

int runDatabaseNotFound(int argc, char** argv, const ProgramFolders& folders) {
    NorvessaApplication app(argc, argv);
    applyLook(app, folders);
    DatabaseNotFoundWindow form;
    form.show();
    return app.exec();
}

}  // namespace

int runProgram(int argc, char** argv) {
    int exitCode = 0;
    switch (readCommandLine(argc, argv, exitCode)) {
        case NextStep::StartProgram:
            break;
        case NextStep::RunCommand:
            // A command talks to the running copy or works on the database; it
            // needs no window, and a display only to hold the clipboard itself.
            return runCommandLineCommand(argc, argv, std::vector<std::string>(argv + 1, argv + argc));
        case NextStep::Exit:
            return exitCode;
    }
    if (!chooseDisplay()) return 1;
    // A write past a file-size limit then fails with an error the user is shown,
    // instead of ending the program with all its windows.
    std::signal(SIGXFSZ, SIG_IGN);
    initializeDatabaseLibrary();
    RealPlatform platform;
    Services early = platform.services();
    const ProgramFolders& folders = early.paths->folders();

    if (early.lock->acquire(kMutexName) == LockResult::AlreadyHeld) {
        const int rc = runAlreadyRunning(argc, argv, folders);
        early.lock->release();
        shutdownDatabaseLibrary();
        return rc;
    }

    const std::string database = folders.databasePath();
    std::string problem;
    const bool prepared = prepareUserFiles(folders, problem);
    if (!prepared) std::fprintf(stderr, "Norvessa: %s\n", problem.c_str());

    // The guard above lives in the runtime folder, which another environment
    // (su, ssh -X, no logind) puts elsewhere; the one beside the database keeps
    // every copy of this database out, wherever it was started from. A missing
    // database gets no lock file: its window below creates nothing.
    if (const std::string foreign = prepared ? foreignDatabaseProblem(database) : std::string();
        !foreign.empty()) {
        const int rc = runStartupError(argc, argv, folders, foreign);
        shutdownDatabaseLibrary();
        return rc;
    }

    struct stat st {};
    if (prepared && ::stat(database.c_str(), &st) == 0) {
        std::string whyNot;
        const LockResult held = platform.lockDatabase(database, whyNot);
        if (held == LockResult::AlreadyHeld) {
            const int rc = runAlreadyRunning(argc, argv, folders);
            early.lock->release();
            shutdownDatabaseLibrary();
            return rc;
        }
        if (held == LockResult::Failed)
            std::fprintf(stderr,
                         "Norvessa: no lock beside the database (%s): a copy of it started elsewhere "
                         "is not kept out\n",
                         whyNot.c_str());
    }
    if (!prepared || !probeDatabase(database)) {
        // The guard stays held until the process ends, so a copy started meanwhile
        // is told that one is running.
        const int rc = runDatabaseNotFound(argc, argv, folders);
        shutdownDatabaseLibrary();
        return rc;
    }

    // The command line's way in: a socket beside the instance lock, in the same
    // private folder, listening from now on, so that a command given while the
    // program starts waits for it (an add on its own could go past the list being
    // read). Without a socket the program runs on without it. It is answered by
    // the main window's commands once that is there, before then by those of the
    // start (an error box of the start may be waiting for the user).
    AppCommands* commands = nullptr;
    remote::Server commandLine([&](remote::Request& r) {
        if (commands) return answerCommandLine(*commands, r);
        return remote::Reply{false, "Norvessa is ending"};
    });
    std::string noSocket;
    if (const std::string folder = platform.runtimeDirectory(noSocket); !folder.empty())
        commandLine.listen(remote::socketPathIn(folder));
    else
        std::fprintf(stderr,
                     "Norvessa: no command-line socket, %s: norvessa show, toggle and quit cannot reach "
                     "this copy (set XDG_RUNTIME_DIR to a private folder)\n",
                     noSocket.c_str());

    // From here on a SIGTERM or SIGHUP is a quit without asking, not an end in
    // the middle of whatever the program was doing.
    EndSignals endSignals;
    int rc = 0;
    {
        // The clip list is read, and the font configuration loaded, while the
        // toolkit starts and the windows are built.
        auto preload = std::make_unique<ClipPreload>(database);
        platform.startFontLoad();
        // Errors are shown in the program's own skin, above its windows.
        SkinErrorBox errorBox;
        NorvessaApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        applyLook(app, folders);
        platform.startGui();
        watchCloseKey();
        Services services = platform.services();
        services.errors = &errorBox;
        app.setErrorBox(services.errors);

        Session session(services);
        session.readAhead(std::move(preload));
        AppWindows windows;
        // An end asked for while the main window is still being made (an error
        // box of the start is open) closes that box and ends there: the window
        // never showed, so it has no position to keep.
        MainWindow* shown = nullptr;
        bool endAsked = false;
        QObject endContext;
        const auto endNow = [&shown, &endAsked] {
            endAsked = true;
            if (shown) shown->quitNow(true);
            // Ends every loop, also that of a dialog or an error box still open,
            // and a quit already under way.
            QCoreApplication::exit(0);
        };
        endSignals.deliverTo(&endContext, endNow);
        // The command line is answered from here on: an error box of the start
        // runs the event loop, and with it the server, while it waits for the user.
        StartingCommands starting(session, endNow);
        commands = &starting;
        commandLine.serve();
        auto window = std::make_unique<MainWindow>(session, windows);
        commands = nullptr;
        if (!endAsked) {
            windows.mainWindow = window.get();
            windows.makeOnFirstUse = true;
            window->show();
            // The properties windows open from a pointer resting on a row; made in
            // the middle of that pointer's handling, a window could miss the rest
            // that opens it. They are made as soon as the main window is up.
            QTimer::singleShot(0, window.get(), [&windows] {
                windows.clipPropertiesWindow();
                windows.foundClipPropertiesWindow();
            });
            shown = window.get();
            commands = &window->commands();
            rc = app.exec();
            commands = nullptr;
            shown = nullptr;
        }
        commandLine.close();
        window.reset();
    }
    early.lock->release();
    shutdownDatabaseLibrary();
    return rc;
}

}  // namespace norvessa
