"""An owner whose windows take turns: the program's request reaches one window,
the clipboard goes to another and back to the first before anyone answers (a
program with two windows, or a storm of owners where one of them dies at the
request). The first window never answers that request: it was someone else's
turn. The program must see that the clipboard changed hands meanwhile, and not
wait out the whole time an owner has to answer, then report "Cannot open
clipboard" for a clipboard that opened.

The owner is played by this test through Xlib (ctypes), so the turns happen
exactly at the request.
"""

import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
XA_ATOM = 4


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong),
                ("pad", ctypes.c_char * 128)]


class TakingTurns:
    """Two windows of one client offering a text; the first owns the clipboard.
    The first request it is sent meets the turns and is never answered; every
    later one is answered as any owner does."""

    def __init__(self, display, text):
        x = ctypes.cdll.LoadLibrary("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.text = text.encode()
        self.d = x.XOpenDisplay(display.encode())
        root = x.XDefaultRootWindow(self.d)
        self.first = x.XCreateSimpleWindow(self.d, root, 0, 0, 1, 1, 0, 0, 0)
        self.second = x.XCreateSimpleWindow(self.d, root, 0, 0, 1, 1, 0, 0, 0)
        self.clipboard = x.XInternAtom(self.d, b"CLIPBOARD", 0)
        self.targets = x.XInternAtom(self.d, b"TARGETS", 0)
        self.utf8 = x.XInternAtom(self.d, b"UTF8_STRING", 0)
        self.requests = 0
        self.own(self.first)

    def own(self, window):
        self.x.XSetSelectionOwner(self.d, self.clipboard, window, 0)
        self.x.XFlush(self.d)

    def answer(self, request):
        reply = SelectionNotify(type=SELECTION_NOTIFY, send_event=1, requestor=request.requestor,
                                selection=request.selection, target=request.target, property=0,
                                time=request.time)
        if request.target == self.targets:
            atoms = (ctypes.c_ulong * 2)(self.targets, self.utf8)
            self.x.XChangeProperty(self.d, request.requestor, request.property, XA_ATOM, 32, 0, atoms, 2)
            reply.property = request.property
        elif request.target == self.utf8:
            data = ctypes.create_string_buffer(self.text, len(self.text))
            self.x.XChangeProperty(self.d, request.requestor, request.property, self.utf8, 8, 0, data,
                                   len(self.text))
            reply.property = request.property
        self.x.XSendEvent(self.d, request.requestor, 0, 0, ctypes.byref(reply))
        self.x.XFlush(self.d)

    def serve(self, seconds):
        """Handles requests for the given time: the first meets the turns (the
        second window takes the clipboard, the first takes it back) and is left
        unanswered."""
        event = ctypes.create_string_buffer(192)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.x.XPending(self.d):
                self.x.XNextEvent(self.d, event)
                if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] != SELECTION_REQUEST:
                    continue
                request = SelectionRequest.from_buffer_copy(event.raw[:ctypes.sizeof(SelectionRequest)])
                self.requests += 1
                if self.requests == 1:
                    self.own(self.second)
                    self.own(self.first)
                else:
                    self.answer(request)
            time.sleep(0.002)

    def close(self):
        if self.d:
            self.x.XCloseDisplay(self.d)
            self.d = None


def setUpModule():
    harness.start_session()


def tearDownModule():
    harness.stop_session()


class OwnerTurns(harness.TestCase):

    def error_texts(self, program):
        app = program.app()
        main = self.atspi.window(app, "Norvessa")
        return [t for w in self.atspi.children(app) if w != main and self.atspi.showing(w)
                for t in self.atspi.texts(w)]

    def test_a_request_that_met_another_owners_turn_is_given_up_without_an_error(self):
        program = self.start()
        program.main_window()
        text = "offered by the window whose turn it is"
        owner = TakingTurns(self.session.display, text)
        self.addCleanup(owner.close)
        # The turns are two changes of the clipboard: the content is read again,
        # from the first window, which answers now.
        started = time.monotonic()
        while time.monotonic() - started < 30 and not [r for r in program.rows() if r["Content"] == text]:
            owner.serve(0.1)
        self.assertGreater(owner.requests, 1, "the content was never asked for again after the turns")
        self.assertEqual([r["Content"] for r in program.rows()], [text])
        print("stored %.0f ms after the owner took the clipboard" % ((time.monotonic() - started) * 1000))
        self.assertEqual(self.error_texts(program), [])


if __name__ == "__main__":
    harness.main()
