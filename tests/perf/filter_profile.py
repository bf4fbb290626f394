#!/usr/bin/env python3
"""Where a conversion's time goes, filter by filter, on two converters: each
stage of the program's picture chain alone, the whole chain, and the whole
line without sound, on the same clip (--size, --seconds, noisy as a phone's
picture), A and B interleaved A B B A in each round, with the load of each
run. A side is a Windows converter (run under Wine, with a tiny encode
after the filters, as the shipped exe has no null output) or a Linux FFmpeg
(--native-a/--native-b: output to null). --cpus 0-1 holds every run to
those processors (taskset).

    python3 tests/perf/filter_profile.py --a OLD.exe --b NEW.exe
        [--convert-line qb_convert_line.exe] [--size 1920x1080]
        [--seconds 20] [--rounds 1] [--cpus 0-1] [--json out.json]
    python3 tests/perf/filter_profile.py --native --a ffmpeg-old --b ffmpeg-new ...

The picture chain is the one the program builds for the clip (from
qb_convert_line.exe --print), so it follows the program's code.
"""

import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
sys.path.insert(0, HERE)
from converter_speed import console_env, end_prefix, run, start_prefix, without_audio  # noqa: E402
from files import win_path  # noqa: E402


def split_chain(chain):
    """The chain's filters, split at the commas between them (not those in
    quotes or parentheses)."""
    parts, depth, quoted, cur = [], 0, False, ""
    for c in chain:
        if c == "'":
            quoted = not quoted
        elif not quoted and c == "(":
            depth += 1
        elif not quoted and c == ")":
            depth -= 1
        if c == "," and not quoted and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += c
    return parts + [cur]


class Profile:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="qb-filter-profile-")
        self.prefix = os.path.join(self.tmp, "prefix")
        self.clip = os.path.join(self.tmp, "clip.mp4")
        self.out = os.path.join(self.tmp, "out.mp4")
        self.env = console_env(self.prefix)

    def close(self):
        end_prefix(self.env, self.tmp)

    def prepare(self):
        a = self.args
        s = a.seconds
        # Noise like a phone's picture, at about 12 Mbit/s for 1080p30.
        subprocess.run(
            ["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
             "testsrc2=size=%s:rate=30:duration=%d,noise=alls=12:allf=t" % (a.size, s), "-f",
             "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % s, "-c:v",
             "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-b:v", a.bitrate,
             "-c:a", "aac", "-ac", "2", "-shortest", self.clip], check=True)
        start_prefix(self.prefix, self.env)
        code, out, err = run(["wine", a.convert_line, "Z:\\ffmpeg.exe", win_path(self.clip),
                              win_path(self.out), "3", "--print"], self.env)
        line = [json.loads(x) for x in out.splitlines() if x.startswith("{")]
        if code != 0 or not line:
            raise RuntimeError("qb_convert_line ended with %d: %s" % (code, err[-2000:]))
        self.line = without_audio(line[0]["argv"][1:])
        chain = self.line[self.line.index("-vf") + 1]
        filters = split_chain(chain)
        # Each stage: the filters before it that change the picture's size
        # (so it sees the same picture) and itself.
        self.stages = [("decoding", [])]
        for f in filters:
            name = f.split("=")[0]
            if name in ("bwdif", "crop", "scale", "format"):
                continue
            self.stages.append((name, [f]))
        self.stages.append(("chain", filters))
        if not self.args.native:  # a native build may lack the line's encoders
            self.stages.append(("line", None))

    def argv(self, side, stage):
        a = self.args
        exe = getattr(a, side)
        native = a.native
        clip = self.clip if native else "file:" + win_path(self.clip)
        out = self.out if native else "file:" + win_path(self.out)
        filters = dict(self.stages)[stage]
        if filters is None:
            argv = [x.replace("file:" + win_path(self.clip), clip) for x in self.line]
            argv = [x.replace("file:" + win_path(self.out), out) for x in argv]
        else:
            tail = ["-f", "null", "-"] if native else [
                "-c:v", "libx264", "-preset", "ultrafast", out]
            vf = ",".join(filters + ([] if native else ["scale=16:16"])) or "null"
            argv = ["-y", "-v", "error", "-i", clip, "-an", "-vf", vf] + tail
        cmd = ([exe] if native else ["wine", exe]) + argv
        if a.cpus:
            cmd = ["taskset", "-c", a.cpus] + cmd
        return cmd

    def once(self, side, stage):
        if os.path.exists(self.out):
            os.remove(self.out)
        load = os.getloadavg()[0]
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.monotonic()
        code, _, err = run(self.argv(side, stage), self.env)
        seconds = time.monotonic() - t0
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if code != 0:
            raise RuntimeError("%s %s ended with %d: %s" % (side, stage, code, err[-2000:]))
        cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
        return {"seconds": seconds, "cpu_seconds": cpu, "load": load}

    def measure(self):
        results = {}
        for stage, _ in self.stages:
            runs = {"a": [], "b": []}
            for side in ("a", "b"):
                self.once(side, stage)  # neither pays for a cold cache
            for _ in range(self.args.rounds):
                for side in ("a", "b", "b", "a"):
                    r = self.once(side, stage)
                    runs[side].append(r)
                    print("filter-profile: %-9s %s %6.2f s, processor %6.2f s (load %.2f)" % (
                        stage, side, r["seconds"], r["cpu_seconds"], r["load"]), flush=True)
            med = {s: {k: statistics.median(r[k] for r in v)
                       for k in ("seconds", "cpu_seconds", "load")} for s, v in runs.items()}
            results[stage] = {"runs": runs, "medians": med}
        return results


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--a", required=True, help="side A's converter")
    p.add_argument("--b", required=True, help="side B's converter")
    p.add_argument("--native", action="store_true", help="both sides are Linux FFmpegs")
    p.add_argument("--convert-line", default=os.path.join(
        ROOT, "build", "windows", "shipped_converter", "qb_convert_line.exe"))
    p.add_argument("--size", default="1920x1080")
    p.add_argument("--bitrate", default="12M")
    p.add_argument("--seconds", type=int, default=20)
    p.add_argument("--rounds", type=int, default=1, help="rounds of A B B A (default 1)")
    p.add_argument("--cpus", help="processors for taskset -c, e.g. 0-1")
    p.add_argument("--json", help="also write the runs here")
    args = p.parse_args()
    for path in (args.a, args.b, args.convert_line):
        if not os.path.isfile(path):
            sys.exit("filter-profile: %s is missing (see the head of this script)" % path)
    prof = Profile(args)
    try:
        prof.prepare()
        print("filter-profile: line %s" % " ".join(prof.line), flush=True)
        results = prof.measure()
    finally:
        prof.close()
    print("filter-profile: stage     A wall  B wall  B/A   A proc  B proc  loads")
    for stage, r in results.items():
        ma, mb = r["medians"]["a"], r["medians"]["b"]
        print("filter-profile: %-9s %6.2f  %6.2f  %.2f  %6.1f  %6.1f  %.1f/%.1f" % (
            stage, ma["seconds"], mb["seconds"], mb["seconds"] / ma["seconds"],
            ma["cpu_seconds"], mb["cpu_seconds"], ma["load"], mb["load"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"args": vars(args), "line": prof.line, "results": results}, f, indent=1)


if __name__ == "__main__":
    main()
