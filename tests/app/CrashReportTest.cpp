// The report a fatal signal writes before the program dies of it. Each case
// runs in a child process (a death test) with the signal's default action
// restored first, so a sanitizer's own handler does not stand in for ours.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/CrashReport.h"

namespace norvessa {
namespace {

void restoreDefault(int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
}

TEST(CrashReport, EachFatalSignalIsReportedAndStillEndsTheProcess) {
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGSEGV, "SIGSEGV"},
                 {SIGBUS, "SIGBUS"},
                 {SIGABRT, "SIGABRT"},
                 {SIGFPE, "SIGFPE"},
                 {SIGILL, "SIGILL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The frames name this executable, so a line can be resolved with addr2line.
        const std::string report = std::string("Norvessa: killed by ") + c.name +
                                   " sent by process [0-9]+; backtrace:\n.*crash_report_tests\\(.*\n"
                                   "Norvessa: end of backtrace\n";
        EXPECT_EXIT(
            {
                restoreDefault(c.number);
                installCrashReport();
                std::raise(c.number);
            },
            testing::KilledBySignal(c.number), report);
    }
}

TEST(CrashReport, AFaultNamesItsAddress) {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    char address[32];
    std::snprintf(address, sizeof address, "%p", page);
    EXPECT_EXIT(
        {
            restoreDefault(SIGSEGV);
            installCrashReport();
            *static_cast<volatile char*>(page) = 1;
        },
        testing::KilledBySignal(SIGSEGV),
        std::string("killed by SIGSEGV at address ") + address + "; backtrace");
    munmap(page, 4096);
}

extern "C" void ownHandler(int) {}

TEST(CrashReport, AHandlerAlreadyThereIsKept) {
    EXPECT_EXIT(
        {
            restoreDefault(SIGBUS);
            struct sigaction own {};
            own.sa_handler = ownHandler;
            sigemptyset(&own.sa_mask);
            sigaction(SIGBUS, &own, nullptr);
            installCrashReport();
            struct sigaction after {};
            sigaction(SIGBUS, nullptr, &after);
            std::_Exit(after.sa_handler == ownHandler ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace norvessa
