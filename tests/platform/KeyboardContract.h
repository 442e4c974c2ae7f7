#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Keyboard.h"

namespace norvessa::test {

// Drives one global-shortcut backend: every makeShortcut() is another program
// on the same desktop, and the user's keyboard.
class ShortcutDriver {
  public:
    virtual ~ShortcutDriver() = default;
    virtual std::unique_ptr<GlobalShortcut> makeShortcut() = 0;
    // The user presses and releases `keys` (Qt's portable text), with Caps Lock
    // and Num Lock on when `locksOn`.
    virtual void userPresses(const std::string& keys, bool locksOn = false) = 0;
    // The user holds `keys` down for a second (long enough for the key to repeat)
    // and lets go.
    virtual void userHolds(const std::string& keys) = 0;
    // Runs the event loop until `done` holds or a generous limit has passed.
    virtual bool waitUntil(const std::function<bool()>& done) = 0;
    // Runs the event loop for a while, for what must not happen.
    virtual void settle() = 0;
};

// Drives one focus-and-paste backend: windows with a text field of other
// programs, and the clipboard of the program under test.
class FocusDriver {
  public:
    virtual ~FocusDriver() = default;
    virtual KeyboardFocus& focus() = 0;
    // Another program opens a window with a text field, which takes the focus;
    // returns that window once it has the focus.
    virtual std::uint64_t openTextField() = 0;
    virtual void closeTextField(std::uint64_t window) = 0;
    // The field's text once it equals `expected` (or whatever it holds when a
    // generous limit has passed).
    virtual std::string fieldText(std::uint64_t window, const std::string& expected) = 0;
    // The program under test puts a text on the clipboard.
    virtual void ownClipboardText(const std::string& utf8) = 0;
};

struct ShortcutBackend {
    std::string name;
    std::function<std::unique_ptr<ShortcutDriver>()> make;
};

struct FocusBackend {
    std::string name;
    std::function<std::unique_ptr<FocusDriver>()> make;
};

inline void PrintTo(const ShortcutBackend& b, std::ostream* os) {
    *os << b.name;
}
inline void PrintTo(const FocusBackend& b, std::ostream* os) {
    *os << b.name;
}
inline std::string shortcutBackendName(const testing::TestParamInfo<ShortcutBackend>& info) {
    return info.param.name;
}
inline std::string focusBackendName(const testing::TestParamInfo<FocusBackend>& info) {
    return info.param.name;
}

class ShortcutContract : public testing::TestWithParam<ShortcutBackend> {
  protected:
    void SetUp() override { driver = GetParam().make(); }
    void TearDown() override { driver.reset(); }
    std::unique_ptr<ShortcutDriver> driver;
};

class FocusContract : public testing::TestWithParam<FocusBackend> {
  protected:
    void SetUp() override { driver = GetParam().make(); }
    void TearDown() override { driver.reset(); }
    std::unique_ptr<FocusDriver> driver;
};

}  // namespace norvessa::test
