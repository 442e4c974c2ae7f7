"""`make deb`: the package CPack makes from the build folder declares the
libraries it needs, passes lintian, installs with apt (simulated) on this
Debian, and the program unpacked from it runs from an unrelated folder with a
fresh home, keeping its history in the XDG data folder."""

import os
import re
import subprocess

import install_steps as steps
from install_steps import features, harness


def setUpModule():
    harness.start_session()


def tearDownModule():
    harness.stop_session()


def out(args, **kw):
    return harness.run(args, timeout=300, **kw).stdout.decode()


class DebTest(harness.TestCase):

    def test_package_declares_installs_and_runs(self):
        # What `make deb` runs, into a folder of the test's own.
        work = os.path.join(self.tmp, "cpack")
        subprocess.run(["cpack", "-G", "DEB", "-B", work], cwd=steps.build_dir(), check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        debs = [f for f in os.listdir(work) if re.fullmatch(r"norvessa_[0-9.]+_amd64\.deb", f)]
        self.assertEqual(len(debs), 1, os.listdir(work))
        deb = os.path.join(work, debs[0])

        depends = out(["dpkg-deb", "-f", deb, "Depends"])
        for package in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins", "libsqlite3-0",
                        "libx11-6", "libxres1", "libcanberra0", "libpng16-16"):
            self.assertRegex(depends, r"(^|, )%s( \(|,|$)" % re.escape(package))
        listing = out(["dpkg-deb", "-c", deb])
        for path, mode in (("./usr/bin/norvessa", "-rwxr-xr-x"), ("./usr/share/norvessa/ClipsData.db", "-rw-r--r--"),
                           ("./usr/share/norvessa/sound/ok.wav", "-rw-r--r--"),
                           ("./usr/share/applications/org.norvessa.Norvessa.desktop", "-rw-r--r--"),
                           ("./usr/share/icons/hicolor/256x256/apps/norvessa.png", "-rw-r--r--"),
                           ("./usr/share/metainfo/org.norvessa.Norvessa.metainfo.xml", "-rw-r--r--"),
                           ("./usr/share/man/man1/norvessa.1.gz", "-rw-r--r--"),
                           ("./usr/share/doc/norvessa/norvessa.html", "-rw-r--r--")):
            self.assertRegex(listing, r"(?m)^%s root/root .* %s$" % (re.escape(mode), re.escape(path)))

        lintian = subprocess.run(["lintian", "--fail-on", "error,warning", deb], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, timeout=300)
        self.assertEqual(lintian.returncode, 0, lintian.stdout)
        self.assertNotRegex(lintian.stdout, r"(?m)^[EW]: ")
        apt = subprocess.run(["apt-get", "install", "-s", deb], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, timeout=300)
        self.assertEqual(apt.returncode, 0, apt.stdout)
        self.assertIn("Inst norvessa", apt.stdout)

        root = os.path.join(self.tmp, "root")
        harness.run(["dpkg-deb", "-x", deb, root])
        executable = os.path.join(root, "usr", "bin", "norvessa")
        self.assertEqual(out([executable, "--version"]), "norvessa 4.0\n")

        home = steps.fresh_home(self)
        db = os.path.join(home, ".local", "share", "norvessa", "ClipsData.db")
        program = steps.start(self, executable, "/", db, os.path.join(home, ".config", "norvessa", "option.ini"))
        features.capture_texts(self, program, ["from the package"])
        self.assertEqual(steps.mode(db), "0o600")


if __name__ == "__main__":
    harness.main()
