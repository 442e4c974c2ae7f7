// Another X client for the clipboard tests: takes the CLIPBOARD selection with a
// text and answers requests as told, printing every target it is asked for.
//
//   selection_owner_helper --answer all|targets|none|leave [--text TEXT] [--selection NAME]
//
// all: TARGETS and UTF8_STRING are answered; targets: only TARGETS (the data is
// announced but never handed over); none: nothing is ever answered; leave:
// TARGETS is answered, and at the first request for data the helper exits
// without an answer. Prints
// "owner" once it owns the selection and "request <target>" for each request;
// exits when another client takes the selection.
//
// Lines on its standard input make it act while it runs: "clear" gives the
// selection up on purpose (owner None), "handover" asks the clipboard manager
// to keep the content (SAVE_TARGETS) and prints "handover yes", "handover no"
// or "handover nomanager".
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    std::string answer = "all";
    std::string text = "helper text";
    std::string selection = "CLIPBOARD";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--answer") == 0) answer = argv[i + 1];
        if (std::strcmp(argv[i], "--text") == 0) text = argv[i + 1];
        if (std::strcmp(argv[i], "--selection") == 0) selection = argv[i + 1];
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 2;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, selection.c_str(), False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    if (XGetSelectionOwner(d, clipboard) != w) return 3;
    std::printf("owner\n");
    std::fflush(stdout);

    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
    const Atom answerProperty = XInternAtom(d, "HELPER_HANDOVER", False);
    std::string input;
    bool stdinOpen = true;
    for (;;) {
        while (XPending(d) == 0) {
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
            ::poll(fds, stdinOpen ? 2 : 1, -1);
            if (!stdinOpen || (fds[1].revents & (POLLIN | POLLHUP)) == 0) continue;
            char buffer[256];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) {
                stdinOpen = false;
                continue;
            }
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = input.find('\n')) != std::string::npos; input.erase(0, eol + 1)) {
                const std::string command = input.substr(0, eol);
                if (command == "clear") {
                    XSetSelectionOwner(d, clipboard, None, CurrentTime);
                    XSync(d, False);
                    std::printf("cleared\n");
                } else if (command == "handover") {
                    if (XGetSelectionOwner(d, manager) == None) {
                        std::printf("handover nomanager\n");
                    } else {
                        XConvertSelection(d, manager, saveTargets, answerProperty, w, CurrentTime);
                        XFlush(d);
                        // Only the manager's answer is awaited; requests meanwhile
                        // wait (the manager must not need them to answer).
                        XEvent reply;
                        XIfEvent(
                            d, &reply,
                            [](Display*, XEvent* ev, XPointer) -> Bool {
                                return ev->type == SelectionNotify;
                            },
                            nullptr);
                        std::printf("handover %s\n", reply.xselection.property != None ? "yes" : "no");
                    }
                }
                std::fflush(stdout);
            }
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear) break;
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& req = e.xselectionrequest;
        char* name = XGetAtomName(d, req.target);
        std::printf("request %s\n", name != nullptr ? name : "?");
        std::fflush(stdout);
        if (name != nullptr) XFree(name);
        if (answer == "none") continue;
        if (answer == "leave" && req.target != targets) break;

        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = req.requestor;
        reply.selection = req.selection;
        reply.target = req.target;
        reply.time = req.time;
        reply.property = 0;
        if (req.target == targets) {
            const Atom list[] = {targets, utf8};
            XChangeProperty(d, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 2);
            reply.property = req.property;
        } else if (req.target == utf8 && answer == "all") {
            XChangeProperty(d, req.requestor, req.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
            reply.property = req.property;
        } else if (answer == "targets") {
            continue;  // announced, never delivered
        }
        XSendEvent(d, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
    XCloseDisplay(d);
    return 0;
}
