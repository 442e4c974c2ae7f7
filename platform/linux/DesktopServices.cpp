#include "platform/linux/DesktopServices.h"

#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include "core/Error.h"

namespace norvessa {

std::string ProcAppPaths::executablePath() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
}

const ProgramFolders& ProcAppPaths::folders() {
    if (!folders_) folders_ = chooseProgramFolders(executablePath());
    return *folders_;
}

void QtUrlOpener::open(const std::string& fileOrUrl) {
    const QString text = QString::fromStdString(fileOrUrl);
    // A path (absolute, or relative to the working directory) is a local file;
    // anything with a scheme ("http:", "mailto:") is handed over as it is.
    const QUrl url = text.startsWith(QLatin1Char('/'))
                         ? QUrl::fromLocalFile(text)
                         : QUrl::fromUserInput(text, QDir::currentPath(), QUrl::AssumeLocalFile);
    // The browser would only show its own page for a file that is not there
    // (or nothing at all).
    if (url.isLocalFile() && ::access(url.toLocalFile().toLocal8Bit().constData(), R_OK) != 0)
        throw AppError("Unable to open " + fileOrUrl + " (" + std::strerror(errno) + ")");
    // False when the desktop has no launcher (xdg-open, a browser) at all; Qt
    // would only say so on standard error.
    if (!QDesktopServices::openUrl(url))
        throw AppError("Unable to open " + fileOrUrl + " (no program on this desktop opens it)");
}

std::uint32_t SystemClock::tickCount() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

QDateTime SystemClock::now() {
    return QDateTime::currentDateTime();
}

}  // namespace norvessa
