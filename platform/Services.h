#pragma once

namespace norvessa {

class Clipboard;
class Desktop;
class SoundPlayer;
class UrlOpener;
class AutostartEntry;
class InstanceLock;
class AppPaths;
class ErrorBox;
class Clock;
class GlobalShortcut;
class KeyboardFocus;

// The one set of platform services the application is given at start. Real
// ones come from RealPlatform; tests hand in fakes. Nothing reaches for a
// global backend.
struct Services {
    Clipboard* clipboard = nullptr;
    Desktop* desktop = nullptr;
    SoundPlayer* sound = nullptr;
    UrlOpener* urls = nullptr;
    AutostartEntry* autostart = nullptr;
    InstanceLock* lock = nullptr;
    AppPaths* paths = nullptr;
    ErrorBox* errors = nullptr;
    Clock* clock = nullptr;
    GlobalShortcut* shortcut = nullptr;  // none on a desktop without X11
    KeyboardFocus* focus = nullptr;      // none on a desktop without X11
};

}  // namespace norvessa
