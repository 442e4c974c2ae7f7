/*
 * Holds a global keyboard shortcut, and finds, activates and types into the window that has the
 * focus. For the shortcut, grab() turns a key sequence into a keycode and modifier mask and grabs
 * it on the root window once for each combination of lock keys; readEvents() then makes one
 * handler call of each press. The focus class has its own connection: activate() brings a window
 * to the front and waits until it is active, and typePaste() sends fake keys to whatever has the
 * focus, so it belongs after that. Xlib's error handler is shared by the whole process, so both
 * parts replace it only briefly, with an XSync on either side.
 */
#include "platform/x11/X11Keyboard.h"

#include <QChar>
#include <QSocketNotifier>

#include <chrono>
#include <thread>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "core/KeyChord.h"

namespace norvessa {

namespace {

// Qt::Key values of the keys outside the Latin-1 range (qnamespace.h); the
// header is not needed for a handful of numbers.
constexpr int kQtEscape = 0x01000000;
constexpr int kQtF1 = 0x01000030;
constexpr int kQtF35 = 0x01000052;

// Gives NoSymbol for a key it does not know, which grab() reports as Invalid. A letter is looked
// up in lower case: 0x41 (A) becomes 0x61 (a).
KeySym keysymFor(int qtKey) {
    if (qtKey >= 0x20 && qtKey <= 0xff) {
        // Latin-1 keysyms are the characters themselves; a key is named by its
        // lower-case letter.
        return static_cast<KeySym>(QChar(qtKey).toLower().unicode());
    }
    // Both numberings run without gaps, so the distance from F1 carries over: kQtF1 + 4 gives
    // XK_F5.
    if (qtKey >= kQtF1 && qtKey <= kQtF35) return XK_F1 + static_cast<KeySym>(qtKey - kQtF1);
    struct Named {
        int qt;
        KeySym x;
    };
    static constexpr Named table[] = {
        {kQtEscape + 0x00, XK_Escape},  {kQtEscape + 0x01, XK_Tab},       {kQtEscape + 0x03, XK_BackSpace},
        {kQtEscape + 0x04, XK_Return},  {kQtEscape + 0x05, XK_KP_Enter},  {kQtEscape + 0x06, XK_Insert},
        {kQtEscape + 0x07, XK_Delete},  {kQtEscape + 0x08, XK_Pause},     {kQtEscape + 0x09, XK_Print},
        {kQtEscape + 0x10, XK_Home},    {kQtEscape + 0x11, XK_End},       {kQtEscape + 0x12, XK_Left},
        {kQtEscape + 0x13, XK_Up},      {kQtEscape + 0x14, XK_Right},     {kQtEscape + 0x15, XK_Down},
        {kQtEscape + 0x16, XK_Page_Up}, {kQtEscape + 0x17, XK_Page_Down}, {kQtEscape + 0x55, XK_Menu},
    };
    for (const Named& n : table)
        if (n.qt == qtKey) return n.x;
    return NoSymbol;
}

// The modifier bit a key (Num_Lock, Scroll_Lock) sits on in this keyboard's map;
// 0 when it is on none.
unsigned maskOfKeysym(Display* d, KeySym sym) {
    // Code 0 means no key produces the symbol. It must not reach the search below, because unused
    // slots of the modifier map hold 0 as well and would match.
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) return 0;
    unsigned mask = 0;
    // The map has eight rows of max_keypermod keycodes, and row n stands for modifier bit n. A
    // Num_Lock found in row 4 gives 1 << 4, which is Mod2Mask.
    if (XModifierKeymap* map = XGetModifierMapping(d)) {
        for (int mod = 0; mod < 8; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == code) mask = 1u << mod;
        XFreeModifiermap(map);
    }
    return mask;
}

// The lock states a key press may come with: every combination of them.
std::vector<unsigned> lockVariants(Display* d) {
    // Caps Lock has a fixed bit in X; the other two depend on the keyboard's map and are left out
    // when they have none.
    std::vector<unsigned> locks = {LockMask};
    for (KeySym sym : {static_cast<KeySym>(XK_Num_Lock), static_cast<KeySym>(XK_Scroll_Lock)}) {
        const unsigned m = maskOfKeysym(d, sym);
        if (m != 0 && m != LockMask) locks.push_back(m);
    }
    std::vector<unsigned> variants;
    // Each bit of subset picks one lock. With Caps Lock on 0x02 and Num Lock on 0x10 the variants
    // are 0, 0x02, 0x10 and 0x12; a third lock makes eight.
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        unsigned v = 0;
        for (std::size_t i = 0; i < locks.size(); ++i)
            if (subset & (1u << i)) v |= locks[i];
        variants.push_back(v);
    }
    return variants;
}

