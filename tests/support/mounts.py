"""Mounts of a test's own, for the whole-program tests that need a file system
to refuse something: a file no write reaches (a read-only bind mount over it),
a small disk that fills up (a tmpfs of a given size).

The tests run as root, whom file modes do not stop; the mounts are made in a
mount namespace of the test process's own, which the programs it starts
inherit, so nothing is seen outside the test.
"""

import ctypes
import os

_libc = ctypes.CDLL(None, use_errno=True)
_CLONE_NEWNS = 0x00020000
MS_RDONLY, MS_REMOUNT, MS_BIND, MS_REC, MS_PRIVATE = 1, 32, 4096, 16384, 1 << 18
MNT_DETACH = 2

_why_not = None
_made = False


def private():
    """Moves this process into a mount namespace of its own (once; call it from
    the main thread before starting anything). None when that worked, else why
    not, for a skip."""
    global _made, _why_not
    if not _made:
        _made = True
        if _libc.unshare(_CLONE_NEWNS) != 0:
            _why_not = "unshare: " + os.strerror(ctypes.get_errno())
        elif _libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0:
            _why_not = "making / private: " + os.strerror(ctypes.get_errno())
    return _why_not


def _mount(source, target, fstype, flags, data):
    if _libc.mount(source, target.encode(), fstype, flags, data) != 0:
        raise OSError(ctypes.get_errno(), "mount %s: %s" % (target, os.strerror(ctypes.get_errno())))


def read_only(path):
    """Every write of the file or folder `path` is refused from now on; reading goes on."""
    _mount(path.encode(), path, None, MS_BIND, None)
    try:
        _mount(None, path, None, MS_REMOUNT | MS_BIND | MS_RDONLY, None)
    except OSError:
        unmount(path)
        raise


def small_disk(path, megabytes):
    """A file system of `megabytes` on the existing folder `path`."""
    _mount(b"tmpfs", path, b"tmpfs", 0, ("size=%dm,mode=0700" % megabytes).encode())


def unmount(path):
    _libc.umount2(path.encode(), MNT_DETACH)


class Mounts:
    """The mounts one test made, undone together at its end."""

    def __init__(self, test):
        self.test = test
        self.paths = []
        test.addCleanup(self.undo)

    def _need(self):
        why = private()
        if why:
            self.test.skipTest("no private mounts here: " + why)

    def read_only(self, path):
        self._need()
        read_only(path)
        self.paths.append(path)

    def small_disk(self, path, megabytes):
        self._need()
        small_disk(path, megabytes)
        self.paths.append(path)

    def undo(self, path=None):
        for p in reversed([path] if path else list(self.paths)):
            unmount(p)
            self.paths.remove(p)
