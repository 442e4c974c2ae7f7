#!/usr/bin/python3
"""Whole-program figures of Norvessa: the real program, started from its own
program folder on the X server of $DISPLAY (bench/run.sh gives it a private
Xvfb), driven by real foreign clients (xclip) and timed against floors measured
in the same run on the same data.

Writes one JSON object a line to --out: {"id", "figure", "unit", "ours": [...],
"floor": [...], "check": {...}, "peers": {"CopyQ": [...], "ClipIt": [...]}}; bench/table.py
turns them into the table.
Nothing here asserts a time.

Environment: NORVESSA_BENCH_RUNS (runs per figure, default 5),
NORVESSA_BENCH_IDLE_SECONDS (idle window, default 20; 60 for the full figure).
The peers (CopyQ, ClipIt) run with a home of their own under --work.
"""

import argparse
import ctypes
import json
import mmap
import os
import select
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import harness  # noqa: E402

RUNS = int(os.environ.get("NORVESSA_BENCH_RUNS", "5"))
# Clicks a retrieval figure is the median of.
CLICKS = max(5 * RUNS, 15)
IDLE_SECONDS = float(os.environ.get("NORVESSA_BENCH_IDLE_SECONDS", "20"))
WINDOW = "Norvessa"
# The peers of the table's columns (bench/install-peers.sh installs them).
# ClipIt's /usr/bin/clipit only says that it is deprecated; the program is clipit.real.
PEERS = {"CopyQ": ["copyq"], "ClipIt": ["clipit.real"]}
# The histories of the start-up figures, made by bench/run.sh in its data folder.
STARTUP_HISTORIES = (("10k", "texts-10000x1024.db"), ("100k", "texts-100000x1024.db"),
                     ("1m", "texts-1000000x1024.db"), ("mixed", "mixed-10000x1024-300x1920x1080.db"))
STARTUP_WHAT = {"10k": "10,000 clips of 1 KB", "100k": "100,000 clips of 1 KB", "1m": "1,000,000 clips of 1 KB",
                "mixed": "10,000 texts of 1 KB + 300 pictures of 1920 x 1080"}
FLOOR_WINDOW = "Norvessa floor"
# Where the main window is placed, and a point inside grid row 0 relative to it.
POS_X, POS_Y = 100, 50
ROW0_DX, ROW0_DY = 130, 138
# A point on row 0's icon (the grid's first column, 24 pixels wide), relative to the window.
ICON0_DX = 42
# The part of a large text the properties window reads to show at once (bytes).
PREVIEW_HEAD = 64 * 1024
PROPERTIES = "#1 Clip Properties"


