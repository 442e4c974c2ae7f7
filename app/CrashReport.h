#pragma once

namespace norvessa {

// A program that dies of a fault (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL)
// writes one report to standard error first: the signal, the faulting address
// or the process that sent it, and a backtrace of the thread that died (module
// and offset per frame, so `addr2line -e` names the line). It then dies of the
// same signal, so the exit status still says how it ended and a core dump, where
// one is enabled, is still written.
//
// A signal that already has a handler keeps it: a sanitizer's report is the
// better one, and the end signals (SIGTERM, SIGHUP) are not among these.
// Called once, first thing in main.
void installCrashReport();

}  // namespace norvessa
