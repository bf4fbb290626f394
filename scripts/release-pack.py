"""Packs the Windows release: the folder QuirnBrivane-<version>-win64/ with
the stripped program, its converter and the texts as Notepad reads them
(CRLF, UTF-8 with a byte-order mark), the zip of that folder, the zip of the
converter's source (its files as they are), and SHA256SUMS of both.

The zip depends only on its inputs: entries in a fixed order, every time
taken from the last commit, fixed permissions, no extra fields.
Called by scripts/release.sh."""

import argparse
import hashlib
import os
import shutil
import time
import zipfile

# (name in the archive, source path under the tree; the programs come from
# the command line)
PROGRAM, CONVERTER = "QuirnBrivane.exe", "ffmpeg.exe"
CONTENTS = [
    (PROGRAM, None),
    (CONVERTER, None),
    ("LEGGIMI.txt", "packaging/windows/LEGGIMI.txt"),
    ("README.txt", "packaging/windows/README.txt"),
    ("LICENSE.txt", "LICENSE"),
    ("THIRD-PARTY-NOTICES.txt", "THIRD-PARTY-NOTICES.txt"),
    ("CONVERTER-NOTICES.txt", "packaging/windows/CONVERTER-NOTICES.txt"),
    ("COPYING.GPLv2.txt", "packaging/windows/COPYING.GPLv2.txt"),
    ("COPYING.GPLv3.txt", "packaging/windows/COPYING.GPLv3.txt"),
    ("COPYING.LGPLv2.1.txt", "packaging/windows/COPYING.LGPLv2.1.txt"),
    ("COPYING.LGPLv2.txt", "packaging/windows/COPYING.LGPLv2.txt"),
]
BOM = b"\xef\xbb\xbf"
FILE_MODE = 0o100644
PROGRAM_MODE = 0o100755
DIR_MODE = 0o040755


def windows_text(path, version):
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(BOM):
        raw = raw[len(BOM):]
    text = raw.decode("utf-8").replace("\r\n", "\n").replace("@VERSION@", version)
    if not text.endswith("\n"):
        text += "\n"
    return BOM + text.replace("\n", "\r\n").encode("utf-8")


def entry(name, mode, when):
    info = zipfile.ZipInfo(name, date_time=when)
    info.create_system = 3  # Unix, so that the mode bits below count
    info.external_attr = mode << 16
    if not name.endswith("/"):
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--program", required=True, help="the stripped QuirnBrivane.exe")
    p.add_argument("--converter", required=True, help="ffmpeg.exe of converter/build.sh")
    p.add_argument("--converter-source", required=True,
                   help="the folder of converter/source-bundle.sh")
    p.add_argument("--version", required=True)
    p.add_argument("--epoch", type=int, required=True, help="time of the last commit")
    p.add_argument("--stage", required=True)
    p.add_argument("--output", required=True)
    a = p.parse_args()

    top = "QuirnBrivane-%s-win64" % a.version
    folder = os.path.join(a.stage, top)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # Zip times have two-second steps, no time zone, and start in 1980.
    when = time.gmtime(max(a.epoch, 315532800))[:6]
    when = when[:5] + (when[5] & ~1,)

    data = {}
    programs = {PROGRAM: a.program, CONVERTER: a.converter}
    for name, source in CONTENTS:
        if source is None:
            with open(programs[name], "rb") as f:
                data[name] = f.read()
        else:
            data[name] = windows_text(os.path.join(a.source, source), a.version)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data[name])
        os.chmod(os.path.join(folder, name), 0o755 if source is None else 0o644)
        os.utime(os.path.join(folder, name), (a.epoch, a.epoch))

    os.makedirs(a.output, exist_ok=True)
    zip_name = top + ".zip"
    zip_path = os.path.join(a.output, zip_name)
    with zipfile.ZipFile(zip_path + ".part", "w") as z:
        z.writestr(entry(top + "/", DIR_MODE, when), b"")
        for name, source in CONTENTS:
            mode = PROGRAM_MODE if source is None else FILE_MODE
            z.writestr(entry(top + "/" + name, mode, when), data[name], compresslevel=9)
    os.replace(zip_path + ".part", zip_path)

    # The converter's source, byte for byte as the bundle holds it, in name
    # order; its tarballs are compressed already.
    source_top = "QuirnBrivane-%s-converter-source" % a.version
    source_zip = os.path.join(a.output, source_top + ".zip")
    files = []
    for base, dirs, names in os.walk(a.converter_source):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(base, name)
            files.append((os.path.relpath(path, a.converter_source).replace(os.sep, "/"), path))
    with zipfile.ZipFile(source_zip + ".part", "w") as z:
        z.writestr(entry(source_top + "/", DIR_MODE, when), b"")
        for rel, path in sorted(files):
            with open(path, "rb") as f:
                blob = f.read()
            mode = PROGRAM_MODE if rel.endswith(".sh") else FILE_MODE
            z.writestr(entry(source_top + "/" + rel, mode, when), blob, compresslevel=9)
    os.replace(source_zip + ".part", source_zip)

    sums = []
    for path in (zip_path, source_zip):
        with open(path, "rb") as f:
            sums.append((hashlib.sha256(f.read()).hexdigest(), os.path.basename(path)))
    with open(os.path.join(a.output, "SHA256SUMS"), "w", newline="\n") as f:
        f.writelines("%s  %s\n" % pair for pair in sums)
    print("release: %s" % zip_path)
    print("release: %s" % source_zip)
    print("release: %s" % os.path.join(a.output, "SHA256SUMS"))
    for name, _ in CONTENTS:
        print("  %8d  %s/%s" % (len(data[name]), top, name))
    print("  %8d  %s (%d files)" % (os.path.getsize(source_zip), source_top, len(files)))
    for digest, name in sums:
        print("  sha256 %s  %s" % (digest, name))


if __name__ == "__main__":
    main()