def median_text(values):
    values = sorted(values)
    return "%.0f" % values[len(values) // 2] if values else "-"


def log(*args):
    print("[bench]", *args, file=sys.stderr, flush=True)


def ms(ns):
    return ns / 1e6


class Bench:
    def __init__(self, build, work, out):
        self.build = os.path.abspath(build)
        self.tools = os.path.join(self.build, "bench")
        self.program = os.path.join(self.build, "test-program")
        self.work = work
        self.out = out
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)
        # A private lock and autostart folder: other copies on this machine are
        # left alone, and nothing is written to the user's configuration.
        for key, sub in (("XDG_RUNTIME_DIR", "runtime"), ("XDG_CONFIG_HOME", "config")):
            path = os.path.join(work, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[key] = path
        self.logs = open(os.path.join(work, "programs.log"), "ab")
        self.apps = 0
        self.running = []

    def tool(self, name):
        return os.path.join(self.tools, name)

    def fixture(self, *args):
        subprocess.run([self.tool("norvessa-bench-fixture"), *map(str, args)], check=True)

    def emit(self, **row):
        self.out.write(json.dumps(row) + "\n")
        self.out.flush()
        def summary(values):
            values = sorted(values or [])
            return "-" if not values else "%.4g (%.4g-%.4g, n=%d)" % (values[len(values) // 2], values[0],
                                                                       values[-1], len(values))
        log(row["id"], "ours", summary(row.get("ours")), "floor", summary(row.get("floor")))

    # ---- the program folder ------------------------------------------------

    def app_dir(self, db, capture=True, x=POS_X, y=POS_Y, link=False):
        """A copy of the program folder with `db` as its ClipsData.db. With link,
        the file itself (a hard link where it can be, a big history is not
        copied for every figure): the program then adds its list index to it,
        which the floors read too."""
        self.apps += 1
        d = os.path.join(self.work, "app%d" % self.apps)
        os.makedirs(d)
        shutil.copy2(os.path.join(self.program, "norvessa"), d)
        shutil.copytree(os.path.join(self.program, "sound"), os.path.join(d, "sound"))
        target = os.path.join(d, "ClipsData.db")
        try:
            if not link:
                raise OSError("copy")
            os.link(db, target)
        except OSError:
            shutil.copyfile(db, target)
        with open(os.path.join(d, "option.ini"), "w") as f:
            f.write("[Position]\nPositionX=%d\nPositionY=%d\n" % (x, y))
            f.write("[Capture]\nEnableCapture=%d\n" % (1 if capture else 0))
            f.write("[Sound]\nEnableSound=0\n")
            f.write("[Others]\nFirstUse=0\nRunAtWindowsStart=0\n")
        return d

    def start(self, cmd, name, cwd):
        """Starts cmd and waits for its window `name` to be mapped.
        Returns (process, milliseconds from exec to the map)."""
        watch = subprocess.Popen([self.tool("norvessa-bench-x11"), "mapwatch", name, "60000"],
                                 stdout=subprocess.PIPE, text=True)
        if watch.stdout.readline().strip() != "ready":
            raise RuntimeError("map watcher did not start")
        t0 = time.monotonic_ns()
        proc = subprocess.Popen(cmd, cwd=cwd, env=self.env, stdout=self.logs, stderr=self.logs)
        self.running.append(proc)
        line = watch.stdout.readline().split()
        watch.wait()
        if not line or line[0] != "mapped":
            proc.kill()
            raise RuntimeError("%s: window %r never mapped" % (cmd[0], name))
        return proc, ms(int(line[1]) - t0)

    def start_program(self, app):
        # An empty clipboard: what another figure left there would be captured at start.
        subprocess.run([self.tool("norvessa-bench-x11"), "disown"], check=True, env=self.env)
        return self.start([os.path.join(app, "norvessa")], WINDOW, app)

    def stop(self, proc):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if proc in self.running:
            self.running.remove(proc)

    def stop_all(self):
        """After a failed figure: the next one starts with no copy running."""
        for proc in list(self.running):
            self.stop(proc)

    def xclip_in(self, data=None, path=None, target=None):
        cmd = ["xclip", "-selection", "clipboard", "-i"]
        if target:
            cmd += ["-t", target]
        if path:
            cmd.append(path)
        subprocess.run(cmd, input=data, check=True, env=self.env)

    def xclip_out(self, target=None, sink=subprocess.PIPE):
        cmd = ["xclip", "-selection", "clipboard", "-o"]
        if target:
            cmd += ["-t", target]
        return subprocess.run(cmd, stdout=sink, check=True, env=self.env).stdout

    # ---- figures -----------------------------------------------------------

    def startup(self, data, empty_db):
        """Start-up to the window mapped and memory after it, for the histories of
        bench/run.sh against the same program on an empty table; the floor of a
        history is the empty-table start-up plus the scan of the list's three
        columns by the program's own statement, in the same run."""
        log("start-up and memory")
        histories = [(key, os.path.join(data, name)) for key, name in STARTUP_HISTORIES
                     if os.path.exists(os.path.join(data, name))]
        apps = {"empty": self.app_dir(empty_db)}
        for key, db in histories:
            apps[key] = self.app_dir(db, link=True)
        window_cmd = [self.tool("norvessa-bench-floor"), "window", FLOOR_WINDOW]
        variants = [(key, (lambda app=app: self.start_program(app))) for key, app in apps.items()]
        variants.append(("window", lambda: self.start(window_cmd, FLOOR_WINDOW, self.work)))
        times = {k: [] for k, _ in variants}
        rss = {k: [] for k in apps}
        for run in range(RUNS + 1):  # the first run only warms up (and makes the list index)
            for key, launch in variants:
                proc, t = launch()
                if key in rss:
                    time.sleep(1.5)  # let the start-up finish its work before reading memory
                    if run:
                        rss[key].append(harness.memory_kb(proc.pid, "VmRSS") / 1024)
                self.stop(proc)
                if run:
                    times[key].append(t)
        copyq = self.copyq_startup(data)
        empty = times["empty"]
        self.emit(id="startup_empty", figure="start-up to window mapped, empty table", unit="ms",
                  ours=empty, floor=times["window"], floor_what="empty Qt window", check={},
                  peers={"CopyQ": copyq["empty"][0]} if copyq else {})
        self.emit(id="rss_empty", figure="memory after start-up (VmRSS), empty table", unit="MB",
                  ours=rss["empty"], floor=[], check={}, peers={"CopyQ": copyq["empty"][1]} if copyq else {})
        for key, db in histories:
            size = os.path.getsize(db)
            size = "%.2f GB" % (size / 1e9) if size >= 1e9 else "%.0f MB" % (size / 1e6)
            what = STARTUP_WHAT[key]
            if key == "mixed":
                self.emit(id="startup_mixed", figure="start-up to window mapped, %s (%s file)" % (what, size),
                          unit="ms", ours=times[key], floor=empty, floor_what="same program, empty table",
                          check={"ratio_max": 1.3})
            else:
                scans = [float(v) for v in self.floor_tool("scan", os.path.join(apps[key], "ClipsData.db"), RUNS)]
                floor = [e + sc for e, sc in zip(empty, scans)]
                self.emit(id="startup_" + key, figure="start-up to window mapped, %s (%s file)" % (what, size),
                          unit="ms", ours=times[key], floor=floor,
                          floor_what="empty-table start-up + list scan %s ms" % median_text(scans),
                          check={"ratio_max": 1.5} if key == "1m" else {},
                          peers={"CopyQ": copyq[key][0]} if copyq and key in copyq else {})
            self.emit(id="rss_" + key, figure="memory after start-up (VmRSS), %s" % what, unit="MB",
                      ours=rss[key], floor=rss["empty"], floor_what="same program, empty table",
                      check={"delta_max": 80} if key == "1m" else {},
                      peers={"CopyQ": copyq[key][1]} if copyq and key in copyq else {})

    def copyq_processes(self, home):
        """The processes of the CopyQ whose home is `home` (its server and its clipboard monitor)."""
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if not os.path.basename(f.read().split(b"\0")[0]).startswith(b"copyq"):
                        continue
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if ("HOME=%s" % home).encode() in f.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:
                pass
        return found

    def copyq_startup(self, data):
        """CopyQ's start-up to its window mapped (`copyq --start-server show`) and the
        memory of its processes, empty and with 10,000 clips of 1 KB (made once in
        the data folder with its own scripting); None when it is not installed."""
        if shutil.which("copyq") is None:
            return None
        log("CopyQ start-up")
        homes = {"empty": os.path.join(self.work, "home-copyq-empty"), "10k": os.path.join(data, "copyq-10k")}
        made = os.path.join(homes["10k"], "made")
        if not os.path.exists(made):
            shutil.rmtree(homes["10k"], ignore_errors=True)
            env = self.home_env(homes["10k"])
            run = lambda *args: subprocess.run(["copyq", *args], env=env, check=True, stdout=subprocess.DEVNULL,
                                               stderr=self.logs, timeout=300)
            run("--start-server")
            run("config", "maxitems", "10000")
            run("eval", 'for (var i = 0; i < 10000; i++) add("clip " + i + " " + "x".repeat(1016))')
            run("exit")
            self.wait_gone(homes["10k"])
            open(made, "w").close()
        out = {}
        for key, home in homes.items():
            env = self.home_env(home)
            times, rss = [], []
            for run in range(RUNS + 1):
                saved, self.env = self.env, env
                try:
                    proc, t = self.start(["copyq", "--start-server", "show"], "CopyQ", self.work)
                finally:
                    self.env = saved
                time.sleep(1.5)
                if run:
                    times.append(t)
                    rss.append(sum(harness.memory_kb(pid, "VmRSS") for pid in self.copyq_processes(home)) / 1024)
                subprocess.run(["copyq", "exit"], env=env, stdout=subprocess.DEVNULL, stderr=self.logs, timeout=30)
                self.wait_gone(home)
                self.stop(proc)
            out[key] = (times, rss)
        return out

    def wait_gone(self, home, timeout=15):
        """Until CopyQ's processes have ended; those left after the timeout are killed."""
        harness.wait_for(lambda: not self.copyq_processes(home), "CopyQ to end", timeout, fail=False)
        for pid in self.copyq_processes(home):
            os.kill(pid, signal.SIGKILL)

    def capture_latency(self, empty_db, count=200, blocks=5):
        log("capture latency")
        # This machine's speed drifts between minutes: the program and ClipIt take
        # turns in blocks, so both meet the same drift instead of one getting the
        # first minute and the other the second.
        app = self.app_dir(empty_db)
        clipit_home = os.path.join(self.peer_env("ClipIt")["XDG_DATA_HOME"], "clipit")
        have_clipit = shutil.which(PEERS["ClipIt"][0]) is not None
        ours, floor, texts, clipit = [], [], [], []
        per_block = count // blocks
        warm = 3
        for block in range(blocks):
            proc, _ = self.start_program(app)
            time.sleep(1.0)
            commits = CommitWatch(app)
            for i in range(per_block + warm):
                text = ("capture sample %d.%d: " % (block, i) + "the quick brown fox jumps over the lazy dog " * 3).encode()
                expected = commits.max_id() + 1
                t0 = time.monotonic_ns()
                self.xclip_in(text)
                t1 = commits.wait_id(expected, timeout=10)
                t2 = time.monotonic_ns()
                back = self.xclip_out()
                t3 = time.monotonic_ns()
                if back != text:
                    raise RuntimeError("xclip -o returned other text")
                if i >= warm:
                    ours.append(ms(t1 - t0))
                    floor.append(ms(t3 - t2))
                    texts.append(text)
                time.sleep(0.02)
            kept = commits.contents()
            commits.close()
            self.stop(proc)
            missing = sum(1 for t in texts if t.decode() not in kept)
            if missing:
                raise RuntimeError("%d captured texts missing from the database" % missing)
            if not have_clipit:
                continue
            peer = self.start_peer("ClipIt")
            # ClipIt writes its whole history file after each new clip (and never syncs it).
            time.sleep(2.0)
            history = HistoryWatch(clipit_home, "history")
            for i in range(per_block + warm):
                text = ("clipit sample %d.%d: " % (block, i) + "the quick brown fox jumps over the lazy dog " * 3).encode()
                t0 = time.monotonic_ns()
                self.xclip_in(text)
                t1 = history.wait_for(text, timeout=10)
                if i >= warm:
                    clipit.append(ms(t1 - t0))
                time.sleep(0.02)
            history.close()
            self.stop(peer)
        peers = {"ClipIt": clipit} if clipit else {}
        self.emit(id="capture", figure="capture latency: xclip write to committed row (median of %d)" % len(ours),
                  unit="ms", ours=ours, floor=floor, floor_what="xclip -o of the same text", check={"ratio_max": 3},
                  peers=peers, peer_what="ClipIt: to its history file written")
        if clipit:
            self.emit(id="capture_vs_clipit",
                      figure="capture latency against ClipIt's (same run, same texts, %d blocks taken in turn)"
                      % blocks, unit="ms", ours=ours, floor=clipit, floor_what="ClipIt", check={"ratio_max": 1.0})

    def burst(self, empty_db, count=500, runs=3):
        log("bursts")
        for spacing, name, need in ((20, "20 ms apart", count), (10, "10 ms apart", count),
                                    (0, "back to back", 0.8 * count)):
            kept = []
            for run in range(runs):
                app = self.app_dir(empty_db)
                proc, _ = self.start_program(app)
                time.sleep(1.0)
                commits = CommitWatch(app)
                texts = ["burst %d/%d/%d %s" % (spacing, run, i, "x" * (i % 37)) for i in range(count)]
                start = time.monotonic()
                for i, text in enumerate(texts):
                    self.xclip_in(text.encode())
                    wait = start + (i + 1) * spacing / 1000 - time.monotonic()
                    if wait > 0:
                        time.sleep(wait)
                commits.wait_quiet(quiet=2.0, timeout=60)
                stored = commits.contents()
                kept.append(sum(1 for t in texts if t in stored))
                self.stop(proc)
            self.emit(id="burst_%d" % spacing, figure="clips kept of %d distinct texts, %s" % (count, name),
                      unit="clips", ours=kept, floor=[count] * runs, floor_what="texts written",
                      check={"min": need})

    def big_text(self, empty_db, runs=3):
        log("100 MB text")
        size = 100 * 1024 * 1024
        path = os.path.join(self.work, "big.txt")
        self.fixture("textfile", path, size)
        ours, floor, peak = [], [], []
        for _ in range(runs):
            app = self.app_dir(empty_db)
            proc, _ = self.start_program(app)
            time.sleep(1.0)
            commits = CommitWatch(app)
            expected = commits.max_id() + 1
            t0 = time.monotonic_ns()
            self.xclip_in(path=path)
            t1 = commits.wait_id(expected, timeout=300)
            peak.append(harness.memory_kb(proc.pid, "VmHWM") / 1024)
            stored = commits.query("select Size, DataFormat, length(CAST(Content AS BLOB)) from ClipsData where ID = ?",
                                   (expected,))
            if stored != [(size, 1, size)]:
                raise RuntimeError("the 100 MB text was not stored whole: %r" % (stored,))
            t2 = time.monotonic_ns()
            self.xclip_out(sink=subprocess.DEVNULL)
            t3 = time.monotonic_ns()
            ours.append(ms(t1 - t0))
            floor.append(ms(t3 - t2))
            self.stop(proc)
        # What the toolkit's read and SQLite's insert cost by themselves: the
        # least any program pays for this capture on top of the X transfer.
        qt = [float(line.split()[0]) for line in self.floor_tool("qtread", "text/plain", runs)]
        parts_db = os.path.join(self.work, "parts.db")
        shutil.copyfile(empty_db, parts_db)
        inserts = [float(v) for v in self.floor_tool("insert", parts_db, path, runs)]
        os.remove(parts_db)
        payload = size / 1024 / 1024
        self.emit(id="bigtext", figure="100 MB text by xclip -i to committed row", unit="ms", ours=ours,
                  floor=floor, floor_what="xclip -o of it to /dev/null", check={"ratio_max": 2})
        self.emit(id="bigtext_peak", figure="peak memory (VmHWM) capturing the 100 MB text", unit="MB",
                  ours=peak, floor=[payload], floor_what="payload", check={"max": 3 * payload + 100})
        self.emit(id="bigtext_parts", figure="(parts, not the program) Qt clipboard read %s ms + bare SQLite insert %s ms"
                  % (median_text(qt), median_text(inserts)), unit="ms",
                  ours=[q + i for q, i in zip(qt, inserts)], floor=floor, floor_what="xclip -o", check={})

    def png(self, empty_db, runs=3):
        log("4000 x 3000 PNG")
        png = os.path.join(self.work, "picture.png")
        self.fixture("picture", png, os.path.join(self.work, "picture.bmp"), 4000, 3000)
        app = self.app_dir(empty_db)
        proc, _ = self.start_program(app)
        time.sleep(1.0)
        commits = CommitWatch(app)
        ours = []
        for run in range(runs + 1):
            expected = commits.max_id() + 1
            t0 = time.monotonic_ns()
            self.xclip_in(path=png, target="image/png")
            t1 = commits.wait_id(expected, timeout=120)
            if commits.query("select DataFormat from ClipsData where ID = ?", (expected,)) != [(2,)]:
                raise RuntimeError("the PNG was not stored as a picture")
            if run:
                ours.append(ms(t1 - t0))
            # Someone else's text takes the clipboard, so the next PNG is a change again.
            self.xclip_in(b"between pictures %d" % run)
            commits.wait_id(expected + 1, timeout=10)
        self.stop(proc)
        out = subprocess.run([self.tool("norvessa-bench-floor"), "decode", png, str(max(runs, 5))],
                             stdout=subprocess.PIPE, text=True, check=True, env=self.env).stdout
        floor = [float(v) for v in out.split()]
        parts_db = os.path.join(self.work, "parts.db")
        shutil.copyfile(empty_db, parts_db)
        parts = [tuple(map(float, line.split())) for line in self.floor_tool("insert-bmp", parts_db, png, runs)]
        os.remove(parts_db)
        # What the capture does with a PNG now: one pass to the BMP file, then the insert.
        direct = [float(v) for v in self.floor_tool("png-to-bmp", png, runs)]
        self.emit(id="png", figure="4000 x 3000 PNG (%.1f MB) by xclip to committed row" % (os.path.getsize(png) / 1e6),
                  unit="ms", ours=ours, floor=floor, floor_what="QImage::fromData of the PNG",
                  check={"ratio_max": 1.5})
        self.emit(id="png_parts", figure="(parts, not the program) PNG to BMP file %s + bare insert %s ms"
                  " (Qt's decode %s + BMP encode %s)" % (median_text(direct), median_text([i for _, i in parts]),
                                                        median_text(floor), median_text([e for e, _ in parts])),
                  unit="ms", ours=[d + i for d, (_, i) in zip(direct, parts)], floor=floor, floor_what="decode",
                  check={})

    def retrieval(self):
        log("retrieval")
        text = os.path.join(self.work, "retrieve.txt")
        self.fixture("textfile", text, 1024)
        png, bmp = os.path.join(self.work, "screen.png"), os.path.join(self.work, "screen.bmp")
        self.fixture("picture", png, bmp, 3840, 2160)
        x, y = POS_X + ROW0_DX, POS_Y + ROW0_DY
        owned, data = {}, {}
        for kind, source, target, label in (("text", text, "UTF8_STRING", "1 KB text"),
                                            ("image", bmp, "image/png", "3840 x 2160 picture")):
            db = os.path.join(self.work, "retrieve-%s.db" % kind)
            self.fixture("text-clip" if kind == "text" else "bitmap-clip", db, source)
            app = self.app_dir(db, capture=False)
            results = {}
            for who in ("ours", "floor"):
                if who == "ours":
                    proc, _ = self.start_program(app)
                else:
                    proc, _ = self.start([self.tool("norvessa-bench-floor"), "setter", FLOOR_WINDOW, str(POS_X),
                                          str(POS_Y), kind, source], FLOOR_WINDOW, self.work)
                time.sleep(1.0)
                clicks = []
                # A click is a millisecond or two: a handful of them is decided
                # by whatever else the machine does in that second.
                for run in range(CLICKS + 1):
                    out = subprocess.run([self.tool("norvessa-bench-x11"), "click", str(x), str(y), target, "800"],
                                         stdout=subprocess.PIPE, text=True, env=self.env).stdout
                    r = json.loads(out)
                    if "error" in r:
                        raise RuntimeError("retrieval of the %s (%s): %s" % (label, who, r["error"]))
                    if run:
                        clicks.append(r)
                self.stop(proc)
                results[who] = clicks
            size = results["ours"][0]["bytes"]
            if kind == "text" and any(c["bytes"] != os.path.getsize(text) for c in results["ours"] + results["floor"]):
                raise RuntimeError("a retrieved text was not the whole clip")
            self.emit(id="retrieve_%s_owned" % kind, figure="retrieval, %s: click to clipboard owned" % label,
                      unit="ms", ours=[c["owned_ms"] for c in results["ours"]],
                      floor=[c["owned_ms"] for c in results["floor"]], floor_what="Qt setMimeData on click",
                      check={"ratio_max": 1.5})
            amount = "%d bytes" % size if size < 1e6 else "%.1f MB" % (size / 1e6)
            owned[kind] = [c["owned_ms"] for c in results["ours"]]
            data[kind] = [c["data_ms"] for c in results["ours"]]
            self.emit(id="retrieve_%s_data" % kind,
                      figure="retrieval, %s: click to %s read (%s)" % (label, target, amount),
                      unit="ms", ours=[c["data_ms"] for c in results["ours"]],
                      floor=[c["data_ms"] for c in results["floor"]], floor_what="Qt setMimeData on click",
                      check={"ratio_max": 1.5})

        self.emit(id="retrieve_picture_vs_text", figure="retrieval: click to clipboard owned, 3840 x 2160 picture "
                  "against the 1 KB text", unit="ms", ours=owned["image"], floor=owned["text"],
                  floor_what="1 KB text", check={"ratio_max": 1.5})
        zlib = [float(line.split()[0]) for line in self.floor_tool("zlib1", bmp, max(RUNS, 5))]
        self.emit(id="retrieve_png_vs_zlib1", figure="retrieval: click to image/png read, 3840 x 2160 picture, "
                  "against its deflate at zlib level 1", unit="ms", ours=data["image"], floor=zlib,
                  floor_what="zlib level 1 of its rows", check={"ratio_max": 2})

    def preview(self):
        """The hover preview of a 1 KB and a 100 MB text: the pointer's rest on row
        0's icon to the properties window mapped (its text is in the box before
        it is shown), and the program's peak memory from the rest on; the program
        is started anew for each run. The 100 MB preview's floor is the 1 KB one
        plus reading the part of the text shown at once. Then the wake-ups a second with the window open and the pointer
        resting on it, beside the same program idle once the window closed."""
        log("hover preview")
        figures = {}
        for key, size in (("1k", 1024), ("100m", 100 * 1024 * 1024)):
            text, db = os.path.join(self.work, "preview-%s.txt" % key), os.path.join(self.work, "preview-%s.db" % key)
            self.fixture("textfile", text, size)
            self.fixture("text-clip", db, text)
            os.remove(text)
            app = self.app_dir(db, capture=False, link=True)
            times, peaks = [], []
            for run in range(RUNS + 1):  # the first run only warms up (and makes the list index)
                self.pointer(1000, 600)
                proc, _ = self.start_program(app)
                time.sleep(1.0)
                # The peak from here on: the start-up's own is not the preview's.
                with open("/proc/%d/clear_refs" % proc.pid, "w") as f:
                    f.write("5")
                times_run = self.rest_to_map(POS_X + ICON0_DX, POS_Y + ROW0_DY, PROPERTIES)
                if run:
                    times.append(times_run)
                    peaks.append(harness.memory_kb(proc.pid, "VmHWM") / 1024)
                if key == "1k" and run == RUNS:
                    figures["wake"] = self.properties_wakeups(proc.pid)
                self.stop(proc)
            figures[key] = (times, peaks, db)
        (t1k, p1k, _), (t100m, p100m, db100m) = figures["1k"], figures["100m"]
        heads = self.head_reads(db100m, len(t100m))
        payload = 100.0
        self.emit(id="preview_1k", figure="hover preview, 1 KB text: the pointer's rest to the window mapped",
                  unit="ms", ours=t1k, floor=[300.0], floor_what="the hover delay", check={})
        self.emit(id="preview_100m", figure="hover preview, 100 MB text: the pointer's rest to the window mapped",
                  unit="ms", ours=t100m, floor=[a + b for a, b in zip(t1k, heads)],
                  floor_what="1 KB preview + reading the shown %d KiB %.2f ms" % (PREVIEW_HEAD // 1024,
                                                                                 sorted(heads)[len(heads) // 2]),
                  check={"ratio_max": 1.5})
        self.emit(id="preview_peak_1k", figure="peak memory (VmHWM from the rest on), hover preview of the 1 KB text",
                  unit="MB", ours=p1k, floor=[], check={})
        self.emit(id="preview_peak_100m", figure="peak memory (VmHWM from the rest on), hover preview of the 100 MB text",
                  unit="MB", ours=p100m, floor=[payload], floor_what="payload", check={"max": 2 * payload})
        (idle_wake, idle_cpu), (open_wake, open_cpu) = figures["wake"]
        self.emit(id="properties_wake", figure="wake-ups a second, a properties window open, the pointer on it",
                  unit="/s", ours=[open_wake], floor=[idle_wake], floor_what="idle, the window closed",
                  check={"max": 0.1})
        self.emit(id="properties_cpu", figure="CPU over %g s, a properties window open, the pointer on it"
                  % IDLE_SECONDS, unit="%", ours=[open_cpu], floor=[idle_cpu], floor_what="idle, the window closed",
                  check={"below": 0.01})

    def rest_to_map(self, x, y, name):
        """Milliseconds from the pointer put at x, y to the window `name` mapped."""
        watch = subprocess.Popen([self.tool("norvessa-bench-x11"), "mapwatch", name, "60000"],
                                 stdout=subprocess.PIPE, text=True)
        if watch.stdout.readline().strip() != "ready":
            raise RuntimeError("map watcher did not start")
        t0 = time.monotonic_ns()
        self.pointer(x, y)
        line = watch.stdout.readline().split()
        watch.wait()
        if not line or line[0] != "mapped":
            raise RuntimeError("window %r never mapped" % name)
        return ms(int(line[1]) - t0)

    def properties_wakeups(self, pid):
        """((wake-ups, CPU) idle after the window closed, (wake-ups, CPU) with the
        properties window open and the pointer on it); the window is open from
        the rest_to_map before."""
        # The window opens right of the icon (no room on its left): the pointer
        # goes into it, past its caption.
        geometry = subprocess.run(["xwininfo", "-name", PROPERTIES], stdout=subprocess.PIPE, text=True,
                                  check=True, env=self.env).stdout
        corner = [int(line.split(":")[1]) for line in geometry.splitlines()
                  if "Absolute upper-left" in line]
        self.pointer(corner[0] + 200, corner[1] + 120)
        time.sleep(2.0)
        opened = self.idle_figures(pid)
        if "IsViewable" not in subprocess.run(["xwininfo", "-name", PROPERTIES], stdout=subprocess.PIPE,
                                              text=True, check=True, env=self.env).stdout:
            raise RuntimeError("the properties window closed under the pointer")
        # Away: the window closes, and the program is idle again.
        self.pointer(1000, 600)
        time.sleep(2.0)
        if "IsViewable" in subprocess.run(["xwininfo", "-name", PROPERTIES], stdout=subprocess.PIPE,
                                          text=True, check=True, env=self.env).stdout:
            raise RuntimeError("the properties window did not close")
        idle = self.idle_figures(pid)
        return idle, opened

    @staticmethod
    def head_reads(db, runs):
        """Milliseconds to read the first PREVIEW_HEAD bytes of the one clip's text, each a fresh connection."""
        times = []
        for _ in range(runs):
            t0 = time.monotonic_ns()
            con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
            rowid = con.execute("select rowid from ClipsData limit 1").fetchone()[0]
            with con.blobopen("ClipsData", "Content", rowid, readonly=True) as blob:
                blob.read(PREVIEW_HEAD)
            con.close()
            times.append(ms(time.monotonic_ns() - t0))
        return times

    @staticmethod
    def wakeups(pid):
        """Voluntary context switches of each thread of pid, by thread: each is a
        sleep that ended in a wake-up (no perf, no strace: /proc only)."""
        counts = {}
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            counts[tid] = int(line.split()[1])
            except FileNotFoundError:
                pass  # a thread that ended meanwhile
        return counts

    @staticmethod
    def woken(before, after):
        """What grew between two readings by thread (wake-ups, CPU time): a thread
        that came meanwhile counts in full, one that ended is not seen."""
        return sum(n - before.get(tid, 0) for tid, n in after.items())

    @staticmethod
    def cpu_ns(pid):
        """CPU time of each thread of pid in nanoseconds, by thread (schedstat: finer
        than the clock ticks of /proc/PID/stat, which cannot show 0.01 % in a minute)."""
        times = {}
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    times[tid] = int(f.read().split()[0])
            except FileNotFoundError:
                pass
        return times

    def idle_figures(self, pid):
        """(wake-ups a second, CPU % of one core) over IDLE_SECONDS."""
        w0, c0, t0 = self.wakeups(pid), self.cpu_ns(pid), time.monotonic()
        time.sleep(IDLE_SECONDS)
        w1, c1, t1 = self.wakeups(pid), self.cpu_ns(pid), time.monotonic()
        return self.woken(w0, w1) / (t1 - t0), 100.0 * self.woken(c0, c1) / 1e9 / (t1 - t0)

    def idle(self, empty_db):
        log("idle wake-ups and CPU, %g s a case" % IDLE_SECONDS)
        self.pointer(1000, 600)
        figures = {}
        for key, name in (("away", "away from the edges"), ("slid", "slid away at the left edge"),
                          ("edge", "in view at the left edge, the pointer on it")):
            app = self.app_dir(empty_db, x=500, y=100)
            proc, _ = self.start_program(app)
            time.sleep(2.0)
            if key != "away":
                # Put against the left edge from outside (the start-up clamp keeps
                # a remembered position off the edge); with the pointer away the
                # docking tick slides it out.
                subprocess.run(["xdotool", "search", "--name", "^%s$" % WINDOW, "windowmove", "0", "100"],
                               check=True, env=self.env, stdout=subprocess.DEVNULL)
                self.wait_window_x(lambda left: left < -200, "the window to slide away")
                if key == "edge":
                    # On the strip it comes back; then the pointer rests on it.
                    self.pointer(1, 300)
                    self.wait_window_x(lambda left: left == -1, "the window to come back")
                    self.pointer(100, 300)
                time.sleep(1.0)
            left = self.window_x()
            figures[key] = (left, self.idle_figures(proc.pid))
            if self.window_x() != left:
                raise RuntimeError("the idle window moved (%s)" % name)
            self.stop(proc)
            self.pointer(1000, 600)
        peers = {}
        for peer in PEERS:
            proc = self.start_peer(peer)
            if proc is None:
                continue
            time.sleep(3.0)
            peers[peer] = self.idle_figures(proc.pid)
            self.stop(proc)
        for key, name, limit in (("away", "away from the edges", 0.1), ("slid", "slid away at the left edge", 1.0),
                                 ("edge", "in view at the left edge, the pointer on it", 1.0)):
            left, (wake, cpu) = figures[key]
            self.emit(id="idle_wake_" + key, figure="idle wake-ups a second, window %s (x = %d)" % (name, left),
                      unit="/s", ours=[wake], floor=[], check={"max": limit},
                      peers={p: [v[0]] for p, v in peers.items()}, peer_what="idle, in the tray")
            self.emit(id="idle_cpu_" + key, figure="idle CPU over %g s, window %s" % (IDLE_SECONDS, name),
                      unit="%", ours=[cpu], floor=[], check={"below": 0.01},
                      peers={p: [v[1]] for p, v in peers.items()}, peer_what="idle, in the tray")

    def pointer(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True, env=self.env)

    def wait_window_x(self, done, what, timeout=15):
        """Until done(the window's left edge) holds."""
        harness.wait_for(lambda: done(self.window_x()), what, timeout, lambda: "it is at x = %d" % self.window_x())

    # ---- peers ---------------------------------------------------------------

    def peer_env(self, peer):
        """A home of its own for each peer, so nothing of the user's is read or written."""
        return self.home_env(os.path.join(self.work, "home-" + peer))

    def home_env(self, home):
        env = dict(self.env)
        env["HOME"] = home
        for key, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                         ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "runtime")):
            env[key] = os.path.join(home, sub)
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        return env

    def start_peer(self, peer):
        """Starts CopyQ's server or ClipIt with a home of its own; None when not installed."""
        command = PEERS[peer]
        if shutil.which(command[0]) is None:
            return None
        env = self.peer_env(peer)
        if peer == "ClipIt":
            # The clipboard only (not the selection), its history kept in its file.
            rc = os.path.join(env["XDG_CONFIG_HOME"], "clipit", "clipitrc")
            os.makedirs(os.path.dirname(rc), exist_ok=True)
            with open(rc, "w") as f:
                f.write("[rc]\nuse_copy=true\nuse_primary=false\nsynchronize=false\nsave_history=true\n"
                        "history_limit=1000\n")
        proc = subprocess.Popen(command, env=env, stdout=self.logs, stderr=self.logs,
                                stdin=subprocess.DEVNULL)
        self.running.append(proc)
        return proc

    def floor_tool(self, *args):
        """The output lines of one run of the floor tool."""
        return subprocess.run([self.tool("norvessa-bench-floor"), *map(str, args)], stdout=subprocess.PIPE,
                              text=True, check=True, env=self.env).stdout.split("\n")[:-1]

    def window_x(self):
        out = subprocess.run(["xwininfo", "-name", WINDOW], stdout=subprocess.PIPE, text=True,
                             check=True, env=self.env).stdout
        for line in out.splitlines():
            if "Absolute upper-left X:" in line:
                return int(line.split(":")[1])
        raise RuntimeError("no window position")


class HistoryWatch:
    """A peer's history file, rewritten after each clip: the time it was last
    closed after writing with `text` in it."""

    IN_CLOSE_WRITE, IN_MOVED_TO = 0x8, 0x80

    def __init__(self, folder, name):
        os.makedirs(folder, exist_ok=True)
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), self.IN_CLOSE_WRITE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.path = os.path.join(folder, name)

    def close(self):
        os.close(self.fd)

    def wait_for(self, text, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if not ready:
                continue
            seen = time.monotonic_ns()
            try:
                while os.read(self.fd, 65536):
                    pass
            except BlockingIOError:
                pass
            try:
                with open(self.path, "rb") as f:
                    if text in f.read():
                        return seen
            except FileNotFoundError:
                pass
        raise RuntimeError("the peer's history never held the text")


class CommitWatch:
    """Sees rows committed to an app folder's ClipsData.db without holding any lock
    while the program writes (a reader's lock would make the program's step busy):
    the end of a transaction is the rollback journal deleted or truncated (or a
    write of the WAL file, where readers never block the writer), watched with
    inotify; only then is the file read, through a second, read-only connection."""

    IN_MODIFY, IN_CLOSE_WRITE, IN_DELETE = 0x2, 0x8, 0x200
    # How long the log's index is watched closely after a write of the log:
    # longer than a commit's sync takes on a quiet disk.
    COMMIT_SPIN_S = 0.005
    # The pause between two looks: a loop without one takes a core from the
    # program it watches (its commit took milliseconds longer).
    COMMIT_LOOK_S = 0.00005
    # The index's header (its frame count, salts and checksums), which every
    # commit rewrites.
    INDEX_HEADER_BYTES = 48

    def __init__(self, app):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, app.encode(),
                                                 self.IN_DELETE | self.IN_MODIFY | self.IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        path = os.path.join(app, "ClipsData.db")
        self.journal = path + "-journal"
        self.wal = path + "-wal"
        self.db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, isolation_level=None, timeout=30)
        self.shm = None

    def query(self, sql, args=()):
        return self.db.execute(sql, args).fetchall()

    def close(self):
        os.close(self.fd)
        self.db.close()
        if self.shm is not None:
            self.shm.close()

    def max_id(self):
        return self.query("select coalesce(max(ID), 0) from ClipsData")[0][0]

    def contents(self):
        return {row[0] for row in self.query("select Content from ClipsData where DataFormat = 1")}

    def events(self, timeout):
        """Waits up to timeout s; True when a transaction may have ended."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        ended = False
        while True:
            try:
                buf = os.read(self.fd, 65536)
            except BlockingIOError:
                return ended
            off = 0
            while off < len(buf):
                _, mask, _, length = struct.unpack_from("iIII", buf, off)
                name = buf[off + 16:off + 16 + length].rstrip(b"\0").decode()
                off += 16 + length
                if name.endswith("-wal") or (name.endswith("-journal") and self.journal_idle()):
                    ended = True

    def journal_idle(self):
        try:
            return os.stat(self.journal).st_size == 0
        except FileNotFoundError:
            return True

    def wait_id(self, expected, timeout):
        """The monotonic time (ns) at which the row with ID `expected` was seen committed.

        With a write-ahead log the commit point is an update of the log's index in
        shared memory, which inotify does not see: the last write of the log comes
        just before the log's sync and that update. So after a write of the log the
        index's header is looked at every 50 microseconds for a few milliseconds
        (read from the mapped -shm file: no lock and nothing else the writer could
        meet; queries in a loop would), and the file is queried once it changes.
        That sees the commit about as promptly as inotify sees a peer's closed
        history file (a half-millisecond poll was up to 0.5 ms late, 0.3 ms on
        average). Otherwise, while a log is there, the file is looked at every
        half millisecond."""
        deadline = time.monotonic() + timeout
        while True:
            wal = os.path.exists(self.wal)
            ended = self.events(0.0005 if wal else 0.2)
            if ended and wal and self.index_header() is not None:
                # The header first: a commit between it and the query is seen by both.
                header = self.index_header()
                seen = time.monotonic_ns()
                if self.max_id() >= expected:
                    return seen
                spin_until = time.monotonic() + self.COMMIT_SPIN_S
                while True:
                    now = self.index_header()
                    if now != header:
                        header = now
                        seen = time.monotonic_ns()
                        if self.max_id() >= expected:
                            return seen
                    if time.monotonic() > spin_until:
                        break
                    time.sleep(self.COMMIT_LOOK_S)
            seen = time.monotonic_ns()
            if (ended or self.journal_idle()) and self.max_id() >= expected:
                return seen
            if time.monotonic() > deadline:
                raise RuntimeError("row %d not committed within %g s" % (expected, timeout))

    def index_header(self):
        """The log index's header as the last commit left it (None without one)."""
        if self.shm is None:
            try:
                with open(self.wal[:-4] + "-shm", "rb") as f:
                    self.shm = mmap.mmap(f.fileno(), self.INDEX_HEADER_BYTES, prot=mmap.PROT_READ)
            except (OSError, ValueError):
                return None
        return self.shm[:self.INDEX_HEADER_BYTES]

    def wait_quiet(self, quiet, timeout):
        """Until no transaction has ended for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() - last < quiet and time.monotonic() < deadline:
            if self.events(0.1):
                last = time.monotonic()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="the build directory (its program/ and bench/ folders)")
    parser.add_argument("--work", required=True, help="a scratch folder for program copies and data")
    parser.add_argument("--data", required=True, help="the folder of the benchmark histories (bench/run.sh)")
    parser.add_argument("--out", required=True, help="JSON lines are appended here")
    parser.add_argument("--only", nargs="*", help="run only these figures")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    with open(args.out, "a") as out:
        bench = Bench(args.build, args.work, out)
        empty = os.path.join(args.work, "empty.db")
        bench.fixture("texts", empty, 0, 0)
        figures = {
            "startup": lambda: bench.startup(args.data, empty),
            "capture": lambda: bench.capture_latency(empty),
            "burst": lambda: bench.burst(empty),
            "bigtext": lambda: bench.big_text(empty),
            "png": lambda: bench.png(empty),
            "retrieval": lambda: bench.retrieval(),
            "idle": lambda: bench.idle(empty),
            "preview": lambda: bench.preview(),
        }
        failed = False
        for name, run in figures.items():
            if args.only and name not in args.only:
                continue
            try:
                run()
            except Exception as e:  # one broken figure must not hide the others
                bench.stop_all()
                failed = True
                log("%s FAILED: %s" % (name, e))
                out.write(json.dumps({"id": name, "error": str(e)}) + "\n")
                out.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
