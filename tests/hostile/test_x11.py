"""The built program on a private X server against hostile clipboard owners.

    /usr/bin/python3 tests/hostile/test_x11.py --program-dir BUILD/test-program \
        --owner BUILD/tests/support/selection_owner --makedb BUILD/tools/norvessa-makedb [Class[.test]]

Classes: Payloads (a 100 MB text, 8K and 10000 x 10000 screenshots, an owner
killed in the middle of a transfer), BadOwners (owners that never answer,
malformed pictures), Owners (owners that send without end, trickle, die at the
request or leave before their text, with the click delay and peak memory of
each), Burst (a storm of clipboard changes), PutBack (a copy right after an owner
exits, against the put-back of that owner's content), Security (a password manager's
secret, file modes under an open umask, a planted lock link).

Environment:
  NORVESSA_RUN_OPEN_FINDINGS  fail (instead of skip) on a known, reported fault
  HOSTILE_TEXT_MB        size of the large text (default 100)
  HOSTILE_BURST_SECONDS  length of the burst (default 5; the full form is 30)
  HOSTILE_BURST_RATE     clipboard changes a second in the burst (default 1000)

Each payload's peak memory (VmHWM of the program while it takes the payload)
is printed as a line beginning with "PEAK"; each hostile owner's figures with
"OWNER"; the burst prints "BURST".
"""

import fcntl
import hashlib
import os
import re
import signal
import stat
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
from harness import WaitTimeout, memory_kb, reset_peak_memory, sha256_file, wait_for  # noqa: E402

# A hostile owner can keep a loaded machine busy for a while.
harness.TIMEOUT = 30.0
MB = 1024 * 1024

# In one place on the screen, away from every edge, never sliding out of view.
OPTIONS = ("[Others]\nFirstUse=0\n[Position]\nPositionX=400\nPositionY=50\n[Auto-Hide]\nAuto-Hide Top=0\n"
           "Auto-Hide Left=0\nAuto-Hide Right=0\nAuto-Hide Bottom=0\n")


def report(line):
    print(line, file=sys.stderr, flush=True)


def report_peak(label, payload_bytes, pid):
    peak = memory_kb(pid, "VmHWM") * 1024
    target = 3 * payload_bytes + 100 * MB
    report("PEAK %-34s payload %7.1f MB  peak %7.1f MB  target %7.1f MB  %s" % (
        label, payload_bytes / MB, peak / MB, target / MB, "within" if peak <= target else "OVER"))
    return peak


def write_text_file(path, size):
    """Numbered lines of ASCII: any loss, repeat or reordering changes the hash."""
    with open(path, "wb") as f:
        written, n = 0, 0
        while written < size:
            block = b"".join(b"%09d the quick brown fox jumps over the lazy dog\n" % i for i in range(n, n + 10000))
            block = block[:size - written]
            f.write(block)
            written += len(block)
            n += 10000


def png_pixel(x, y):
    """The colour write_png puts at (x, y)."""
    i = (y * 31) % 4096 + 3 * x
    return tuple((k * 37 + (k >> 7) * 11) & 0xff for k in (i, i + 1, i + 2))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)


def png_header(w, h):
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))


def write_png(path, w, h):
    """An RGB picture with a texture that compresses like a busy screen would not."""
    base = bytes((k * 37 + (k >> 7) * 11) & 0xff for k in range(w * 3 + 4096))
    comp = zlib.compressobj(1)
    parts = [comp.compress(b"\x00" + base[(y * 31) % 4096:(y * 31) % 4096 + w * 3]) for y in range(h)]
    parts.append(comp.flush())
    with open(path, "wb") as f:
        f.write(png_header(w, h) + png_chunk(b"IDAT", b"".join(parts)) + png_chunk(b"IEND", b""))


def bmp_file(width, height, pixels):
    """A 24-bit BMP whose headers declare width x height, with the pixel bytes given."""
    rows = (width * 3 + 3) // 4 * 4 * height
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, rows & 0xffffffff, 0, 0, 0, 0) + pixels)


def bmp_geometry(program, clip_id):
    """(width, height, pixel offset, bits per pixel) from a stored BMP's headers."""
    head = program.query("select substr(Content, 1, 30) from ClipsData where ID = ?", (clip_id,))[0][0]
    offset, = struct.unpack_from("<I", head, 10)
    width, height = struct.unpack_from("<ii", head, 18)
    bits, = struct.unpack_from("<H", head, 28)
    return width, height, offset, bits


class Program(harness.Program):
    """A copy of the program that is up (its main window shown) once start returns."""

    def start(self, **kw):
        super().start(**kw)
        self.main_window()
        return self


