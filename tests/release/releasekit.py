"""What the release tests share: a fresh clone of the tree's last commit, the
release command run in it, and a look inside the zip it makes.

The clone keeps the tests off the developer's tree: uncommitted changes there
neither stop the release command nor end up in what is tested."""

import hashlib
import os
import re
import subprocess
import zipfile

SOURCE = os.environ.get("QB_SOURCE_DIR") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

with open(os.path.join(SOURCE, "CMakeLists.txt")) as _f:
    VERSION = re.search(r"^project\(QuirnBrivane VERSION ([0-9.]+)", _f.read(), re.M).group(1)
TOP = "QuirnBrivane-%s-win64" % VERSION
ZIP_NAME = TOP + ".zip"
SOURCE_TOP = "QuirnBrivane-%s-converter-source" % VERSION
SOURCE_ZIP_NAME = SOURCE_TOP + ".zip"
# The archive's entries, in their order.
ENTRIES = [TOP + "/"] + [TOP + "/" + n for n in (
    "QuirnBrivane.exe", "ffmpeg.exe", "LEGGIMI.txt", "README.txt", "LICENSE.txt",
    "THIRD-PARTY-NOTICES.txt", "CONVERTER-NOTICES.txt", "COPYING.GPLv2.txt",
    "COPYING.GPLv3.txt", "COPYING.LGPLv2.1.txt", "COPYING.LGPLv2.txt")]
TEXTS = [e for e in ENTRIES if e.endswith(".txt")]
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll",
               "shell32.dll", "advapi32.dll", "msvcrt.dll", "bcrypt.dll", "ws2_32.dll"}


def git(*args, cwd=SOURCE):
    return subprocess.run(["git"] + list(args), cwd=cwd, check=True, capture_output=True,
                          text=True, stdin=subprocess.DEVNULL).stdout.strip()


def head_commit():
    return git("rev-parse", "HEAD")


def clone_head(dest):
    """A clone of the last commit at dest (uncommitted changes stay behind)."""
    commit = head_commit()
    subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE, dest], check=True,
                   stdin=subprocess.DEVNULL)
    git("checkout", "--quiet", "--detach", commit, cwd=dest)
    return dest


def run_release(tree, output, env=None, args=(), check=True):
    """scripts/release.sh of tree; gives the finished process."""
    full = dict(os.environ)
    full.update(env or {})
    r = subprocess.run(["bash", os.path.join(tree, "scripts", "release.sh"), "--output", output]
                       + list(args), cwd=tree, env=full, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=1200)
    if check and r.returncode != 0:
        raise AssertionError("release.sh ended with %d:\n%s\n%s"
                             % (r.returncode, r.stdout[-3000:], r.stderr[-3000:]))
    return r


def make_release(work, name="clone"):
    """Clones the last commit under work and makes the release there; gives
    the folder that holds the zip and SHA256SUMS."""
    tree = clone_head(os.path.join(work, name))
    output = os.path.join(work, name + " dist")
    run_release(tree, output)
    return output


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def zip_entries(path):
    with zipfile.ZipFile(path) as z:
        return z.infolist()


def imported_dlls(exe):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True,
                         capture_output=True, text=True).stdout
    return [line.split("DLL Name:")[1].strip() for line in out.splitlines()
            if "DLL Name:" in line]


def section_names(exe):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", exe], check=True,
                         capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0].isdigit():
            names.append(fields[1])
    return names
