"""Files seen from both sides of Wine: the Windows name of a Linux path
(drive Z:) and back, a file's digest, and what a folder holds."""

import hashlib
import os


def win_path(linux_path):
    """The Windows name Wine gives a Linux path (through drive Z:)."""
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


def linux_path(windows_path):
    """The Linux path of a Windows name on drive Z:."""
    if windows_path[:3].upper() != "Z:\\":
        raise ValueError("not a path on drive Z: %r" % windows_path)
    return windows_path[2:].replace("\\", "/")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def listing(folder):
    """Every file and folder under folder, as relative paths."""
    out = set()
    for root, dirs, names in os.walk(folder):
        for name in dirs + names:
            out.add(os.path.relpath(os.path.join(root, name), folder))
    return out