class HostileCase(harness.TestCase):
    """Each class is a ctest entry of its own, with its own desktop (openbox, so a
    new dialog gets the keyboard focus)."""
    ACCESSIBILITY = False

    @classmethod
    def setUpClass(cls):
        harness.start_session(openbox=True, accessibility=cls.ACCESSIBILITY)

    @classmethod
    def tearDownClass(cls):
        harness.stop_session()

    def program(self, option_ini=OPTIONS):
        p = Program(self.session, option_ini=option_ini)
        self.session.programs.append(p)
        return p

    def offer_file(self, path, target=None):
        return self.session.copy_file(path, target, timeout=120)

    def offer_text(self, text):
        return self.session.copy_text(text, target=None)

    def owner(self, *args):
        return self.session.owner([harness.ARGS.owner] + list(args))

    def window_origin(self, program):
        geo = self.session.x("xdotool", "getwindowgeometry", "--shell", str(program.main_window())).stdout.decode()
        g = dict(line.split("=") for line in geo.split())
        return int(g["X"]), int(g["Y"])

    def wait_text_row(self, program, text, timeout=60, boxes=None):
        """Waits for the clip of a text, closing any error boxes meanwhile; the
        boxes closed are added to `boxes` when it is given: their texts where
        the session has the accessibility bus, else None for each."""
        def stored():
            program.check_alive()
            if program.dialogs():
                texts = None
                if self.ACCESSIBILITY:
                    texts = wait_for(lambda: self.session.atspi.box_texts(program.pid), "the error box's text",
                                     context=program.log)
                closed = program.close_dialogs()
                if boxes is not None:
                    boxes.extend(texts if texts is not None else [None] * closed)
            return (program.query("select ID from ClipsData where DataFormat = 1 and Content = ?", (text,))
                    or [None])[0]
        return wait_for(stored, "the clip %r" % text, timeout, program.log)


