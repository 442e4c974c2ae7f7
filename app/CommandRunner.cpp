#include "app/CommandRunner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <errno.h>
#include <unistd.h>

#include <algorithm>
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

// All of standard input, read in large blocks into one buffer that room was
// made for once: the largest add's worth of address space, of which only what
// arrives takes memory. One byte beyond the largest add is read, so that a
// larger input is told apart, and no more.
std::string readStandardInput() {
    const std::size_t most = remote::kMaxPayload + 1;
    std::string input;
    input.reserve(most);
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    while (input.size() < most) {
        const std::size_t at = input.size();
        input.resize(std::min(most, at + kBlock));
        const ssize_t n = ::read(STDIN_FILENO, input.data() + at, input.size() - at);
        if (n < 0 && errno == EINTR) {
            input.resize(at);
            continue;
        }
        input.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0) break;
    }
    return input;
}

// `copy` with no running copy: this process owns the clipboard until another
// program takes it, as a clipboard tool does, then ends.
int holdClipboard(int argc, char** argv, RealPlatform& platform, const StoredClip& clip, std::ostream& err) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        err << "norvessa: copy needs an X11 display (DISPLAY is not set) when Norvessa is not running\n";
        return remote::kExitFailure;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    platform.startGui();
    Clipboard& clipboard = *platform.services().clipboard;
    if (clip.kind == ClipKind::Bitmap)
        clipboard.setBitmap(
            bmpToBitmap(clip.bitmap.constData(), static_cast<std::size_t>(clip.bitmap.size())));
    else
        clipboard.setText(clip.text);
    QClipboard* system = QGuiApplication::clipboard();
    QObject::connect(system, &QClipboard::changed, &app, [system](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !system->ownsClipboard()) QCoreApplication::quit();
    });
    if (!system->ownsClipboard()) return remote::kExitOk;
    app.exec();
    return remote::kExitOk;
}

}  // namespace

int runCommandLineCommand(int argc, char** argv, const std::vector<std::string>& args) {
    initializeDatabaseLibrary();
    int status = remote::kExitFailure;
    {
        RealPlatform platform;
        Services early = platform.services();
        remote::CommandEnvironment env;
        const std::string folder = platform.runtimeDirectory(env.noSocketReason);
        env.socketPath = folder.empty() ? std::string() : remote::socketPathIn(folder);
        env.databasePath = early.paths->folders().databasePath();
        env.executablePath = early.paths->executablePath();
        env.readInput = [] { return readStandardInput(); };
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
