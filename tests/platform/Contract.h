#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clipboard.h"
#include "platform/System.h"

namespace norvessa::test {

// Drives one clipboard backend for the contract: the clipboard under test plus
// "another application" that writes and reads it (xclip and helper programs for
// the X11 backend, direct calls for the fake).
class ClipboardDriver {
  public:
    virtual ~ClipboardDriver() = default;

    virtual Clipboard& clipboard() = 0;

    // Another application takes the clipboard; each returns once the change has
    // been notified to the clipboard under test.
    virtual void otherAppWritesText(const std::string& utf8) = 0;
    virtual void otherAppWritesPng(const QImage& image) = 0;
    virtual void otherAppWritesSecretText(const std::string& utf8) = 0;
    // A text offered by an owner that counts the data requests it gets.
    virtual void otherAppOffersCountingRequests(const std::string& utf8) = 0;
    virtual int dataRequestsSeenByOwner() = 0;
    // An owner that never hands over data: with listsFormats it answers the
    // format list (announcing text) and nothing else, without it nothing at all.
    virtual void otherAppStopsAnswering(bool listsFormats) = 0;
    // The owning application ends: the clipboard is empty afterwards.
    virtual void otherAppExits() = 0;
    // Another application, started from `executable` (a copy of the usual
    // writer, made for the case inside scratchDir()), writes a text.
    virtual void otherAppWritesTextFrom(const std::string& executable, const std::string& utf8) = 0;
    // A folder of the driver's own for such programs (no links on its path).
    virtual std::string scratchDir() = 0;
    // Another application takes the clipboard with a text; returns as soon as it
    // owns it, before the event loop has run, so the change is not yet notified.
    virtual void otherAppTakesClipboardUnnotified(const std::string& utf8) = 0;
    // Another application takes the clipboard with a text, then empties it on
    // purpose (no owner) while it keeps running.
    virtual void otherAppWritesThenEmpties(const std::string& utf8) = 0;
    // Another application that follows the clipboard-manager convention takes
    // the clipboard with a text; otherAppHandsOver() then has it ask, as it does
    // before it exits, that its content be kept, and gives the answer it got.
    virtual void otherAppWritesKeepable(const std::string& utf8) = 0;
    virtual bool otherAppHandsOver() = 0;
    // An owner that announces a text and exits at the first request for it.
    virtual void otherAppLeavesAtDataRequest(const std::string& utf8) = 0;
    // A PNG whose bytes are no picture.
    virtual void otherAppWritesDamagedPng() = 0;

    // Another application reads what the program wrote.
    virtual std::string otherAppReadsText() = 0;
    virtual QImage otherAppReadsPng() = 0;
    // The bytes of one format as the program offers it (empty when it offers none).
    virtual QByteArray otherAppReadsFormat(const std::string& mime) = 0;

    // The executable path the owner lookup must find after otherAppWritesText.
    virtual std::string otherAppExecutable() = 0;

    // Change notifications the clipboard has delivered so far, with the text the
    // handler read at each.
    int notifications() const { return static_cast<int>(seen.size()); }
    std::vector<std::string> seen;
    // What changePending() said at each notification.
    std::vector<bool> pendingAtNotification;
    // Off: the handler records "<not read>" instead of reading.
    bool readOnNotify = true;
    // Runs the event loop until `count` notifications have come (or a generous
    // limit has passed, which the caller's expectations then report).
    virtual void waitForNotifications(int count) = 0;

  protected:
    // Installs the recording handler; drivers call it once their clipboard exists.
    void watch(Clipboard& cb);
};

// Drives one instance-lock backend: locks of this process and of "another
// process" on the same names.
class LockDriver {
  public:
    virtual ~LockDriver() = default;
    virtual std::unique_ptr<InstanceLock> makeLock() = 0;
    // Another process tries the lock and, when it gets it, keeps it until it ends.
    virtual LockResult otherProcessTries(const std::string& name) = 0;
    // That process is killed outright (kill -9), without releasing anything.
    virtual void otherProcessKilled() = 0;
};

struct ClipboardBackend {
    std::string name;
    std::function<std::unique_ptr<ClipboardDriver>()> make;
};

struct LockBackend {
    std::string name;
    std::function<std::unique_ptr<LockDriver>()> make;
};

inline void PrintTo(const ClipboardBackend& b, std::ostream* os) {
    *os << b.name;
}
inline void PrintTo(const LockBackend& b, std::ostream* os) {
    *os << b.name;
}

inline std::string backendName(const testing::TestParamInfo<ClipboardBackend>& info) {
    return info.param.name;
}
inline std::string lockBackendName(const testing::TestParamInfo<LockBackend>& info) {
    return info.param.name;
}

class ClipboardContract : public testing::TestWithParam<ClipboardBackend> {
  protected:
    void SetUp() override { driver = GetParam().make(); }
    void TearDown() override { driver.reset(); }
    std::unique_ptr<ClipboardDriver> driver;
};

class LockContract : public testing::TestWithParam<LockBackend> {
  protected:
    void SetUp() override { driver = GetParam().make(); }
    void TearDown() override { driver.reset(); }
    std::unique_ptr<LockDriver> driver;
};

// One read for a capture, waited for with the event loop running (the real
// backend hands its result over through it).
ClipboardContent readForCapture(Clipboard& cb, ClipboardRequest request = {});
// The picture of a BMP file as a read gives it; null when it is none.
QImage bmpImage(const QByteArray& bmp);

// A small picture with distinct pixels in every corner, to catch flips, swapped
// channels and row padding.
QImage testPicture(int width = 7, int height = 5);
// Pixel-by-pixel comparison as ARGB32; an empty text when equal.
std::string pixelDifference(const QImage& expected, const QImage& actual);

}  // namespace norvessa::test
