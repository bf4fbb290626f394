#!/usr/bin/env python3
"""Checks the winelib ffmpeg bridge: a Windows program under Wine starts the
stub with CreateProcessW, gets a real handle and the Linux ffmpeg's exit
code, and a real conversion lands at the Windows paths it named."""
import argparse
import json
import os
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from double import launch, win_path  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from checklist import Checklist  # noqa: E402

checks = Checklist()
check = checks.check


def streams(ffprobe, path):
    p = subprocess.run([ffprobe, "-v", "error", "-show_entries", "stream=codec_type", "-of", "json", path],
                       capture_output=True, text=True)
    if p.returncode != 0:
        return []
    return sorted(s["codec_type"] for s in json.loads(p.stdout).get("streams", []))


def main():
    ap = argparse.ArgumentParser()
    for a in ("--wine-run", "--prefix", "--bridge", "--launch", "--ffmpeg", "--work"):
        ap.add_argument(a, required=True)
    o = ap.parse_args()
    ffprobe = os.path.join(os.path.dirname(o.ffmpeg), "ffprobe")

    shutil.rmtree(o.work, ignore_errors=True)
    media = os.path.join(o.work, "dir with spaces")
    app = os.path.join(o.work, "app")
    os.makedirs(media)
    os.makedirs(app)
    clip = os.path.join(media, "clip \u00e0.mp4")
    subprocess.run([o.ffmpeg, "-v", "error", "-nostdin", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440", "-t", "1", "-c:v", "libx264", "-c:a", "aac",
                    "-shortest", clip], check=True)
    launcher = os.path.join(app, "qb_launch.exe")
    shutil.copy(o.launch, launcher)
    shutil.copy(os.path.join(o.bridge, "ffmpeg.exe"), os.path.join(app, "ffmpeg.exe"))
    env = {"WINEDLLPATH": o.bridge}

    def run(cmd, app_name=None, extra=None, timeout=120):
        code, out, err = launch(o.wine_run, o.prefix, launcher, app_name, cmd, env=dict(env, **(extra or {})),
                                timeout=timeout)
        if code is None:
            print(out + err)
        return code

    def line(inp, outp, tail=""):
        return ('ffmpeg.exe -hide_banner -loglevel error -i "%s" -af "rubberband=pitch=1.12246:tempo=1" '
                '-c:v libx264 -preset ultrafast -c:a libmp3lame%s "%s"' % (inp, tail, outp))

    # Real conversion, stub named as the application, Windows paths throughout.
    out1 = os.path.join(media, "clip \u00e0 [+2].mp4")
    code = run(line(win_path(clip), win_path(out1)), app_name=win_path(os.path.join(o.bridge, "ffmpeg.exe")))
    check(code == 0, "conversion through the stub exits 0 (got %r)" % code)
    check(streams(ffprobe, out1) == ["audio", "video"], "output has video and audio")

    # The program's form: "file:" before full paths, the long "\\?\" form too.
    out2 = os.path.join(media, "clip \u00e0 [file].mp4")
    code = run(line("file:" + win_path(clip), "file:\\\\?\\" + win_path(out2)))
    check(code == 0, "conversion with file: paths exits 0 (got %r)" % code)
    check(streams(ffprobe, out2) == ["audio", "video"], "output at the file: path has video and audio")

    # Found by the standard search beside the launcher; a missing input is
    # the real ffmpeg's failure, exit code 1.
    missing = os.path.join(media, "nope", "absent.mp4")
    code = run(line(win_path(missing), win_path(os.path.join(media, "o.mp4"))))
    check(code == 1, "missing input gives ffmpeg's exit code 1 (got %r)" % code)

    # An existing output without -y: ffmpeg must not wait for an answer.
    code = run(line(win_path(clip), win_path(out1)), timeout=60)
    check(code not in (None, 0), "existing output ends with an error, no prompt (got %r)" % code)

    # Argument translation and signals, seen through a stand-in Linux program.
    rec = os.path.join(o.work, "args.txt")
    fake = os.path.join(o.work, "fake-ffmpeg.sh")
    with open(fake, "w") as f:
        f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done > "%s"\n'
                '[ -n "$FAKE_SIGNAL" ] && kill -9 $$\nexit 3\n' % rec)
    os.chmod(fake, os.stat(fake).st_mode | stat.S_IEXEC)
    cmd = ('ffmpeg.exe -f lavfi -i sine=frequency=440 -i "%s" -i "file:%s" -metadata "title=a\\b" '
           '-i file:name:with:colons "%s"' % (win_path(clip), win_path(clip),
                                             win_path(os.path.join(media, "new dir", "x.mp4"))))
    code = run(cmd, extra={"QB_REAL_FFMPEG": fake})
    check(code == 3, "QB_REAL_FFMPEG used and its exit code passed (got %r)" % code)
    try:
        with open(rec, encoding="utf-8") as f:
            got = f.read().splitlines()
    except FileNotFoundError:
        got = []
    want = ["-nostdin", "-f", "lavfi", "-i", "sine=frequency=440", "-i", clip, "-i", "file:" + clip,
            "-metadata", "title=a\\b", "-i", "file:name:with:colons", os.path.join(media, "new dir", "x.mp4")]
    check(got == want, "arguments: -nostdin added, only input and output paths translated, file: kept")
    if got != want:
        print("  got  %r\n  want %r" % (got, want))
    code = run("ffmpeg.exe -version", extra={"QB_REAL_FFMPEG": fake, "FAKE_SIGNAL": "1"})
    check(code not in (None, 0), "signal-killed ffmpeg gives a non-zero code (got %r)" % code)
    code = run("ffmpeg.exe -version", extra={"QB_REAL_FFMPEG": os.path.join(o.work, "absent")})
    check(code == 127, "unstartable Linux ffmpeg gives 127 (got %r)" % code)

    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
