#!/usr/bin/env python3
"""How fast the shipped converter is: the ffmpeg.exe of converter/build.sh
under Wine against a native FFmpeg (--native) on the same 720p clip of 10 s
(--size, --channels), both with the program's exact command line (from
qb_convert_line.exe, which builds it with the program's code). The line
needs FFmpeg 6.1 or later, so Debian 12's own 5.1 (the default --native)
refuses it; name a native build of 6.1 or later, or use --pair. Runs are
interleaved A B B A, so a change in the machine's load falls on both; the
medians and their ratio are printed, and written as JSON with --json.

With --lines, one converter instead (--on windows: the shipped ffmpeg.exe
under Wine, started directly; --on native: --native) runs the command line
before the conversion kept its sync, tracks and 4:2:0 (OLD_LINE) against
the program's current one, A B B A likewise.

    python3 tests/perf/converter_speed.py [--rounds 2] [--json out.json]
    python3 tests/perf/converter_speed.py --lines [--on windows|native]
                                          [--old-engine faster]

--old-engine faster runs the line before with Rubber Band's faster engine,
as 1.1.0's converter did, on a converter whose filter has the engine option.

With --pair, two runs A and B under Wine, each a converter (--a-converter,
--b-converter) with the line a qb_convert_line.exe builds (--a-convert-line,
--b-convert-line: the program's code of one release), started directly:
--b-video-only runs B's line with -an in place of its audio pieces;
--a-probe / --b-probe build that side's line from the converter's own
description of the clip, as the program's probe reads it (the HDR line for
an HDR clip); --hdr pq|hlg makes the clip 10-bit HEVC HDR from the same
picture, SDR white at 203 cd/m2.

    python3 tests/perf/converter_speed.py --pair --a-converter OLD.exe
        --a-convert-line OLD_LINE.exe [--b-converter NEW.exe]
        [--b-convert-line NEW_LINE.exe] [--b-video-only] [--hdr pq --b-probe]

Needs the Windows build (cmake --build --preset windows --target
qb_convert_line) and the converter (bash converter/build.sh).
"""

import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
sys.path.insert(0, os.path.join(HERE, "..", "conversion"))
sys.path.insert(0, os.path.join(HERE, "..", "media"))
from files import win_path  # noqa: E402
from kinds import old_line  # noqa: E402 (the line of release 1.1.0, kept there)


def run(argv, env=None, timeout=1800):
    """Runs argv with its output in files, not pipes: the Wine services that a
    first wine command starts inherit its output and would hold a pipe open
    long after the command ends. Gives (exit code, stdout, stderr)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return (code, out.read().decode("utf-8", "replace"),
                err.read().decode("utf-8", "replace"))


def console_env(prefix):
    """The environment of console programs (the converter, qb_convert_line)
    in a private prefix: no display needed."""
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def start_prefix(prefix, env):
    """Prepares the prefix and keeps one server up for every run, so that no
    run pays for starting it."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "wine-prefix.sh"), prefix],
                   check=True, stdin=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def end_prefix(env, tmp):
    """Ends the prefix's server and removes the run's folder."""
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
    shutil.rmtree(tmp, ignore_errors=True)


def without_audio(argv):
    """The same line with -an in place of its audio pieces: the audio map,
    the audio filter and the audio encoder."""
    out = []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "-map" and i + 1 < len(argv) and argv[i + 1].startswith("0:a"):
            i += 2
        elif a == "-af":
            out.append("-an")
            i += 2
        elif a in ("-c:a", "-q:a", "-acodec", "-b:a"):
            i += 2
        else:
            out.append(a)
            i += 1
    if "-an" not in out:
        raise RuntimeError("the line has no audio filter to take out: %s" % argv)
    return out


def first_line(argv, env=None):
    code, out, err = run(argv, env)
    if code != 0:
        raise RuntimeError("%s ended with %d: %s" % (argv[0], code, err[-2000:]))
    return out.splitlines()[0] if out else ""