class Payloads(HostileCase):
    def test_a_large_text_is_stored_whole(self):
        size = int(float(os.environ.get("HOSTILE_TEXT_MB", "100")) * MB)
        path = self.session.path("large.txt")
        write_text_file(path, size)
        digest = sha256_file(path)
        p = self.program().start()
        reset_peak_memory(p.pid)
        self.offer_file(path)
        clip_id, = p.wait_row("select ID from ClipsData where Size = ?", (size,), "the large text", timeout=120)
        report_peak("text %d MB" % (size // MB), size, p.pid)
        (length, fmt, title, kind), = p.query(
            "select length(Content), DataFormat, Title, typeof(Content) from ClipsData where ID = ?", (clip_id,))
        self.assertEqual((length, fmt, kind), (size, 1, "text"))
        self.assertEqual(title, "000000000 the quick brown fox jumps over")
        content, = p.query("select Content from ClipsData where ID = ?", (clip_id,))[0]
        self.assertEqual(hashlib.sha256(content.encode()).hexdigest(), digest)
        self.assertEqual(p.dialogs(), [])

    def test_screenshots_are_stored_as_bitmaps(self):
        p = self.program().start()
        for clip_id, (w, h) in enumerate([(7680, 4320), (10000, 10000)], 1):
            with self.subTest(size="%dx%d" % (w, h)):
                path = self.session.path("screen-%dx%d.png" % (w, h))
                write_png(path, w, h)
                reset_peak_memory(p.pid)
                self.offer_file(path, "image/png")
                p.wait_row("select ID from ClipsData where ID = ?", (clip_id,), "the %dx%d picture" % (w, h),
                           timeout=120)
                stored = w * 3 * h + 54
                report_peak("png %dx%d (%d MB file)" % (w, h, os.path.getsize(path) // MB),
                            max(stored, w * h * 4), p.pid)
                (fmt, size, length, magic), = p.query(
                    "select DataFormat, Size, length(Content), substr(Content, 1, 2) from ClipsData where ID = ?",
                    (clip_id,))
                self.assertEqual((fmt, magic), (2, b"BM"))
                self.assertEqual(size, length)
                width, height, offset, bits = bmp_geometry(p, clip_id)
                self.assertEqual((width, abs(height), bits), (w, h, 24))
                self.assertEqual(length, offset + ((w * 3 + 3) // 4 * 4) * h)
                stride = (w * 3 + 3) // 4 * 4
                for (x, y) in [(0, 0), (w - 1, 0), (w // 2, h // 2), (17, h - 1)]:
                    row = (h - 1 - y) if height > 0 else y
                    bgr, = p.query("select substr(Content, ?, 3) from ClipsData where ID = ?",
                                   (offset + row * stride + 3 * x + 1, clip_id))[0]
                    self.assertEqual(tuple(reversed(bgr)), png_pixel(x, y), "pixel (%d, %d)" % (x, y))
        self.assertEqual(p.dialogs(), [])

    def test_an_owner_killed_in_the_middle_of_a_transfer(self):
        size = 100 * MB
        path = self.session.path("interrupted.txt")
        write_text_file(path, size)
        p = self.program().start()
        before = memory_kb(p.pid, "VmRSS")
        owner = self.offer_file(path)
        # The program's own capture has started reading once its memory grows.
        wait_for(lambda: p.check_alive() and memory_kb(p.pid, "VmRSS") > before + 20 * 1024,
                 "the program to be reading the text", context=p.log)
        os.kill(owner.pid, signal.SIGKILL)
        owner.wait()
        self.offer_text("after the kill")
        self.wait_text_row(p, "after the kill")
        # The interrupted text is either stored whole or not at all.
        whole = p.query("select count(*) from ClipsData where Size = ?", (size,))[0][0]
        report("INCR owner killed at %.0f MB read: the text was %s" % (
            (memory_kb(p.pid, "VmHWM") - before) / 1024.0, "stored whole (read before the kill)" if whole
            else "not stored"))
        for clip_id, size_field, length in p.query("select ID, Size, length(Content) from ClipsData"):
            content, = p.query("select Content from ClipsData where ID = ?", (clip_id,))[0]
            if content != "after the kill":
                self.assertEqual((size_field, length), (size, size), "a cut-off text was stored")


    def test_large_texts_leave_no_copy_behind(self):
        """A large text is compared for the duplicate rule by its digest, not
        kept: its memory goes once it is stored, also after a restart, and the
        same text copied again is still a duplicate. A large add from the
        command line does not multiply its bytes, and the window goes on
        answering meanwhile."""
        size = int(float(os.environ.get("HOSTILE_TEXT_MB", "100")) * MB)
        path = self.session.path("reference.txt")
        write_text_file(path, size)
        p = self.program().start()
        for text in ("clip a", "clip b", "clip c"):
            self.offer_text(text)
            self.wait_text_row(p, text)
        settled = memory_kb(p.pid, "VmRSS")
        self.offer_file(path)
        p.wait_row("select ID from ClipsData where Size = ?", (size,), "the large text", timeout=120)
        time.sleep(1)
        held = memory_kb(p.pid, "VmRSS") - settled
        report("HELD after a %d MB text: %.1f MB" % (size // MB, held / 1024.0))
        # (AddressSanitizer keeps freed blocks in quarantine: there the figure is only printed)
        if not harness.sanitized():
            self.assertLess(held * 1024, size // 2, "the large text is still held")

        # Started again with the large text as the newest clip: the duplicate
        # rule holds across the restart, and the text is not read into memory.
        p.kill()
        p = p.twin()
        self.session.programs.append(p)
        p.start()
        p.main_window()
        time.sleep(1)
        started = memory_kb(p.pid, "VmRSS")
        report("RSS after a restart with a %d MB newest text: %.1f MB" % (size // MB, started / 1024.0))
        if not harness.sanitized():
            self.assertLess(started * 1024, size // 2, "the large text is held after a restart")
        self.offer_file(path)
        self.offer_text("after the restart")
        self.wait_text_row(p, "after the restart")
        self.assertEqual(p.query("select count(*) from ClipsData where Size = ?", (size,))[0][0], 1)

        add_size = 256 * MB
        add_path = self.session.path("add.txt")
        write_text_file(add_path, add_size - 1)
        with open(add_path, "ab") as f:
            f.write(b"!")
        reset_peak_memory(p.pid)
        before = memory_kb(p.pid, "VmRSS")
        measure = ("import resource, subprocess, sys\n"
                   "status = subprocess.run(sys.argv[1:], stdin=sys.stdin).returncode\n"
                   "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
                   "sys.exit(status)\n")
        with open(add_path, "rb") as stdin:
            adding = subprocess.Popen(["/usr/bin/python3", "-c", measure, os.path.join(p.appdir, "norvessa"), "add"],
                                      env=self.session.env, stdin=stdin, stdout=subprocess.PIPE)
            x, y = self.window_origin(p)
            clicks = []
            while adding.poll() is None:
                row = 1 + len(clicks) % 2
                out = self.session.x(harness.ARGS.owner, "click", str(x + 120), str(y + 130 + 28 * row)).stdout
                m = re.match(r"click (\d+)", out.decode())
                if m:
                    clicks.append(int(m.group(1)))
            client_kb = int(adding.stdout.read().decode().strip() or 0)
        self.assertEqual(adding.returncode, 0)
        peak = memory_kb(p.pid, "VmHWM") - before
        report("ADD %d MB: program peak +%.0f MB (%.2fx), command line peak %.0f MB (%.2fx), "
               "longest click %d ms of %d" % (add_size // MB, peak / 1024.0, peak * 1024.0 / add_size,
                                               client_kb / 1024.0, client_kb * 1024.0 / add_size,
                                               max(clicks or [0]), len(clicks)))
        stored, = p.query("select count(*) from ClipsData where Size = ? and substr(Content, -1) = '!'",
                          (add_size,))[0]
        self.assertEqual(stored, 1)


class BadOwners(HostileCase):
    ACCESSIBILITY = True

    def wait_box_text(self, program, timeout=30):
        program.wait_dialog(timeout)
        return wait_for(lambda: self.session.atspi.box_texts(program.pid), "the error box's text", context=program.log)

    def test_an_owner_that_never_answers_shows_the_error_and_the_program_goes_on(self):
        p = self.program().start()
        for mode in ("silent", "targets-only"):
            self.owner(mode)
            self.assertEqual(self.wait_box_text(p), ["Cannot open clipboard"], mode)
            self.assertEqual(p.close_dialogs(), 1, mode)
            text = "stored after the %s owner" % mode
            self.offer_text(text)
            self.wait_text_row(p, text)
        self.assertEqual(p.query("select count(*) from ClipsData")[0][0], 2)

    def offer_bad_picture(self, p, name, target, data):
        """Offers a picture's bytes under a target, then a text; returns the
        texts of the error boxes shown meanwhile and the number of pictures stored."""
        path = self.session.path("bad-%d" % time.monotonic_ns())
        with open(path, "wb") as f:
            f.write(data)
        pictures = p.query("select count(*) from ClipsData where DataFormat = 2")[0][0]
        reset_peak_memory(p.pid)
        self.offer_file(path, target)
        # The program must have dealt with the picture (an error box, or a row)
        # before the text replaces it: on a loaded machine it may read the
        # clipboard late, and would then see only the text.
        try:
            wait_for(lambda: p.dialogs() or p.query("select count(*) from ClipsData where DataFormat = 2")[0][0]
                     > pictures, "the picture %s dealt with" % name, 20, p.log)
        except WaitTimeout:
            pass  # judged below: neither a box nor a row
        text = "after %s" % name
        boxes = []
        self.offer_text(text)
        self.wait_text_row(p, text, boxes=boxes)
        report_peak("bad picture: %s" % name, len(data), p.pid)
        stored = p.query("select count(*) from ClipsData where DataFormat = 2")[0][0] - pictures
        report("BAD PICTURE %-26s %s" % (name, "stored as a picture" if stored else "refused: %r" % boxes))
        return boxes, stored

    def test_malformed_pictures_are_refused_with_the_error(self):
        good = self.session.path("good.png")
        write_png(good, 64, 48)
        with open(good, "rb") as f:
            png = f.read()
        cases = [
            ("png cut in its pixel data", "image/png", png[:len(png) // 2]),
            ("png header only", "image/png", png_header(64, 48)),
            ("png of random bytes", "image/png", b"\x89PNG\r\n\x1a\n" + os.urandom(4000)),
            ("bmp cut in its rows", "image/bmp", bmp_file(64, 64, b"\x10" * 8)),
            ("bmp of random bytes", "image/bmp", b"BM" + os.urandom(4000)),
            ("no bytes at all", "image/png", b""),
        ]
        p = self.program().start()
        # The clipboard opened: what failed is the picture.
        for name, target, data in cases:
            self.assertEqual(self.offer_bad_picture(p, name, target, data),
                             (["The picture on the clipboard cannot be decoded"], 0), name)
        self.assertEqual(p.query("select count(*) from ClipsData where DataFormat = 2")[0][0], 0)

    def test_pictures_above_the_pixel_limit_are_refused_naming_their_size(self):
        def zero_rows(w, h):
            comp = zlib.compressobj(9)
            row = b"\x00" * (w * 3 + 1)
            return b"".join(comp.compress(row) for _ in range(h)) + comp.flush()

        def rle8_bmp(w, h):
            """A kilobyte of run-length BMP (a palette and one end-of-bitmap code)."""
            palette = b"\xff\xff\xff\x00" * 256
            return (b"BM" + struct.pack("<IHHI", 54 + 1024 + 2, 0, 0, 54 + 1024)
                    + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, 2, 2835, 2835, 256, 0) + palette + b"\x00\x01")

        cases = [
            ("rle8 bmp 16000 x 16000", "image/bmp", rle8_bmp(16000, 16000), "16000 x 16000"),
            ("png 15000 x 15000 whole", "image/png", png_header(15000, 15000) + png_chunk(
                b"IDAT", zero_rows(15000, 15000)) + png_chunk(b"IEND", b""), "15000 x 15000"),
            ("png 20000 x 20000", "image/png", png_header(20000, 20000) + png_chunk(
                b"IDAT", zero_rows(20000, 200)) + png_chunk(b"IEND", b""), "20000 x 20000"),
            ("png 30000 x 30000", "image/png", png_header(30000, 30000) + png_chunk(
                b"IDAT", zero_rows(30000, 200)) + png_chunk(b"IEND", b""), "30000 x 30000"),
            ("png of 2^31-1 columns", "image/png", png_header(0x7fffffff, 1) + png_chunk(
                b"IDAT", zlib.compress(b"\x00" * 4096)), "2147483647 x 1"),
            ("bmp of 2^31-1 columns", "image/bmp", bmp_file(0x7fffffff, 2, b"\x10" * 16), "2147483647 x 2"),
        ]
        p = self.program().start()
        for name, target, data, size in cases:
            with self.subTest(name):
                expected = ("The picture on the clipboard has %s pixels, more than 100000000 pixels, the largest "
                            "picture a clip keeps: it is not stored" % size)
                self.assertEqual(self.offer_bad_picture(p, name, target, data), ([expected], 0))
                # Refused from its header: nothing of the picture was made.
                self.assertLess(memory_kb(p.pid, "VmHWM") * 1024, 300 * MB)
        self.assertEqual(p.query("select count(*) from ClipsData where DataFormat = 2")[0][0], 0)

class Owners(HostileCase):
    """Owners that would freeze or exhaust the program: one that sends without
    end, one that trickles, ones that die at the first request, one that leaves
    before its text. Each time a click on the list is answered at once (it is
    measured: from the press to the program owning the clipboard with the clip
    put back), the memory stays bounded, and the next copy is stored."""
    ACCESSIBILITY = True
    # SQLite's length limit (a billion bytes) less what the rest of a row takes.
    LIMIT = 1000000000 - 1000

    def start_with_clips(self):
        p = self.program().start()
        for text in ("first clip", "second clip"):
            self.offer_text(text)
            self.wait_text_row(p, text)
        return p

    def click_row(self, p):
        """Clicks the list's top row; the milliseconds until the program owned the
        clipboard with it."""
        x, y = self.window_origin(p)
        out = self.session.x(harness.ARGS.owner, "click", str(x + 120), str(y + 130)).stdout.decode()
        m = re.match(r"click (\d+)", out)
        self.assertTrue(m, "the click was not answered: %r" % out)
        return int(m.group(1))

    def wait_box(self, p, timeout):
        p.wait_dialog(timeout)
        texts = wait_for(lambda: self.session.atspi.box_texts(p.pid), "the error box's text", context=p.log)
        self.assertEqual(p.close_dialogs(), 1)
        return texts

    def expect_next_copy_stored(self, p, rows):
        text = "after the owner %d" % time.monotonic_ns()
        self.offer_text(text)
        self.wait_text_row(p, text)
        self.assertEqual(p.query("select count(*) from ClipsData")[0][0], rows + 1)

    def report(self, kind, peak_kb, click_ms, note=""):
        report("OWNER %-18s peak %6.0f MB  click answered in %4d ms%s" % (kind, peak_kb / 1024.0, click_ms,
                                                                         "  " + note if note else ""))

    def test_an_owner_that_sends_without_end(self):
        p = self.start_with_clips()
        reset_peak_memory(p.pid)
        owner = self.owner("endless", "1024")
        self.session.output_line(owner, lambda l: l.startswith("sent") and int(l.split()[1]) >= 50 * MB,
                                 "50 MB sent", 60)
        click_ms = self.click_row(p)
        self.assertEqual(self.session.read_clipboard(), b"second clip")
        # Left alone, it is followed up to the largest clip the database holds.
        owner = self.owner("endless", "1024")
        self.assertEqual(self.wait_box(p, 120), [
            "The text on the clipboard is larger than %d bytes, the largest clip the database can hold: "
            "it is not stored" % self.LIMIT])
        peak = memory_kb(p.pid, "VmHWM")
        self.report("endless", peak, click_ms, "(the largest clip is %.0f MB)" % (self.LIMIT / MB))
        if not harness.sanitized():  # (AddressSanitizer keeps freed blocks a while, and a shadow)
            self.assertLess(peak * 1024, self.LIMIT + 100 * MB)
        # A click that waits for the transfer would wait seconds; the figure is
        # what a user meets, the bound leaves room for a machine busy elsewhere.
        self.assertLess(click_ms, 1000)
        self.assertEqual(owner.poll(), None)
        self.expect_next_copy_stored(p, 2)

    def test_owners_that_announce_a_huge_text_again_and_again_lock_nobody_out(self):
        p = self.start_with_clips()
        message = ("The text on the clipboard is larger than %d bytes, the largest clip the database can hold: "
                   "it is not stored" % self.LIMIT)
        # A script announcing a gigabyte as fast as it is refused: one box, and
        # the list answers each click while it is open.
        for attempt in range(4):
            owner = self.owner("announce", "1024")
            self.session.output_line(owner, lambda line: line.startswith("request UTF8_STRING"), "the text asked for",
                                     60)
            p.wait_dialog()
            self.assertEqual(len(p.dialogs()), 1, "attempt %d" % attempt)
            self.assertEqual(wait_for(lambda: self.session.atspi.box_texts(p.pid), "the box's text"), [message])
            click_ms = self.click_row(p)
            self.assertEqual(self.session.read_clipboard(), b"second clip", "attempt %d" % attempt)
        self.report("announce", memory_kb(p.pid, "VmHWM"), click_ms, "(1 GB announced, 4 times)")
        self.assertEqual(p.close_dialogs(), 1)
        self.expect_next_copy_stored(p, 2)

    def test_an_owner_that_trickles(self):
        p = self.start_with_clips()
        reset_peak_memory(p.pid)
        owner = self.owner("trickle", "2000")
        self.session.output_line(owner, lambda l: l.startswith("sent"), "a byte sent", 60)
        click_ms = self.click_row(p)
        self.assertEqual(self.session.read_clipboard(), b"second clip")
        # Left alone, it is given up once the whole transfer took too long.
        started = time.monotonic()
        self.owner("trickle", "2000")
        self.assertEqual(self.wait_box(p, 90), ["Cannot open clipboard"])
        given_up = time.monotonic() - started
        self.report("trickle", memory_kb(p.pid, "VmHWM"), click_ms, "(given up after %.0f s)" % given_up)
        self.assertLess(click_ms, 1000)
        self.expect_next_copy_stored(p, 2)

    def test_owners_that_die_at_the_request(self):
        for count, interval in ((120, 50), (1500, 8)):
            with self.subTest(count=count, interval=interval):
                p = self.start_with_clips()
                reset_peak_memory(p.pid)
                prefix = "m%d" % interval
                mixed = self.owner("mixed", str(count), str(interval), "3", prefix)
                time.sleep(count * interval / 3000.0)
                click_ms = self.click_row(p)
                line = self.session.output_line(mixed, lambda l: l.startswith("mixed"), "the end of the changes",
                                                count * interval / 1000.0 + 60)
                changes = int(line.split()[1])
                offered = [n for n in range(changes) if n % 3 != 2]
                boxes = []
                # Once the next copy is stored, every change before it was dealt with.
                after = "after the %d changes" % changes
                self.offer_text(after)
                self.wait_text_row(p, after, boxes=boxes)
                stored = {int(c.split("-")[1]) for (c,) in p.query(
                    "select Content from ClipsData where Content like ?", (prefix + "-%",))}
                missed = sorted(set(offered) - stored)
                longest, run = 0, 0
                for n in offered:
                    run = run + 1 if n not in stored else 0
                    longest = max(longest, run)
                self.report("dies at request", memory_kb(p.pid, "VmHWM"), click_ms,
                            "(%d owners %d ms apart, a third of them dying: %d of the %d texts stored, at most "
                            "%d missed in a row)" % (changes, interval, len(stored & set(offered)), len(offered),
                                                     longest))
                # Ended before the checks: a program left running by a failed check
                # would be "already running" to the next start.
                harness._terminate(mixed)
                harness._terminate(p.proc)
                self.assertEqual(boxes, [], "an owner that died was reported")
                self.assertFalse(stored - set(offered), "a dying owner's text was stored")
                self.assertLess(click_ms, 1000)
                # A dead owner costs no wait: the owners after it are read (waiting
                # out a dead owner's time-out kept a third of the slow stream). How
                # many of the fast stream are kept depends on the machine; the
                # figure is printed.
                if interval >= 50:
                    self.assertGreaterEqual(len(stored & set(offered)), len(offered) * 9 // 10, missed[:20])

    def test_an_owner_that_leaves_before_its_text(self):
        p = self.start_with_clips()
        reset_peak_memory(p.pid)
        owner = self.owner("leave-before-text")
        self.session.requests_until(owner, "UTF8_STRING")
        owner.wait(timeout=10)
        click_ms = self.click_row(p)
        self.report("leaves before text", memory_kb(p.pid, "VmHWM"), click_ms)
        self.assertEqual(p.dialogs(), [], "an owner that left was reported")
        self.assertEqual(p.query("select count(*) from ClipsData")[0][0], 2, "a clip without content was stored")
        self.assertLess(click_ms, 1000)
        self.expect_next_copy_stored(p, 2)


class Burst(HostileCase):
    def test_a_storm_of_clipboard_changes(self):
        seconds = float(os.environ.get("HOSTILE_BURST_SECONDS", "5"))
        rate = float(os.environ.get("HOSTILE_BURST_RATE", "1000"))
        p = self.program().start()
        own_path = os.path.realpath(os.path.join(p.appdir, "norvessa"))
        x, y = self.window_origin(p)
        burst = self.owner("burst", str(seconds), str(rate), "burst")
        started = time.monotonic()
        retrievals = 0
        done = None
        # Meanwhile the user clicks rows, so the program writes the clipboard
        # itself in the middle of the storm; not in its last second, as a click
        # that a busy program handles after the storm's last change rightly
        # puts a stored clip back over it, and that change is never stored.
        while done is None:
            p.check_alive()
            clicking = time.monotonic() - started < seconds - 1
            if clicking and p.query("select count(*) from ClipsData")[0][0] >= 3:
                self.session.x("xdotool", "mousemove", str(x + 120), str(y + 130 + 28 * (retrievals % 3)),
                               "click", "1")
                retrievals += 1
            time.sleep(0.2)
            if burst.poll() is not None:
                self.fail("the burst owner ended")
            done = self._burst_result(burst) if time.monotonic() - started > seconds else None
        changes, ms = done
        last = "burst-%d" % (changes - 1)
        boxes = []
        self.wait_text_row(p, last, timeout=120, boxes=boxes)
        rows = p.query("select ID, Creator, Content from ClipsData")
        report("BURST %d changes in %d ms (%.0f a second); %d clips stored (%.0f a second); %d retrievals; "
               "%d error boxes" % (changes, ms, changes * 1000.0 / ms, len(rows), len(rows) * 1000.0 / ms,
                                   retrievals, len(boxes)))
        self.assertEqual([r[0] for r in rows], list(range(1, len(rows) + 1)))
        contents = [r[2] for r in rows]
        self.assertTrue(all(re.fullmatch(r"burst-\d+", c) for c in contents), "a clip not from the burst")
        self.assertEqual(len(set(contents)), len(contents), "a clip stored twice: a retrieval was captured")
        numbers = [int(c.split("-")[1]) for c in contents]
        self.assertEqual(numbers, sorted(numbers), "clips out of order")
        self.assertNotIn(own_path, {r[1] for r in rows}, "a clip of the program's own write")
        # The clicks did retrieve: once the storm is over, a click on a row leaves
        # a stored clip on the clipboard (the list may have scrolled, so which one
        # is not known), and nothing new is stored.
        self.session.x("xdotool", "mousemove", str(x + 120), str(y + 130 + 28), "click", "1")
        clicked = time.monotonic()
        stored = {c.encode() for c in contents}
        wait_for(lambda: self.session.read_clipboard() in stored - {last.encode()}, "a retrieved clip on the clipboard",
                 timeout=240, context=lambda: "clipboard: %r" % self.session.read_clipboard())
        report("BURST a click after the storm retrieved after %.1f s" % (time.monotonic() - clicked))
        self.offer_text("after the storm")
        self.wait_text_row(p, "after the storm", boxes=boxes)
        self.assertEqual(p.query("select count(*) from ClipsData")[0][0], len(rows) + 1)
        # A retrieval that another program's copy follows at once is no failed write.
        self.assertEqual(boxes, [], "error boxes during the storm")

    def _burst_result(self, burst):
        # "burst <changes> <ms>" comes when the burst is over; read it without blocking for long.
        import select
        ready, _, _ = select.select([burst.stdout], [], [], 60)
        if not ready:
            return None
        line = burst.stdout.readline().decode()
        m = re.match(r"burst (\d+) (\d+)", line)
        if not m:
            self.fail("unexpected burst output %r" % line)
        return int(m.group(1)), int(m.group(2))


class PutBack(HostileCase):
    """An owner exits and another program copies right after, before the program
    has put the first owner's content back: the second copy must hold and be
    stored, whether it was stamped after the exit or (as a copy made with the key
    press's time is) just before it."""

    # Microseconds from the first owner's exit to the second copy; by the last
    # one the program has put the first owner's text back.
    DELAYS_US = (0, 200, 400, 700, 900, 2000, 5000, 20000, 500000)

    def race(self, text_a, text_b, delay_us, stamp):
        with open(self.session.path("owner.log"), "ab") as log:
            proc = subprocess.Popen(harness._tied([harness.ARGS.owner, "race", text_a, text_b, str(delay_us), stamp]),
                                    env=self.session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=log, start_new_session=True, bufsize=0)
        self.session.clipboard_owners.append(proc)
        self.assertTrue(proc.stdout.readline().startswith(b"owner"))
        return proc

    def test_a_copy_right_after_an_owner_exits_wins_over_the_put_back(self):
        p = self.program().start()
        lost = []
        for stamp in ("fresh", "stale"):
            for delay in self.DELAYS_US:
                case = "%s %d us" % (stamp, delay)
                text_a, text_b = "A %s %d" % (case, time.monotonic_ns()), "B %s %d" % (case, time.monotonic_ns())
                proc = self.race(text_a, text_b, delay, stamp)
                self.wait_text_row(p, text_a)
                proc.stdin.write(b"go\n")
                b_owner = proc.stdout.readline().decode().strip()
                put_back = proc.stdout.readline().decode().strip()
                report("PUTBACK %-14s %s" % (case, put_back))
                if delay == self.DELAYS_US[-1]:
                    self.assertEqual(put_back, "put-back before", "%s: the first text was never put back" % case)
                try:
                    self.wait_text_row(p, text_b, timeout=10)
                    stored = True
                except WaitTimeout:
                    stored = False
                held = self.session.read_clipboard() == text_b.encode()
                if b_owner != "b-owner yes" or not stored or not held:
                    lost.append("%s: %s, %s, clipboard %s" % (case, b_owner, "stored" if stored else "not stored",
                                                               "holds B" if held else "does not hold B"))
                proc.kill()
                proc.wait()
        self.assertEqual(lost, [], "the second copy was lost")


class Security(HostileCase):
    def test_a_password_managers_secret_leaves_no_trace(self):
        secret = "hunter2-Tr0ub4dor&3-%d" % os.getpid()
        p = self.program().start()
        self.offer_text("before the secret")
        self.wait_text_row(p, "before the secret")
        owner = self.owner("secret", secret)
        # The program looks at the hint and never asks for the text itself.
        asked = self.session.requests_until(owner, "x-kde-passwordManagerHint")
        self.offer_text("after the secret")
        self.wait_text_row(p, "after the secret")
        self.assertFalse({"UTF8_STRING", "STRING", "TEXT", "text/plain", "text/plain;charset=utf-8"} & set(asked),
                         "the secret was read: %r" % asked)
        self.assertEqual([r[0] for r in p.query("select Content from ClipsData")],
                         ["before the secret", "after the secret"])
        for name in ("ClipsData.db", "ClipsData.db-journal"):
            path = os.path.join(p.appdir, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    data = f.read()
                self.assertNotIn(secret.encode(), data, name)
                self.assertNotIn(secret.encode("utf-16-le"), data, name)

    def test_files_are_owner_only_whatever_the_umask(self):
        made = self.session.path("made", "ClipsData.db")
        os.makedirs(os.path.dirname(made))
        subprocess.run([harness.ARGS.makedb, made], check=True, preexec_fn=lambda: os.umask(0))
        self.assertEqual(stat.S_IMODE(os.stat(made).st_mode), 0o600, "the delivered database")

        p = self.program()
        os.remove(os.path.join(p.appdir, "option.ini"))
        p.start(preexec_fn=lambda: os.umask(0))
        self.offer_text("a clip written under umask 000")
        self.wait_text_row(p, "a clip written under umask 000")
        lock = os.path.join(self.session.env["XDG_RUNTIME_DIR"], "Norvessa V4.0.lock")
        for path in (p.db_path, os.path.join(p.appdir, "option.ini"), lock):
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600, path)
        journal = p.db_path + "-journal"
        if os.path.exists(journal):
            self.assertEqual(stat.S_IMODE(os.stat(journal).st_mode) & 0o077, 0, journal)

    def test_a_planted_lock_link_is_not_followed(self):
        runtime = self.session.path("planted-runtime-%d" % time.monotonic_ns())
        os.makedirs(runtime, mode=0o700)
        victim = self.session.path("victim-%d" % time.monotonic_ns())
        with open(victim, "w") as f:
            f.write("precious")
        os.chmod(victim, 0o644)
        before = os.stat(victim)
        link = os.path.join(runtime, "Norvessa V4.0.lock")
        os.symlink(victim, link)
        p = self.program().start(env={"XDG_RUNTIME_DIR": runtime})
        self.offer_text("running with a planted lock")
        self.wait_text_row(p, "running with a planted lock")
        now = os.stat(victim)
        self.assertEqual((now.st_mode, now.st_size, now.st_mtime_ns, now.st_ino),
                         (before.st_mode, before.st_size, before.st_mtime_ns, before.st_ino))
        with open(victim) as f:
            self.assertEqual(f.read(), "precious")
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)  # raises if the program holds a lock on it
        self.assertTrue(os.path.islink(link))


if __name__ == "__main__":
    harness.main("--owner", "--makedb")
