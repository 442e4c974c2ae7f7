#include "platform/x11/OwnerPath.h"

#include <limits.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "core/ClipboardRules.h"

// X11 last: its headers define None, Bool, Status and friends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace norvessa {

namespace {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);

// An X error while we ask about a window that has just gone must not end the
// process (Xlib's default handler exits). Xlib calls the handler on the thread
// that reads the error, the one that made the request.
thread_local int tIgnoring = 0;
// Nothing clears it once set, so it holds for the rest of the thread's life.
thread_local bool tIgnoringAlways = false;
XErrorHandlerFn gPreviousHandler = nullptr;
std::once_flag gRouting;

int routeXError(Display* display, XErrorEvent* error) {
    if (tIgnoringAlways || tIgnoring > 0) return 0;
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

// The first non-zero answer `read` gives for the X-Resource ids of the client
// behind a window, asked for with `mask`; 0 when the server cannot tell.
template <typename Read>
long firstClientId(Display* display, Window window, unsigned int mask, Read read) {
    XResClientIdSpec query;
    query.client = window;
    query.mask = mask;
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &query, &count, &values) != Success) return 0;
    long id = 0;
    for (long i = 0; i < count && id == 0; ++i) id = read(values[i]);
    XResClientIdsDestroy(count, values);
    return id;
}

long pidFromXRes(Display* display, Window window) {
    return firstClientId(display, window, XRES_CLIENT_ID_PID_MASK, [](XResClientIdValue& value) {
        const long pid = XResGetClientIdType(&value) == XRES_CLIENT_ID_PID ? XResGetClientPid(&value) : 0;
        return pid > 0 ? pid : 0;
    });
}

long pidFromNetWmPid(Display* display, Window window) {
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length 1 counts 32-bit units. Xlib hands format 32 items over as unsigned longs, 8 bytes
    // each on 64-bit Linux, hence the cast below.
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) != Success)
        return 0;
    long pid = 0;
    // A window without the property still gives Success, but with type None and no items.
    if (data != nullptr && type == XA_CARDINAL && format == 32 && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return pid > 0 ? pid : 0;
}

}  // namespace

void installXErrorRouting() {
    std::call_once(gRouting, [] { gPreviousHandler = XSetErrorHandler(routeXError); });
}

void ignoreXErrorsOnThisThread() {
    installXErrorRouting();
    tIgnoringAlways = true;
}

ScopedXErrorIgnore::ScopedXErrorIgnore(_XDisplay* display) : display_(display) {
    installXErrorRouting();
    // A counter, so that guards can nest: when an inner one ends, 2 becomes 1 and errors stay
    // ignored.
    ++tIgnoring;
}

ScopedXErrorIgnore::~ScopedXErrorIgnore() {
    // A thread that ignores every error needs no round trip to collect them.
    if (display_ != nullptr && !tIgnoringAlways) XSync(display_, False);
    // Only after the sync: a late error read with the counter back at 0 would go to the previous
    // handler.
    --tIgnoring;
}

std::string executableOfPid(long pid) {
    if (pid <= 0) return std::string();
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[PATH_MAX + 1];
    // readlink writes no terminating zero, so n alone bounds the string.
    const ssize_t n = ::readlink(link.c_str(), buffer, PATH_MAX);
    if (n <= 0) return std::string();
    return ownerPathOf(std::string_view(buffer, static_cast<std::size_t>(n)));
}

OwnerPath::OwnerPath() = default;

OwnerPath::~OwnerPath() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

_XDisplay* OwnerPath::display() {
    if (!triedOpen_) {
        // Set before the attempt, so a failed open is not repeated: later calls return the null
        // display_ at once.
        triedOpen_ = true;
        display_ = XOpenDisplay(nullptr);
        if (display_ != nullptr) {
            int eventBase = 0;
            int errorBase = 0;
            int major = 1;
            int minor = 2;
            // The query overwrites major and minor with the server's version. Client IDs need 1.2:
            // 1.1 fails, 1.2 and 2.0 pass.
            hasXRes_ = XResQueryExtension(display_, &eventBase, &errorBase) &&
                       XResQueryVersion(display_, &major, &minor) &&
                       (major > 1 || (major == 1 && minor >= 2));
        }
    }
    return display_;
}

bool OwnerPath::hasOwner() {
    return ownerWindow() != 0;
}

unsigned long OwnerPath::ownerWindow() {
    Display* d = display();
    if (d == nullptr) return 0;
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    return XGetSelectionOwner(d, clipboard);
}

long OwnerPath::ownerPid() {
    return pidOfWindow(ownerWindow());
}

long OwnerPath::pidOfWindow(unsigned long window) {
    Display* d = display();
    if (d == nullptr || window == 0) return 0;
    ScopedXErrorIgnore ignoreErrors(d);
    // 0 means unknown, whether the extension is missing or gave no PID; both lead to the window
    // property.
    long pid = hasXRes_ ? pidFromXRes(d, window) : 0;
    if (pid == 0) pid = pidFromNetWmPid(d, window);
    return pid;
}

std::string OwnerPath::path() {
    return executableOfPid(ownerPid());
}

unsigned long clientBaseOfWindow(_XDisplay* display, unsigned long window) {
    return static_cast<unsigned long>(
        firstClientId(display, window, XRES_CLIENT_ID_XID_MASK, [](XResClientIdValue& value) {
            // The value's first part names the client it was asked for.
            const auto& [asked, length, data] = value;
            return XResGetClientIdType(&value) == XRES_CLIENT_ID_XID ? static_cast<long>(asked.client) : 0L;
        }));
}

}  // namespace norvessa
