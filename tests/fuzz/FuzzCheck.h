#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzz targets are plain functions, so the same bodies run under libFuzzer
// (run-fuzzers.sh, with clang and ASan) and in the regression test over the
// stored corpus and every input that once failed (gcc, every build).
namespace norvessa::fuzz {

// A property a target checks did not hold. Under libFuzzer this aborts, so the
// input is kept as a crash artifact; the regression test reports it instead.
[[noreturn]] void fail(const std::string& what);

// Inputs on which a property fails for a reason already reported are passed
// over while fuzzing, so the fuzzer goes on to look for other faults; the
// regression test sets this to replay them (tests/fuzz/open/<target>/) and
// tells when one has been fixed.
inline bool replayOpenFindings = false;

int iniTarget(const std::uint8_t* data, std::size_t size);
int dateTimeTarget(const std::uint8_t* data, std::size_t size);
int execLineTarget(const std::uint8_t* data, std::size_t size);
int bmpTarget(const std::uint8_t* data, std::size_t size);

}  // namespace norvessa::fuzz

#define FUZZ_CHECK(condition, what)                                  \
    do {                                                             \
        if (!(condition)) ::norvessa::fuzz::fail(std::string(what)); \
    } while (false)

// One libFuzzer entry point per binary: run-fuzzers.sh defines
// NORVESSA_FUZZ_ENTRY to the target function of the binary it builds.
#ifdef NORVESSA_FUZZ_ENTRY
#include <cstdio>
#include <cstdlib>
namespace norvessa::fuzz {
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "property failed: %s\n", what.c_str());
    std::abort();
}
}  // namespace norvessa::fuzz
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ::norvessa::fuzz::NORVESSA_FUZZ_ENTRY(data, size);
}
#endif
