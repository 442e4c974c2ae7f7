#pragma once

#include <functional>
#include <string>

namespace norvessa {

class Clipboard;
class ClipList;
class Clock;
class SoundPlayer;
class TClipDatabase;
struct Settings;

// Everything one run of the capture pipeline reads and changes.
struct CaptureContext {
    Clipboard& clipboard;
    ClipList& clips;  // also carries LastClipID and LastClipText
    TClipDatabase& database;
    const Settings& settings;
    SoundPlayer& sound;
    Clock& clock;
    bool firstShowPending;
    // The capture-state panel: "Capturing" or "Duplicate Clip".
    std::function<void(const std::string&)> setCaptureState;
    std::function<void()> repaint;
};

inline constexpr const char* kOkSound = "sound/ok.wav";
inline constexpr const char* kFailSound = "sound/fail.wav";

// Turns the current clipboard content into a clip (or refuses it): text before
// bitmap, the capture filters, the duplicate rule, the sounds, the list entry,
// the owner's path and the insert. Errors are raised; what was done before stays.
void runCapturePipeline(CaptureContext& context);

}  // namespace norvessa
