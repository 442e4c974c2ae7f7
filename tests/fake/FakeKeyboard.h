#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/KeyChord.h"
#include "platform/Keyboard.h"

namespace norvessa {

class FakeClipboard;

// The key combinations held on one fake desktop: each FakeGlobalShortcut is one
// program; destroying it is that program ending, which frees its grab.
class FakeKeyTable {
  public:
    std::vector<std::pair<KeyChord, const void*>> held;
};

class FakeGlobalShortcut : public GlobalShortcut {
  public:
    explicit FakeGlobalShortcut(std::shared_ptr<FakeKeyTable> table = nullptr);
    ~FakeGlobalShortcut() override;

    ShortcutResult grab(const std::string& sequence) override;
    void release() override;
    void setPressedHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    // The user presses `sequence` (Qt's portable text): the program holding it is
    // told. True when one did.
    bool userPresses(const std::string& sequence);
    // What is held now, as Qt's portable text; empty when nothing.
    std::string heldSequence() const { return heldText_; }
    // The desktop has no keyboard to grab on.
    bool unavailable = false;
    std::shared_ptr<FakeKeyTable> table() const { return table_; }

  private:
    std::shared_ptr<FakeKeyTable> table_;
    std::optional<KeyChord> mine_;
    std::string heldText_;
    std::function<void()> handler_;
};

// Windows of a fake desktop, each with one text field; pasting appends the fake
// clipboard's text to the field of the window with the focus.
class FakeKeyboardFocus : public KeyboardFocus {
  public:
    explicit FakeKeyboardFocus(FakeClipboard* clipboard = nullptr) : clipboard_(clipboard) {}

    std::uint64_t activeWindow() override { return active; }
    bool activate(std::uint64_t window, int timeoutMs) override;
    bool typePaste(PasteKeys keys) override;

    // Another program opens a window (it takes the focus); its id.
    std::uint64_t openWindow();
    void closeWindow(std::uint64_t window) { fields.erase(window); }

    std::uint64_t active = 0;
    std::map<std::uint64_t, std::string> fields;
    std::vector<std::uint64_t> activations;
    std::vector<PasteKeys> pastes;
    bool typingFails = false;

  private:
    FakeClipboard* clipboard_;
    std::uint64_t next_ = 0x400001;
};

}  // namespace norvessa
