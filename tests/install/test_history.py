"""A history made in the installed layout survives the build steps that used
to wipe it: `make build` after a change to the database tool, `make clean &&
make build`, and `make install` over an earlier install; `make uninstall`
leaves it too. The sources are copied and built in a build folder of the
test's own, with the tests and benchmarks off (ccache, when installed, keeps
the rebuild after the clean short)."""

import os
import shutil
import sqlite3
import subprocess
import time

import install_steps as steps
from install_steps import features, harness

BUILD_TIMEOUT = 900


def setUpModule():
    harness.start_session()


def tearDownModule():
    harness.stop_session()


def copy_sources(target):
    """The tracked and untracked (not ignored) files of the source tree."""
    listed = subprocess.run(["git", "-C", steps.SOURCE_DIR, "ls-files", "-co", "--exclude-standard", "-z"],
                            stdout=subprocess.PIPE, check=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        source = os.path.join(steps.SOURCE_DIR, name)
        if name.startswith("build") or not os.path.isfile(source):
            continue
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(target, name))


def contents(db):
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        return [r[0] for r in con.execute("select Content from ClipsData order by ID")]
    finally:
        con.close()


class HistoryTest(harness.TestCase):

    def make(self, *targets):
        env = dict(self.env, JOBS=str(min(8, os.cpu_count() or 1)))
        r = subprocess.run(["make", "-s", "-C", self.src, "BUILD_DIR=" + self.build, "TESTS=OFF", "BENCH=OFF",
                            "PREFIX=" + self.prefix] + list(targets), env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=BUILD_TIMEOUT)
        self.assertEqual(r.returncode, 0, "make %s:\n%s" % (" ".join(targets), r.stdout.decode()[-4000:]))

    def run_and_capture(self, executable, text, before):
        program = steps.start(self, executable, "/", self.db, self.ini)
        self.assertEqual(contents(self.db), before, "the history as the program found it")
        features.capture_texts(self, program, [text])
        program.kill()
        return before + [text]

    def touch_database_tool(self):
        later = time.time() + 2
        os.utime(os.path.join(self.src, "tools", "makedb.cpp"), (later, later))

    def test_history_survives_rebuilds_installs_and_uninstall(self):
        self.src = os.path.join(self.tmp, "src")
        self.build = os.path.join(self.src, "build")
        self.prefix = os.path.join(self.tmp, "prefix")
        copy_sources(self.src)
        home = steps.fresh_home(self)
        self.env = dict(self.session.env)
        if shutil.which("ccache"):
            self.env.update(CMAKE_CXX_COMPILER_LAUNCHER="ccache", CCACHE_DIR=os.path.join(self.tmp, "ccache"))
        self.db = os.path.join(home, ".local", "share", "norvessa", "ClipsData.db")
        self.ini = os.path.join(home, ".config", "norvessa", "option.ini")
        built = os.path.join(self.build, "program", "bin", "norvessa")
        installed = os.path.join(self.prefix, "bin", "norvessa")
        delivered = os.path.join(self.build, "program", "share", "norvessa", "ClipsData.db")

        self.make("build")
        history = self.run_and_capture(built, "made with make run", [])

        # The database tool changed: the delivered file is made again, the user's kept.
        made = os.stat(delivered).st_mtime_ns
        self.touch_database_tool()
        self.make("build")
        self.assertGreater(os.stat(delivered).st_mtime_ns, made, "the delivered database was not made again")
        self.assertEqual(contents(delivered), [])
        history = self.run_and_capture(built, "after the tool changed", history)

        self.make("install")
        history = self.run_and_capture(installed, "from the install", history)
        self.touch_database_tool()
        self.make("install")  # over the earlier install
        history = self.run_and_capture(installed, "after installing again", history)

        self.make("clean")
        self.assertFalse(os.path.exists(self.build))
        self.make("build")
        history = self.run_and_capture(built, "after make clean", history)

        self.make("uninstall")
        self.assertFalse(os.path.exists(installed))
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "share", "norvessa")))
        self.assertEqual(contents(self.db), history)
        self.assertEqual(steps.mode(self.db), "0o600")


if __name__ == "__main__":
    harness.main()