class Speed:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="qb-converter-speed-")
        self.prefix = os.path.join(self.tmp, "prefix")
        self.clip = os.path.join(self.tmp, "clip %s.mp4" % args.size)
        self.out = os.path.join(self.tmp, "clip %s (+%d).mp4" % (args.size, args.pitch))
        self.env = console_env(self.prefix)

    def close(self):
        end_prefix(self.env, self.tmp)

    def say(self, text):
        print("converter-speed: " + text, flush=True)

    def prepare(self):
        s = self.args.seconds
        if self.args.hdr:
            # Graded as HDR is: SDR white at 203 cd/m2.
            transfer = {"pq": "smpte2084", "hlg": "arib-std-b67"}[self.args.hdr]
            video = ["-vf", "format=yuv420p,zscale=tin=bt709:min=bt709:pin=bt709:t=%s:"
                     "m=bt2020nc:p=bt2020:npl=203,format=yuv420p10le" % transfer,
                     "-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1",
                     "-colorspace", "bt2020nc", "-color_primaries", "bt2020",
                     "-color_trc", transfer, "-x265-params", "log-level=error"]
        else:
            video = ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
        subprocess.run(
            [self.args.native, "-nostdin", "-v", "error", "-f", "lavfi", "-i",
             "testsrc2=size=%s:rate=30:duration=%d" % (self.args.size, s), "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=%d" % s] + video +
            ["-c:a", "aac", "-ac", str(self.args.channels), "-shortest",
             self.clip], check=True)
        start_prefix(self.prefix, self.env)
        if self.args.pair:
            self.prepare_pair()
            return
        line = self.convert_line("--print")[0]
        self.command_line = line["command_line"]
        argv = line["argv"]
        self.windows_argv = argv
        self.ratio = "%g" % (2.0 ** (self.args.pitch / 12.0))
        # The program writes each path after "file:".
        paths = {"file:" + win_path(self.clip): "file:" + self.clip,
                 "file:" + win_path(self.out): "file:" + self.out}
        if not all(p in argv for p in paths):
            raise RuntimeError("the command line does not hold the clip's paths: %s" % argv)
        self.native_argv = [self.args.native] + [paths.get(a, a) for a in argv[1:]]
        self.versions = {"native": first_line([self.args.native, "-version"])}
        if not (self.args.lines and self.args.on == "native"):
            self.versions["windows"] = first_line(["wine", self.args.converter, "-version"],
                                                  self.env)

    def prepare_pair(self):
        """Each side's converter and the line its qb_convert_line builds."""
        a = self.args
        self.sides = {}
        self.versions = {}
        self.command_lines = {}
        for side in ("a", "b"):
            converter = getattr(a, side + "_converter") or a.converter
            builder = getattr(a, side + "_convert_line") or a.convert_line
            extra = ["--print"]
            if getattr(a, side + "_probe"):
                extra += ["--description", win_path(self.describe(converter, side))]
            argv = self.convert_line(*extra, converter=converter, builder=builder)[0]["argv"]
            argv = ["wine", converter] + argv[1:]
            if side == "b" and a.b_video_only:
                argv = without_audio(argv)
            self.sides[side] = argv
            self.versions[side] = "%s (%s)" % (first_line(["wine", converter, "-version"],
                                                          self.env), converter)
            self.command_lines[side] = " ".join(argv[2:])
        self.command_line = self.command_lines

    def describe(self, converter, side):
        """The converter's description of the clip, as the program's probe
        reads it (its standard error)."""
        _, _, err = run(["wine", converter, "-hide_banner", "-i", "file:" + win_path(self.clip)],
                        self.env)
        path = os.path.join(self.tmp, "description %s.txt" % side)
        with open(path, "w") as f:
            f.write(err)
        return path

    def convert_line(self, *extra, converter=None, builder=None):
        code, out, err = run(["wine", builder or self.args.convert_line,
                              win_path(converter or self.args.converter),
                              win_path(self.clip), win_path(self.out), str(self.args.pitch)]
                             + list(extra), self.env)
        records = [json.loads(x) for x in out.splitlines() if x.startswith("{")]
        if code != 0 or not records:
            raise RuntimeError("qb_convert_line ended with %d: %s%s" % (code, out, err[-2000:]))
        return records

    def run_windows(self):
        """Seconds from the start of ffmpeg.exe to its end, timed inside Wine."""
        return self.convert_line()[-1]["wall_ms"] / 1000.0

    def run_native(self):
        t0 = time.monotonic()
        code, _, err = run(self.native_argv)
        seconds = time.monotonic() - t0
        if code != 0:
            raise RuntimeError("native ffmpeg ended with %d: %s" % (code, err[-2000:]))
        return seconds

    def line_argv(self, kind):
        """The whole command for one line on the converter of --on."""
        if kind in ("a", "b"):
            return self.sides[kind]
        if self.args.on == "native":
            if kind == "new":
                return self.native_argv
            return [self.args.native, "-nostdin"] + old_line(self.clip, self.ratio, self.out,
                                                             self.args.old_engine)
        if kind == "new":
            return ["wine", self.args.converter] + self.windows_argv[1:]
        return ["wine", self.args.converter] + old_line(win_path(self.clip), self.ratio,
                                                        win_path(self.out), self.args.old_engine)

    def run_line(self, kind):
        """Wall seconds, and the processor seconds of the converter's process
        tree (what a loaded machine does not stretch as much)."""
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.monotonic()
        code, _, err = run(self.line_argv(kind), self.env)
        seconds = time.monotonic() - t0
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if code != 0:
            raise RuntimeError("%s line ended with %d: %s" % (kind, code, err[-2000:]))
        self.cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
        return seconds

    def measure(self):
        if self.args.pair:
            kinds = ("a", "b")
        else:
            kinds = ("old", "new") if self.args.lines else ("windows", "native")
        runs = {k: [] for k in kinds}
        order = []
        for _ in range(self.args.rounds):
            order += [kinds[0], kinds[1], kinds[1], kinds[0]]
        # One run of each first, so neither pays for a cold cache.
        for kind in kinds:
            self.once(kind)
        for i, kind in enumerate(order):
            seconds, load = self.once(kind)
            runs[kind].append({"seconds": seconds, "load": load})
            timed = kind in ("old", "new", "a", "b")
            if timed:
                runs[kind][-1]["cpu_seconds"] = self.cpu
            self.say("run %d/%d %-7s %.2f s (load %.2f)%s" % (
                i + 1, len(order), kind, seconds, load,
                ", processor %.2f s" % self.cpu if timed else ""))
        return runs

    def once(self, kind):
        if os.path.exists(self.out):
            os.remove(self.out)
        load = os.getloadavg()[0]
        if kind in ("old", "new", "a", "b"):
            seconds = self.run_line(kind)
        else:
            seconds = self.run_windows() if kind == "windows" else self.run_native()
        if not os.path.getsize(self.out):
            raise RuntimeError("%s left an empty output" % kind)
        return seconds, load


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--converter", default=os.path.join(ROOT, "build", "converter", "ffmpeg.exe"))
    p.add_argument("--convert-line", default=os.path.join(
        ROOT, "build", "windows", "shipped_converter", "qb_convert_line.exe"))
    p.add_argument("--native", default="/usr/bin/ffmpeg")
    p.add_argument("--rounds", type=int, default=2, help="rounds of A B B A (default 2)")
    p.add_argument("--seconds", type=int, default=10)
    p.add_argument("--pitch", type=int, default=3)
    p.add_argument("--channels", type=int, default=1, help="the clip's audio channels")
    p.add_argument("--size", default="1280x720", help="the clip's picture size")
    p.add_argument("--json", help="also write the runs here")
    p.add_argument("--lines", action="store_true",
                   help="the line before against the current one, on one converter")
    p.add_argument("--on", choices=("windows", "native"), default="windows")
    p.add_argument("--old-engine", choices=("faster", "finer"),
                   help="with --lines: the rubberband engine of the line before")
    p.add_argument("--pair", action="store_true",
                   help="side A against side B, each a converter and a line builder, under Wine")
    for side in ("a", "b"):
        p.add_argument("--%s-converter" % side, help="side %s's ffmpeg.exe" % side.upper())
        p.add_argument("--%s-convert-line" % side,
                       help="side %s's qb_convert_line.exe" % side.upper())
        p.add_argument("--%s-probe" % side, action="store_true",
                       help="side %s's line from the converter's description of the clip"
                       % side.upper())
    p.add_argument("--b-video-only", action="store_true",
                   help="side B's line with -an in place of its audio pieces")
    p.add_argument("--hdr", choices=("pq", "hlg"), help="the clip made 10-bit HEVC HDR")
    args = p.parse_args()
    needed = [args.convert_line, args.native]
    if args.pair:
        needed = [args.native] + [getattr(args, s + k) or getattr(args, k.strip("_"))
                                  for s in ("a", "b") for k in ("_converter", "_convert_line")]
    elif not (args.lines and args.on == "native"):
        needed.append(args.converter)
    for path in needed:
        if not os.path.isfile(path):
            sys.exit("converter-speed: %s is missing (see the head of this script)" % path)

    s = Speed(args)
    try:
        s.prepare()
        for kind, version in s.versions.items():
            s.say("%-8s %s" % (kind + ":", version))
        if args.pair:
            for side, line in s.command_lines.items():
                s.say("%s: %s" % (side, line))
        else:
            s.say("command line: %s" % s.command_line)
        runs = s.measure()
    finally:
        s.close()
    med = {k: statistics.median(r["seconds"] for r in v) for k, v in runs.items()}
    if args.pair:
        a, b = "b", "a"
    else:
        a, b = ("new", "old") if args.lines else ("windows", "native")
    ratio = med[a] / med[b]
    for kind in runs:
        s.say("%-7s median %.2f s of %s" % (kind, med[kind], ", ".join(
            "%.2f" % r["seconds"] for r in runs[kind])))
    s.say("ratio %s/%s %.3f%s" % (a, b, ratio, " on %s" % args.on if args.lines else ""))
    cpu = None
    if args.lines or args.pair:
        cpu = {k: statistics.median(r["cpu_seconds"] for r in v) for k, v in runs.items()}
        s.say("processor seconds, median: %s %.2f, %s %.2f, ratio %s/%s %.3f"
              % (b, cpu[b], a, cpu[a], a, b, cpu[a] / cpu[b]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"versions": s.versions, "command_line": s.command_line,
                       "native_argv": getattr(s, "native_argv", None), "runs": runs, "medians": med,
                       "ratio": ratio, "cpu_medians": cpu, "cpus": os.cpu_count(),
                       "seconds": args.seconds, "size": args.size,
                       "channels": args.channels}, f, indent=1)


if __name__ == "__main__":
    main()
