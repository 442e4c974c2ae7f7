#include "app/CrashReport.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace norvessa {

namespace {

struct FatalSignal {
    int number;
    const char* name;
};

constexpr std::array<FatalSignal, 5> kFatalSignals = {{
    {SIGSEGV, "SIGSEGV"},
    {SIGBUS, "SIGBUS"},
    {SIGABRT, "SIGABRT"},
    {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},
}};

// A stack overflow leaves no stack for the handler: it runs on this one (the
// main thread's; another thread's handler runs on that thread's own stack).
alignas(16) char alternateStack[64 * 1024];

// Everything below runs inside the handler: only write(2), no allocation, no
// stdio, no locks.
void writeText(const char* text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

void writeNumber(std::uintptr_t value, unsigned base) {
    char digits[2 + 2 * sizeof value + 1];
    char* end = digits + sizeof digits;
    char* p = end;
    *--p = '\0';
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    if (base == 16) {
        *--p = 'x';
        *--p = '0';
    }
    writeText(p);
}

const char* nameOf(int number) {
    for (const FatalSignal& s : kFatalSignals)
        if (s.number == number) return s.name;
    return "a fatal signal";
}

extern "C" void onFatalSignal(int number, siginfo_t* info, void*) {
    writeText("\nNorvessa: killed by ");
    writeText(nameOf(number));
    if (info != nullptr && info->si_code <= 0) {
        // kill(2), raise(3), abort(3): another process or the program itself.
        writeText(" sent by process ");
        writeNumber(static_cast<std::uintptr_t>(info->si_pid), 10);
    } else if (info != nullptr && number != SIGABRT) {
        writeText(" at address ");
        writeNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
    }
    writeText("; backtrace:\n");
    void* frames[64];
    const int count = ::backtrace(frames, static_cast<int>(std::size(frames)));
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    writeText("Norvessa: end of backtrace\n");

    // The default action from here on; the signal is blocked while this handler
    // runs, so it is delivered again as soon as the handler returns (a fault by
    // re-running the faulting instruction).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
}

}  // namespace

void installCrashReport() {
    // The first backtrace() loads the unwinder (libgcc_s), which allocates: done
    // here, never in the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t present{};
    if (::sigaltstack(nullptr, &present) == 0 && (present.ss_flags & SS_DISABLE) != 0) {
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        ::sigaltstack(&stack, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const FatalSignal& s : kFatalSignals) {
        struct sigaction present {};
        if (::sigaction(s.number, nullptr, &present) != 0) continue;
        const bool hasHandler = (present.sa_flags & SA_SIGINFO) != 0 || present.sa_handler != SIG_DFL;
        if (!hasHandler) ::sigaction(s.number, &action, nullptr);
    }
}

}  // namespace norvessa