// The union of the lock bits, which readEvents() strips from a key event's state before comparing
// it.
unsigned lockMaskOf(Display* d) {
    unsigned all = 0;
    for (unsigned v : lockVariants(d)) all |= v;
    return all;
}

// Xlib reports protocol errors to one handler for the whole process; while a grab
// is tried it records them instead of ending the program.
int gGrabErrors = 0;
// BadAccess is the server's answer when another client already holds the same key and modifiers.
// Other errors are swallowed without being counted.
int recordError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) ++gGrabErrors;
    return 0;
}

}  // namespace

X11GlobalShortcut::X11GlobalShortcut() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    // A held key repeats as presses without releases between them, so a repeat
    // is told from a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

X11GlobalShortcut::~X11GlobalShortcut() {
    // The notifier goes before the connection whose descriptor it watches, and release() needs the
    // connection still open.
    notifier_.reset();
    if (display_ != nullptr) {
        release();
        XCloseDisplay(display_);
    }
}

void X11GlobalShortcut::setPressedHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
}

void X11GlobalShortcut::release() {
    if (display_ == nullptr || !held_) return;
    const Window root = DefaultRootWindow(display_);
    // X matches a grab by its exact modifiers, so each lock variant has to be released by itself.
    for (unsigned locks : lockVariants(display_)) XUngrabKey(display_, keycode_, modifiers_ | locks, root);
    // After the sync the server has handled the ungrabs; with held_ false, readEvents() then
    // throws away the presses still queued.
    XSync(display_, False);
    held_ = false;
    down_ = false;
    readEvents();
}

// The earlier shortcut is released first, so it is gone even when the new sequence turns out
// blank, invalid or taken.
ShortcutResult X11GlobalShortcut::grab(const std::string& sequence) {
    release();
    if (sequence.find_first_not_of(" \t") == std::string::npos) return ShortcutResult::Off;
    const std::optional<KeyChord> chord = parseKeyChord(sequence);
    if (!chord) return ShortcutResult::Invalid;
    if (display_ == nullptr) return ShortcutResult::Unavailable;
    const KeySym sym = keysymFor(chord->key);
    // A symbol that no key of this keyboard produces has code 0 and counts as Invalid too.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (code == 0) return ShortcutResult::Invalid;

    // Ctrl with Shift, for example, gives 0x4 | 0x1 = 0x5.
    unsigned mods = 0;
    if (chord->ctrl) mods |= ControlMask;
    if (chord->shift) mods |= ShiftMask;
    if (chord->alt) mods |= Mod1Mask;
    if (chord->meta) mods |= Mod4Mask;

    const Window root = DefaultRootWindow(display_);
    const std::vector<unsigned> variants = lockVariants(display_);
    // Errors of earlier requests arrive here, while the old handler is still in place, and so are
    // not counted against the grab.
    XSync(display_, False);
    gGrabErrors = 0;
    XErrorHandler previous = XSetErrorHandler(recordError);
    for (unsigned locks : variants)
        XGrabKey(display_, code, mods | locks, root, False, GrabModeAsync, GrabModeAsync);
    // XGrabKey returns before the server has answered. This sync brings in the errors before the
    // old handler returns and the count is read.
    XSync(display_, False);
    XSetErrorHandler(previous);
    const bool taken = gGrabErrors != 0;
    keycode_ = code;
    modifiers_ = mods;
    if (taken) {
        // Some lock states may have been had; none of them is kept.
        for (unsigned locks : variants) XUngrabKey(display_, code, mods | locks, root);
        XSync(display_, False);
        // held_ is still false, so presses that came in through a partial grab are dropped.
        readEvents();
        return ShortcutResult::Taken;
    }
    // Set before the drain, so a press that arrived right after the grab counts. The handler can
    // therefore run before grab() returns.
    held_ = true;
    readEvents();
    return ShortcutResult::Grabbed;
}

void X11GlobalShortcut::readEvents() {
    if (display_ == nullptr) return;
    // Asked before the loop, because the reply can bring events into Xlib's queue and the loop
    // then takes those too.
    const unsigned locks = lockMaskOf(display_);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // Events are still taken off the queue without a shortcut held, or the next one would meet
        // old presses.
        if (!held_) continue;
        // The mask 0xff drops the pointer button bits, and ~locks the lock states. Ctrl pressed
        // with Num Lock on 0x10 arrives as 0x14 and is compared as 0x04.
        if (event.type == KeyPress && event.xkey.keycode == keycode_ &&
            (event.xkey.state & ~locks & 0xff) == modifiers_) {
            // A held key repeats as further presses; the handler runs for the first only.
            if (down_) continue;
            down_ = true;
            if (handler_) handler_();
        } else if (event.type == KeyRelease && event.xkey.keycode == keycode_) {
            // Matched by keycode alone, since the modifiers may be let go before the key.
            // Otherwise down_ would stay set and the next press would be ignored.
            down_ = false;
        }
    }
}

