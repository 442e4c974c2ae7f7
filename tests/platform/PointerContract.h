#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/System.h"

namespace norvessa::test {

// Drives one desktop backend for the pointer watch: the desktop under test and
// the user's pointer.
class PointerDriver {
  public:
    virtual ~PointerDriver() = default;
    virtual Desktop& desktop() = 0;
    // The user moves the pointer to (x, y) on the desktop.
    virtual void userMovesPointer(int x, int y) = 0;
    // The user presses the left button where the pointer is and lets it go.
    virtual void userClicks() = 0;
    // Runs the event loop until `done` holds or a generous limit has passed.
    virtual bool waitUntil(const std::function<bool()>& done) = 0;
    // Runs the event loop for a while, for what must not happen.
    virtual void settle() = 0;
};

struct PointerBackend {
    std::string name;
    std::function<std::unique_ptr<PointerDriver>()> make;
};

inline void PrintTo(const PointerBackend& b, std::ostream* os) {
    *os << b.name;
}
inline std::string pointerBackendName(const testing::TestParamInfo<PointerBackend>& info) {
    return info.param.name;
}

class PointerContract : public testing::TestWithParam<PointerBackend> {
  protected:
    void SetUp() override { driver = GetParam().make(); }
    void TearDown() override {
        if (driver) driver->desktop().watchPointer({}, {});
        driver.reset();
    }
    std::unique_ptr<PointerDriver> driver;
};

}  // namespace norvessa::test
