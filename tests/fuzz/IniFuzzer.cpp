// option.ini as anyone may have left it: arbitrary bytes are read as the file,
// every key the program knows is read, then one key is written the way the
// program writes it and the file is read again.
//
// Properties: no read fails or returns more than 2047 bytes; an integer read
// agrees with the profile conversion of the value text; after the write, that
// key reads back as written and every other key reads exactly as before.
#include <array>
#include <cstring>
#include <string>

#include "settings/IniFile.h"
#include "tests/fuzz/FuzzCheck.h"

namespace norvessa::fuzz {

namespace {

struct Key {
    const char* section;
    const char* key;
};

constexpr std::array<Key, 14> kKeys{{
    {"Position", "PositionX"},
    {"Position", "PositionY"},
    {"Auto-Hide", "Auto-Hide Top"},
    {"Auto-Hide", "Auto-Hide Left"},
    {"Auto-Hide", "Auto-Hide Right"},
    {"Auto-Hide", "Auto-Hide Bottom"},
    {"Sound", "EnableSound"},
    {"Capture", "EnableText"},
    {"Capture", "EnableImage"},
    {"Capture", "EnableCapture"},
    {"Others", "RunAtWindowsStart"},
    {"Others", "EnableTransparent"},
    {"Others", "TransparentValue"},
    {"Others", "FirstUse"},
}};

// Never a value the file can hold: it has a line break.
const std::string kMissing = "\n<missing>";

std::string describe(const Key& k) {
    return std::string("[") + k.section + "] " + k.key;
}

}  // namespace

int iniTarget(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const IniSnapshot file(text);

    std::array<std::string, kKeys.size()> before;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const Key& k = kKeys[i];
        before[i] = file.readString(k.section, k.key, kMissing);
        FUZZ_CHECK(before[i] == kMissing || before[i].size() <= 2047,
                   "value over 2047 bytes: " + describe(k));
        std::int32_t parsed = 0;
        const bool converts = before[i] != kMissing && parseIniInteger(before[i], parsed);
        const std::int32_t expected = converts ? parsed : 12345;
        FUZZ_CHECK(file.readInteger(k.section, k.key, 12345) == expected,
                   "integer read disagrees: " + describe(k));
        FUZZ_CHECK(file.readBool(k.section, k.key, true) == (converts ? parsed != 0 : true),
                   "boolean read disagrees: " + describe(k));
    }

    // Which key and which value: from the input, so the fuzzer steers both.
    const std::size_t which = size == 0 ? 0 : data[0] % kKeys.size();
    std::int32_t value = 0;
    std::memcpy(&value, data + (size >= 5 ? 1 : 0), size >= 5 ? 4 : 0);
    const Key& target = kKeys[which];
    const std::string written = iniTextWithValue(text, target.section, target.key, std::to_string(value));
    const IniSnapshot after(written);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const Key& k = kKeys[i];
        const std::string now = after.readString(k.section, k.key, kMissing);
        if (i == which) {
            FUZZ_CHECK(now == std::to_string(value), "written key does not read back: " + describe(k));
        } else {
            FUZZ_CHECK(now == before[i], "writing " + describe(target) + " changed " + describe(k));
        }
    }
    return 0;
}

}  // namespace norvessa::fuzz