// --- focus and paste -----------------------------------------------------------

namespace {

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// A window property of one 32-bit window value; 0 when absent.
Window windowProperty(Display* d, Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window value = 0;
    if (XGetWindowProperty(d, w, atom(d, name), 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands out 32-bit items as longs, the size of a Window, so the cast also holds on
        // 64-bit systems. The data is freed below whether or not the type fits.
        if (type == XA_WINDOW && format == 32 && items == 1) value = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    return value;
}

// Errors about windows that went away meanwhile are no failure of ours.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Silences X errors for as long as it lives. The handler is process-wide, so errors on other
// connections are swallowed too; keep its scope short.
class QuietErrors {
  public:
    // The sync lets errors of earlier requests reach the previous handler.
    explicit QuietErrors(Display* d) : d_(d) {
        XSync(d_, False);
        previous_ = XSetErrorHandler(ignoreErrors);
    }
    // Errors of the requests made meanwhile must arrive before the previous handler returns, as
    // Xlib's default one ends the program.
    ~QuietErrors() {
        XSync(d_, False);
        XSetErrorHandler(previous_);
    }

  private:
    Display* d_;
    XErrorHandler previous_;
};

// The child of the root that holds `w`: the top-level window of an input focus.
Window topLevelOf(Display* d, Window w) {
    const Window root = DefaultRootWindow(d);
    // The focus is often on a child window, so this climbs until the parent is the root. No focus
    // and PointerRoot are not windows and give 0, as does a window that vanishes on the way.
    while (w != 0 && w != root && w != PointerRoot) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &rootReturn, &parent, &children, &count)) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

// Asking about a window that is gone raises an X error, so callers hold a QuietErrors.
bool windowExists(Display* d, Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(d, w, &attributes) != 0;
}

}  // namespace

X11KeyboardFocus::X11KeyboardFocus() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    haveXTest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) == True;
}

X11KeyboardFocus::~X11KeyboardFocus() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

// The property on the root can outlive the window manager that set it. It counts only if the
// window it names exists and names itself in the same property. Needs a display and a QuietErrors
// in the caller.
bool X11KeyboardFocus::windowManagerRuns() {
    const Window root = DefaultRootWindow(display_);
    const Window check = windowProperty(display_, root, "_NET_SUPPORTING_WM_CHECK");
    return check != 0 && windowExists(display_, check) &&
           windowProperty(display_, check, "_NET_SUPPORTING_WM_CHECK") == check;
}

std::uint64_t X11KeyboardFocus::activeWindow() {
    if (display_ == nullptr) return 0;
    QuietErrors quiet(display_);
    if (windowManagerRuns()) {
        // A value of 0 means the window manager names no active window; the input focus is asked
        // then.
        if (const Window w = windowProperty(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW"))
            return w;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return topLevelOf(display_, focus);
}

bool X11KeyboardFocus::activate(std::uint64_t window, int timeoutMs) {
    if (display_ == nullptr || window == 0) return false;
    const auto w = static_cast<Window>(window);
    {
        // The guard ends with this block, and its closing sync delivers the request before the
        // wait starts.
        QuietErrors quiet(display_);
        if (!windowExists(display_, w)) return false;
        const Window root = DefaultRootWindow(display_);
        if (windowManagerRuns()) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = atom(display_, "_NET_ACTIVE_WINDOW");
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2;  // source: a pager, which window managers obey
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        } else {
            // Without a window manager nobody acts on the message, so the window is raised and
            // focused directly.
            XRaiseWindow(display_, w);
            XSetInputFocus(display_, w, RevertToParent, CurrentTime);
        }
    }
    // The state is checked at least once, even with a timeout of 0, then every 5 ms. The calling
    // thread is blocked meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (activeWindow() == window) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// True means the keys were sent, not that the focused program pasted anything. False means no
// display, no XTest extension, or a key this keyboard lacks.
bool X11KeyboardFocus::typePaste(PasteKeys keys) {
    if (display_ == nullptr || !haveXTest_) return false;
    const KeySym modifier = keys == PasteKeys::CtrlV ? XK_Control_L : XK_Shift_L;
    const KeySym key = keys == PasteKeys::CtrlV ? XK_v : XK_Insert;
    const KeyCode modCode = XKeysymToKeycode(display_, modifier);
    const KeyCode keyCode = XKeysymToKeycode(display_, key);
    if (modCode == 0 || keyCode == 0) return false;
    // The modifier goes down first and up last, so the key is struck while it is held and no
    // modifier stays pressed.
    XTestFakeKeyEvent(display_, modCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keyCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keyCode, False, CurrentTime);
    XTestFakeKeyEvent(display_, modCode, False, CurrentTime);
    // Sends the buffered events and waits until the server has processed them.
    XSync(display_, False);
    return true;
}

}  // namespace norvessa
