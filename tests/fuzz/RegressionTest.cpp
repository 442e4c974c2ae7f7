// Replays every stored fuzz input through its target with the regular
// compiler: the seed corpus, every input that once failed (regressions/, must
// pass) and the open findings (open/, reported and not yet fixed: skipped while
// they still fail, and a failure once they pass, so the fixture is moved).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"

namespace norvessa::fuzz {

namespace {

struct CheckFailed {
    std::string what;
};

using Target = int (*)(const std::uint8_t*, std::size_t);

struct TargetInfo {
    const char* name;
    Target run;
};

const TargetInfo kTargets[] = {
    {"ini", iniTarget},
    {"datetime", dateTimeTarget},
    {"execline", execLineTarget},
    {"bmp", bmpTarget},
};

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The failure text of a target on one input, or empty when it holds.
std::string runOne(Target target, const std::string& bytes) {
    try {
        target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const CheckFailed& f) {
        return f.what;
    }
    return {};
}

const std::filesystem::path kRoot = NORVESSA_FUZZ_DIR;

class Replay : public ::testing::TestWithParam<TargetInfo> {};

TEST_P(Replay, CorpusAndFixedFindingsHold) {
    replayOpenFindings = false;
    std::vector<std::filesystem::path> files = filesIn(kRoot / "corpus" / GetParam().name);
    ASSERT_FALSE(files.empty()) << "no seed corpus for " << GetParam().name;
    for (const auto& f : filesIn(kRoot / "regressions" / GetParam().name)) files.push_back(f);
    for (const auto& f : files) EXPECT_EQ(runOne(GetParam().run, bytesOf(f)), "") << f;
}

TEST_P(Replay, OpenFindingsStillFail) {
    const std::vector<std::filesystem::path> files = filesIn(kRoot / "open" / GetParam().name);
    if (files.empty()) GTEST_SKIP() << "no open finding for " << GetParam().name;
    replayOpenFindings = true;
    std::vector<std::string> stillOpen;
    for (const auto& f : files) {
        const std::string failure = runOne(GetParam().run, bytesOf(f));
        EXPECT_NE(failure, "") << f << " passes now: move it to regressions/" << GetParam().name
                               << "/ and drop its skip in the target";
        if (!failure.empty()) stillOpen.push_back(f.filename().string() + ": " + failure);
    }
    replayOpenFindings = false;
    if (!HasFailure()) {
        std::string all;
        for (const auto& s : stillOpen) all += "\n  " + s;
        GTEST_SKIP() << "open findings, reported and not yet fixed:" << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

[[noreturn]] void fail(const std::string& what) {
    throw CheckFailed{what};
}

}  // namespace norvessa::fuzz

int main(int argc, char** argv) {
    // As under libFuzzer: the date target reads wall-clock times in UTC.
    ::setenv("TZ", "UTC", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
