"""What happens to the files of one folder, told by the kernel (inotify):
a test sees that the converter opened the output for writing and closed it
before the program removed it, however short the moment in between.

    with watchdir.Watch(folder) as watch:
        ...
    watch.events("out.mp4")   # ["create", "close_write", "delete"], in order
"""

import ctypes
import ctypes.util
import os
import select
import struct

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_NAMES = {0x100: "create", 0x008: "close_write", 0x200: "delete", 0x040: "moved_from",
          0x080: "moved_to", 0x002: "modify"}
_MASK = sum(_NAMES)
_HEADER = struct.Struct("iIII")


class Watch:
    def __init__(self, folder):
        self.folder = folder
        self._events = []

    def __enter__(self):
        self.fd = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if _libc.inotify_add_watch(self.fd, os.fsencode(self.folder), _MASK) < 0:
            os.close(self.fd)
            raise OSError(ctypes.get_errno(), "inotify_add_watch " + self.folder)
        return self

    def __exit__(self, *exc):
        self._drain()
        os.close(self.fd)

    def _drain(self):
        while select.select([self.fd], [], [], 0)[0]:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                break
            at = 0
            while at < len(data):
                _, mask, _, length = _HEADER.unpack_from(data, at)
                name = data[at + _HEADER.size:at + _HEADER.size + length].rstrip(b"\0")
                at += _HEADER.size + length
                for bit, what in _NAMES.items():
                    if mask & bit:
                        self._events.append((os.fsdecode(name), what))

    def events(self, name):
        """What happened to the file `name` so far, in order; repeated
        modifications count once each time they follow something else."""
        self._drain()
        out = []
        for n, what in self._events:
            if n == name and not (out and out[-1] == what == "modify"):
                out.append(what)
        return out
