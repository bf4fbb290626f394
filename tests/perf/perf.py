"""Runs the benchmarks of the program under Wine on a private X server and
writes their blocks of docs/performance.md (tests/perf/generated.py: only
between the markers; the hand-written sections stay). Called by
scripts/perf.sh, which builds first.

Every figure is measured side by side in this one run: start-up and memory
against a minimal window of our own, a conversion from the window against
the same command line run directly, the UI thread's answer time idle and
while converting, and the pure rules against a plain copy of a path. The
converter is the shipped ffmpeg.exe (converter/build.sh) beside the
program, as in the release, running the program's own command line.
"""

import argparse
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import generated  # noqa: E402
from bench import MAIN_CLASS as PRODUCT_CLASS, Bench  # noqa: E402
from files import win_path as windows_path  # noqa: E402
from program import MSG_E  # noqa: E402

MINIMAL_CLASS = "QuirnPerfMinimal"
SUCCESS_TEXT = MSG_E[0]


def probe_limit_seconds(source):
    """The worker's limit on the duration probe, from its header."""
    with open(os.path.join(source, "convert", "job.h")) as f:
        m = re.search(r"kProbeLimitMs\s*=\s*(\d+)", f.read())
    return int(m.group(1)) / 1000.0 if m else float("nan")


def quantile(values, q):
    s = sorted(values)
    if not s:
        return float("nan")
    pos = (len(s) - 1) * q
    lo = int(pos)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (pos - lo)


def spread(values, fmt="%.1f"):
    """median [p25-p75] (n) as text."""
    return "%s [%s-%s] (n=%d)" % (fmt % statistics.median(values), fmt % quantile(values, 0.25),
                                   fmt % quantile(values, 0.75), len(values))


class CpuLoad:
    """Share of the machine's CPU time that was busy between start and stop."""

    @staticmethod
    def _read():
        with open("/proc/stat") as f:
            fields = [int(x) for x in f.readline().split()[1:]]
        idle = fields[3] + fields[4]
        return sum(fields), idle

    def __init__(self):
        self.t0 = self._read()
        self.load0 = os.getloadavg()

    def stop(self):
        total, idle = self._read()
        dt = total - self.t0[0]
        busy = 1.0 - (idle - self.t0[1]) / dt if dt else 0.0
        return busy, self.load0, os.getloadavg()


class Run:
    def __init__(self, args):
        self.args = args
        self.root = os.path.abspath(args.source)
        self.win_build = os.path.abspath(args.windows_build)
        self.probe = os.path.join(self.win_build, "perf", "perf_probe.exe")
        self.minimal = os.path.join(self.win_build, "perf", "perf_minimal.exe")
        self.product = args.product_exe or os.path.join(self.win_build, "QuirnBrivane.exe")
        self.converter = os.path.abspath(args.converter)
        if not os.path.isfile(self.converter):
            raise SystemExit("perf: no converter at %s: run bash converter/build.sh"
                             % self.converter)
        self.tmp = tempfile.mkdtemp(prefix="qb-perf-")
        self.app_dir = os.path.join(self.tmp, "app")
        os.makedirs(self.app_dir)
        # The program finds ffmpeg.exe beside itself first: the shipped one.
        for f in (self.product, self.minimal, self.converter):
            shutil.copy(f, self.app_dir)
        self.w_product = windows_path(os.path.join(self.app_dir, "QuirnBrivane.exe"))
        self.w_minimal = windows_path(os.path.join(self.app_dir, "perf_minimal.exe"))
        self.w_converter = windows_path(os.path.join(self.app_dir, "ffmpeg.exe"))
        self.clip = os.path.join(self.tmp, "clip", "clip.mp4")
        self.out = os.path.join(self.tmp, "clip", "clip_pitch_+1.mp4")
        self.log = open(os.path.join(self.tmp, "probe-stderr.log"), "w")
        self.results = {}
        self.commands = {}
        self.release = None
        if args.release_exe:
            # Its own folder: the same name, and ffmpeg.exe beside it as well.
            self.release_dir = os.path.join(self.app_dir, "release")
            os.makedirs(self.release_dir)
            for f in (args.release_exe, self.converter):
                shutil.copy(f, self.release_dir)
            self.release = os.path.join(self.release_dir, "QuirnBrivane.exe")
            self.w_release = windows_path(self.release)

    def make_clip(self):
        os.makedirs(os.path.dirname(self.clip))
        s = self.args.clip_seconds
        subprocess.run(
            ["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
             "testsrc2=size=1280x720:rate=30:duration=%d" % s, "-f", "lavfi", "-i",
             "sine=frequency=440:duration=%d" % s, "-c:v", "libx264", "-preset", "ultrafast",
             "-c:a", "aac", "-shortest", self.clip], check=True)

    def probe_cmd(self, *args):
        """The probe's command as a reader can repeat it inside the bench."""
        return "wine perf_probe.exe " + " ".join(shlex.quote(str(a)) for a in args)

    def run_probe(self, *args, timeout=1800):
        env = self.bench.wine_env()
        # A file, not a pipe: the programs the probe starts inherit its
        # output, and a pipe would stay open for as long as any of them runs.
        with tempfile.TemporaryFile(dir=self.tmp) as out:
            r = subprocess.run(["wine", self.probe] + [str(a) for a in args], env=env,
                               stdin=subprocess.DEVNULL, stdout=out, stderr=self.log,
                               timeout=timeout)
            out.seek(0)
            text = out.read().decode("utf-8")
        records = [json.loads(line) for line in text.splitlines() if line.startswith("{")]
        for rec in records:
            if "error" in rec:
                raise RuntimeError("probe %s: %s" % (args[0], rec["error"]))
        if r.returncode != 0:
            raise RuntimeError("probe %s ended with %d" % (args[0], r.returncode))
        return records

    def say(self, text):
        print("perf: " + text, flush=True)

    # ---- the measurements ------------------------------------------------

    def startup(self):
        n = self.args.startup_runs
        self.say("start-up, %d interleaved runs each" % n)
        args = ("startup", n, self.w_minimal, MINIMAL_CLASS, self.w_product, PRODUCT_CLASS)
        self.commands["startup"] = self.probe_cmd(*args)
        # One run each first, so that neither pays for a cold cache.
        self.run_probe("startup", 1, self.w_minimal, MINIMAL_CLASS, self.w_product, PRODUCT_CLASS)
        recs = self.run_probe(*args)
        by = {0: {}, 1: {}}
        for r in recs:
            by[r["target"]][r["run"]] = r
        runs = sorted(set(by[0]) & set(by[1]))
        self.results["startup"] = {
            "minimal": [by[0][i] for i in runs],
            "product": [by[1][i] for i in runs],
        }

    def idle(self):
        secs = self.args.idle_seconds
        self.say("idle CPU, %d s each, %d runs" % (secs, self.args.idle_runs))
        self.commands["idle"] = self.probe_cmd("idle", secs, self.w_product, PRODUCT_CLASS)
        out = {"product": [], "minimal": []}
        for i in range(self.args.idle_runs):
            order = [("product", self.w_product, PRODUCT_CLASS),
                     ("minimal", self.w_minimal, MINIMAL_CLASS)]
            if i % 2:
                order.reverse()
            for name, exe, cls in order:
                out[name] += self.run_probe("idle", secs, exe, cls)
        self.results["idle"] = out

    def converter_version(self):
        """The first line of the shipped converter's -version, under Wine."""
        with tempfile.TemporaryFile(dir=self.tmp) as out:
            subprocess.run(["wine", self.converter, "-version"], env=self.bench.wine_env(),
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                           timeout=120)
            out.seek(0)
            first = out.read().decode("utf-8", "replace").split("\n")[0]
        return first.split(" Copyright")[0].strip() or "unknown"

    def overhead(self):
        n = self.args.overhead_runs
        self.say("conversion overhead, %d rounds" % n)
        rounds = []
        for i in range(n):
            order = "wd" if i % 2 == 0 else "dw"
            args = ("overhead", order, self.w_product, PRODUCT_CLASS, self.w_converter,
                    windows_path(self.clip), windows_path(self.out))
            self.commands["overhead"] = self.probe_cmd(*args)
            recs = self.run_probe(*args)
            window = next(r for r in recs if r.get("mode") == "window")
            direct = next(r for r in recs if r.get("mode") == "direct")
            self.commands["line"] = direct["command_line"]
            rounds.append({"window": window, "direct": direct})
            self.say("  round %d: window %.0f ms, direct %.0f ms"
                     % (i + 1, window["wall_ms"], direct["wall_ms"]))
        self.results["overhead"] = rounds

    def ping(self):
        n = self.args.ping_samples
        self.say("responsiveness, %d samples each" % n)
        common = (self.w_converter, windows_path(self.clip), windows_path(self.out))
        args = ("ping", n, self.w_product, PRODUCT_CLASS) + common + ("window",)
        self.commands["ping"] = self.probe_cmd(*args)
        product = self.run_probe(*args)[0]
        args = ("ping", n, self.w_minimal, MINIMAL_CLASS) + common + ("direct",)
        self.commands["ping_reference"] = self.probe_cmd(*args)
        minimal = self.run_probe(*args)[0]
        self.results["ping"] = {"product": product, "minimal": minimal}

    def footprint(self):
        objdump = shutil.which("x86_64-w64-mingw32-objdump") or "objdump"
        out = {}
        for name, exe in (("product", self.product), ("minimal", self.minimal)):
            text = subprocess.run([objdump, "-p", exe], capture_output=True, text=True,
                                  check=True).stdout
            out[name] = {"size": os.path.getsize(exe),
                         "dlls": re.findall(r"DLL Name: (\S+)", text)}
        self.commands["footprint"] = "%s -p build/windows/QuirnBrivane.exe | grep 'DLL Name'" % (
            os.path.basename(objdump))
        self.results["footprint"] = out

    def release_build(self):
        """The shipped program (stripped, from scripts/release.sh) against the
        minimal program: file size, imports, start-up and peak working set."""
        n = self.args.startup_runs
        self.say("release build: start-up, %d interleaved runs each" % n)
        objdump = shutil.which("x86_64-w64-mingw32-objdump") or "objdump"
        strip = shutil.which("x86_64-w64-mingw32-strip") or "strip"
        stripped_minimal = os.path.join(self.tmp, "perf_minimal-stripped.exe")
        subprocess.run([strip, "--strip-all", "-o", stripped_minimal, self.minimal], check=True)
        files = {}
        for name, exe in (("release", self.release), ("minimal", self.minimal)):
            text = subprocess.run([objdump, "-p", exe], capture_output=True, text=True,
                                  check=True).stdout
            files[name] = {"size": os.path.getsize(exe),
                           "dlls": re.findall(r"DLL Name: (\S+)", text)}
        files["minimal"]["stripped_size"] = os.path.getsize(stripped_minimal)
        files["product_unstripped_size"] = os.path.getsize(self.product)
        args = ("startup", n, self.w_minimal, MINIMAL_CLASS, self.w_release, PRODUCT_CLASS)
        self.commands["release_startup"] = self.probe_cmd(*args)
        self.run_probe("startup", 1, self.w_minimal, MINIMAL_CLASS, self.w_release,
                       PRODUCT_CLASS)
        recs = self.run_probe(*args)
        by = {0: {}, 1: {}}
        for r in recs:
            by[r["target"]][r["run"]] = r
        runs = sorted(set(by[0]) & set(by[1]))
        self.results["release"] = {"files": files,
                                   "minimal": [by[0][i] for i in runs],
                                   "release": [by[1][i] for i in runs]}

    def release_report(self, load=None):
        rel = self.results["release"]
        files = rel["files"]
        lines = []
        w = lines.append
        ready_r = [r["ready_ms"] for r in rel["release"]]
        ready_m = [r["ready_ms"] for r in rel["minimal"]]
        peak_r = [r["peak_ws"] / 1024.0 for r in rel["release"]]
        peak_m = [r["peak_ws"] / 1024.0 for r in rel["minimal"]]
        size_r, size_m = files["release"]["size"], files["minimal"]["size"]
        size_ms = files["minimal"]["stripped_size"]
        w("## 6. The release build")
        w("")
        w("`QuirnBrivane.exe` as it is shipped in the release zip (`scripts/release.sh`: "
          "statically linked,")
        w("stripped) against the minimal program of section 1, started the same way, runs "
          "interleaved A B B A.")
        if load:
            busy, load0, load1 = load
            w("Measured on %s in a run of its own (`bash scripts/perf.sh --release`); the "
              "machine was %.0f%% busy," % (time.strftime("%Y-%m-%d %H:%M"), busy * 100))
            w("load average %.2f at the start, %.2f at the end." % (load0[0], load1[0]))
        w("")
        w("| Figure | release QuirnBrivane.exe | minimal | Ratio |")
        w("|---|---|---|---|")
        w("| File size, bytes | %d | %d (stripped: %d) | %.2f (to the stripped minimal: %.2f) |"
          % (size_r, size_m, size_ms, size_r / size_m, size_r / size_ms))
        w("| Imported DLLs | %s | %s | |" % (", ".join(files["release"]["dlls"]),
                                            ", ".join(files["minimal"]["dlls"])))
        w("| Start-up to window idle and painted, ms | %s | %s | %.3f |"
          % (spread(ready_r), spread(ready_m), statistics.median(ready_r)
             / statistics.median(ready_m)))
        w("| Peak working set after start-up, KiB | %s | %s | %.3f |"
          % (spread(peak_r, "%.0f"), spread(peak_m, "%.0f"),
             statistics.median(peak_r) / statistics.median(peak_m)))
        w("")
        w("The unstripped program of the ordinary build is %d bytes; stripping takes out the "
          "symbol table" % files["product_unstripped_size"])
        w("and the debug sections that come with the static runtime libraries, nothing that "
          "runs.")
        w("")
        w("Command: `%s`" % self.commands["release_startup"])
        w("")
        return lines

    def rules(self):
        exe = self.args.rules_benchmark
        self.say("pure rules (Google Benchmark)")
        reps = self.args.rules_repetitions
        argv = [exe, "--benchmark_repetitions=%d" % reps, "--benchmark_format=json",
                "--benchmark_min_time=0.2"]
        r = subprocess.run(argv, capture_output=True, text=True, check=True)
        data = json.loads(r.stdout)
        per = {}
        for b in data["benchmarks"]:
            if b.get("run_type") == "iteration":
                per.setdefault(b["run_name"], []).append(b["real_time"])
        self.commands["rules"] = "%s --benchmark_repetitions=%d --benchmark_min_time=0.2" % (
            os.path.relpath(exe, self.root), reps)
        self.results["rules"] = {"runs": per, "context": data.get("context", {})}

    # ---- the report ------------------------------------------------------

    def report(self, load):
        res, cmd = self.results, self.commands
        busy, load0, load1 = load
        lines = []
        w = lines.append
        w("## The run")
        w("")
        w("Made by `bash scripts/perf.sh%s` on %s (%s, %d processors). The machine is shared: "
          "every" % (" --quick" if self.args.quick else "", time.strftime("%Y-%m-%d %H:%M"),
                     platform.machine(), os.cpu_count()))
        w("figure below is a ratio or a distribution measured side by side in this one run, "
          "interleaved,")
        w("several runs each; medians with the interquartile range [p25-p75]. The targets are")
        w("goals, not tests: nothing here fails on a slow machine.")
        w("")
        w("Load during this run: the whole machine was %.0f%% busy (all cores, our own runs "
          "included);" % (busy * 100))
        w("load average %.2f at the start, %.2f at the end." % (load0[0], load1[0]))
        w("")
        w("All Windows programs ran under %s on a private Xvfb display and Wine prefix, started"
          % self.wine_version)
        w("by the measuring program `tests/perf/probe.cpp` (`perf_probe.exe`) inside the same "
          "running")
        w("wineserver. The converter is the shipped `ffmpeg.exe` (`converter/build.sh`, %s)"
          % self.converter_version_text)
        w("beside the program, as in the release zip, given the program's own command line.")
        w("")

        summary = []

        # Start-up.
        su = res["startup"]
        prod = [r["ready_ms"] for r in su["product"]]
        mini = [r["ready_ms"] for r in su["minimal"]]
        ratios = [p / m for p, m in zip(prod, mini)]
        ratio = statistics.median(prod) / statistics.median(mini)
        summary.append(("Start-up, process start to window idle and painted",
                        "%.3fx the minimal program" % ratio, "within 1.1x",
                        ratio <= 1.1))
        w("## 1. Start-up")
        w("")
        w("From `CreateProcessW` to the main window shown, painted (`UpdateWindow` paints "
          "before the")
        w("loop) and answering: `WaitForInputIdle` has returned, `FindWindowW`-style search "
          "finds the")
        w("visible window of the class and `SendMessageTimeoutW(WM_NULL)` returns. Reference: "
          "`tests/perf/minimal.cpp`,")
        w("which registers a class and shows one 800x560 window of the same style. Runs "
          "alternate A B B A.")
        w("")
        w("| Program | ms, median [p25-p75] |")
        w("|---|---|")
        w("| minimal | %s |" % spread(mini))
        w("| QuirnBrivane.exe | %s |" % spread(prod))
        w("")
        w("Ratio of the medians: **%.3f** (target 1.1); ratio within each pair of adjacent "
          "runs: %s." % (ratio, spread(ratios, "%.3f")))
        idle_p = [r["idle_ms"] for r in su["product"]]
        idle_m = [r["idle_ms"] for r in su["minimal"]]
        w("`WaitForInputIdle` alone: minimal %s ms, product %s ms."
          % (spread(idle_m), spread(idle_p)))
        w("")
        w("Beyond the minimal program, the product loads comctl32 and calls "
          "`InitCommonControlsEx`, creates")
        w("nineteen child controls and seven fonts, and paints them all (the 90-pixel title "
          "included)")
        w("before its loop runs. comdlg32 and shell32 are loaded only when the file dialog or "
          "the link")
        w("is first used, so they take no part in start-up.")
        w("")
        w("Command: `%s`" % cmd["startup"])
        w("")

        # Responsiveness.
        pp = res["ping"]["product"]
        pm = res["ping"]["minimal"]

        def pct(values):
            return "%.2f / %.2f / %.2f" % (quantile(values, 0.5), quantile(values, 0.99),
                                          max(values))
        p99_busy = quantile(pp["busy"], 0.99)
        summary.append(("Responsiveness, WM_NULL round trip while converting",
                        "p99 %.2f ms" % p99_busy, "p99 under 16 ms", p99_busy < 16))
        w("## 2. Responsiveness")
        w("")
        w("Round trip of `SendMessageTimeoutW(WM_NULL)` to the main window, one sample about "
          "every")
        w("millisecond, idle and while a real conversion runs (input set with `WM_SETTEXT` on "
          "the input")
        w("field, `BM_CLICK` on +1 Semi, then on Converti, until the result box appears). "
          "Reference:")
        w("the minimal program pinged the same way while the probe runs the same converter "
          "command itself.")
        w("")
        w("| Window | State | Samples | p50 / p99 / max, ms |")
        w("|---|---|---|---|")
        w("| QuirnBrivane.exe | idle | %d | %s |" % (len(pp["idle"]), pct(pp["idle"])))
        w("| QuirnBrivane.exe | converting (%d conversions, \"%s\") | %d | %s |"
          % (pp["conversions"], pp["message"], len(pp["busy"]), pct(pp["busy"])))
        w("| minimal | idle | %d | %s |" % (len(pm["idle"]), pct(pm["idle"])))
        w("| minimal | converter running | %d | %s |" % (len(pm["busy"]), pct(pm["busy"])))
        w("")
        w("Commands: `%s`; reference `%s`" % (cmd["ping"], cmd["ping_reference"]))
        w("")

        # Overhead.
        ov = res["overhead"]
        win = [r["window"]["wall_ms"] for r in ov]
        direct = [r["direct"]["wall_ms"] for r in ov]
        pair = [a / b for a, b in zip(win, direct)]
        oratio = statistics.median(win) / statistics.median(direct)
        summary.append(("Overhead, conversion from the window against the same line run "
                        "directly", "%.3fx" % oratio, "within 1.02", oratio <= 1.02))
        messages = sorted(set(r["window"]["message"] for r in ov))
        codes = sorted(set(r["direct"]["exit"] for r in ov))
        w("## 3. Overhead of a conversion")
        w("")
        w("A %d s 1280x720 clip (H.264 + AAC, made with FFmpeg's testsrc2 and sine), shift +1."
          % self.args.clip_seconds)
        w("Window: from posting `BM_CLICK` to Converti until the result box (\"%s\") is found."
          % SUCCESS_TEXT)
        w("Direct: the probe runs the same command line (built by the same "
          "`BuildFFmpegCommandLine`)")
        w("with the same converter (the shipped `ffmpeg.exe` under Wine) and waits for it. "
          "Each round runs both,")
        w("in alternating order. The window's job also holds the worker's probe of the "
          "input's duration")
        w("(section 8), one more start of the converter, which the direct run does not.")
        w("Result boxes seen: %s; exit codes: %s." % (", ".join('"%s"' % m for m in messages),
                                                     ", ".join(map(str, codes))))
        w("")
        w("| Run | ms, median [p25-p75] |")
        w("|---|---|")
        w("| from the window | %s |" % spread(win, "%.0f"))
        w("| direct, shipped `ffmpeg.exe` under Wine | %s |" % spread(direct, "%.0f"))
        w("")
        w("Window / direct, ratio of the medians: **%.3f** (target 1.02); per round: %s."
          % (oratio, spread(pair, "%.3f")))
        w("")
        w("Command: `%s`; the converter's line: `%s`" % (cmd["overhead"], cmd["line"]))
        w("")

        # Footprint.
        fp = res["footprint"]
        peak_p = [r["peak_ws"] / 1024.0 for r in su["product"]]
        peak_m = [r["peak_ws"] / 1024.0 for r in su["minimal"]]
        idle = res["idle"]

        def cpu_of(rec):
            # Wine gives zeros to GetProcessTimes for another process; its
            # process list then has the figure.
            return rec["cpu_ms"] if rec["cpu_at_start_ms"] > 0 else rec["listed_cpu_ms"]

        def source_of(rec):
            return ("GetProcessTimes" if rec["cpu_at_start_ms"] > 0
                    else "NtQuerySystemInformation process list")
        idle_p = [cpu_of(r) for r in idle["product"]]
        idle_m = [cpu_of(r) for r in idle["minimal"]]
        conv_cpu = [r["window"]["cpu_ms"] if r["window"]["cpu_ms"] > 0
                    else r["window"]["listed_cpu_ms"] for r in ov]
        summary.append(("CPU time while idle for %d s" % self.args.idle_seconds,
                        "%.1f ms (minimal %.1f ms)" % (statistics.median(idle_p),
                                                        statistics.median(idle_m)),
                        "zero", max(idle_p) == 0))
        w("## 4. Footprint")
        w("")
        w("| Figure | QuirnBrivane.exe | minimal | Ratio |")
        w("|---|---|---|---|")
        w("| File size, bytes | %d | %d | %.2f |" % (fp["product"]["size"], fp["minimal"]["size"],
                                                   fp["product"]["size"] / fp["minimal"]["size"]))
        w("| Imported DLLs | %s | %s | |" % (", ".join(fp["product"]["dlls"]),
                                            ", ".join(fp["minimal"]["dlls"])))
        w("| Peak working set after start-up, KiB | %s | %s | %.3f |"
          % (spread(peak_p, "%.0f"), spread(peak_m, "%.0f"),
             statistics.median(peak_p) / statistics.median(peak_m)))
        w("| CPU time while idle for %d s, ms | %s | %s | |"
          % (self.args.idle_seconds, spread(idle_p), spread(idle_m)))
        w("| CPU time of the program during one conversion, ms | %s | | |"
          % spread(conv_cpu))
        w("")
        w("Every import is a system DLL; the C and C++ runtimes are linked in statically "
          "(`msvcrt.dll`")
        w("is the system C library). Peak working set: `GetProcessMemoryInfo` "
          "(`PeakWorkingSetSize`) from")
        w("the probe 300 ms after each start-up run above. CPU time: %s, user + kernel,"
          % source_of(idle["product"][0]))
        w("counted from 1 s after the window answered (Wine counts it in 10 ms ticks); the "
          "product's CPU time during a conversion is")
        w("from the click to the result box (the converter is another process).")
        w("")
        w("Commands: `%s`; idle `%s`; peak working set from the start-up command."
          % (cmd["footprint"], cmd["idle"]))
        w("")

        # Pure rules.
        rr = res["rules"]["runs"]
        copy = rr["BM_CopyPath"]
        w("## 5. The pure rules")
        w("")
        w("Google Benchmark (`tests/perf/rules_benchmark.cpp`, native Release build), a "
          "259-character")
        w("path, shift +5; %d repetitions each. Yardstick: copying that path into a new "
          "`std::wstring`." % len(copy))
        w("")
        w("| Benchmark | ns per call, median [p25-p75] | Ratio to the copy |")
        w("|---|---|---|")
        for name in ("BM_CopyPath", "BM_MakeOutputName", "BM_BuildFFmpegCommandLine"):
            v = rr[name]
            w("| %s | %s | %.1f |" % (name, spread(v), statistics.median(v)
                                      / statistics.median(copy)))
        w("")
        w("Command: `%s`" % cmd["rules"])
        w("")

        head = ["### Summary", "", "| Figure | Measured | Target | Met |", "|---|---|---|---|"]
        for name, value, target, met in summary:
            head.append("| %s | %s | %s | %s |" % (name, value, target, "yes" if met else "no"))
        head.append("")
        at = lines.index("## 1. Start-up")
        lines[at:at] = head
        at = lines.index("## 4. Footprint")
        blocks = [("run", lines[:at]), ("footprint", lines[at:])]
        if "release" in res:
            blocks.append(("release", self.release_report()))
        if "progress" in res:
            blocks.append(("progress", self.progress_report()))
        return [(name, "\n".join(body)) for name, body in blocks]

    def replace_section(self, name, lines):
        """Puts one block into the document in place of the older one, or
        at its end; the rest stays (tests/perf/generated.py)."""
        generated.write(self.args.output, [(name, "\n".join(lines))])

    def main_release(self):
        """Measures the release build alone and puts its section into the
        existing document, in place of an older one; the rest stays."""
        load = CpuLoad()
        with Bench(program=self.product, driver=self.args.driver, build_dir=self.win_build,
                   prefix=self.args.prefix, source_dir=self.root) as bench:
            self.bench = bench
            self.release_build()
        self.replace_section("release", self.release_report(load.stop()))
        self.say("wrote the release section of %s" % self.args.output)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def main_overhead(self):
        """Section 3's measurement alone, printed: for comparing two builds
        of the program (--product-exe) in one sitting."""
        self.make_clip()
        with Bench(program=self.product, driver=self.args.driver, build_dir=self.win_build,
                   prefix=self.args.prefix, source_dir=self.root) as bench:
            self.bench = bench
            self.overhead()
        ov = self.results["overhead"]
        win = [r["window"]["wall_ms"] for r in ov]
        direct = [r["direct"]["wall_ms"] for r in ov]
        pair = [a - b for a, b in zip(win, direct)]
        self.say("%s: window %s ms, direct %s ms, ratio of the medians %.3f, "
                 "window - direct per round %s ms; messages %s"
                 % (self.product, spread(win, "%.0f"), spread(direct, "%.0f"),
                    statistics.median(win) / statistics.median(direct), spread(pair, "%.0f"),
                    sorted(set(r["window"]["message"] for r in ov))))
        shutil.rmtree(self.tmp, ignore_errors=True)

    def progress(self, ping=True):
        """What progress costs: the probe of the input's duration as the
        worker runs it, on a small and a 720p clip, with each converter at
        hand; when the label first shows a percentage and the time left; the
        window's answer time while it shows them."""
        small = os.path.join(self.tmp, "clip", "small.mp4")
        secs = self.args.clip_seconds
        subprocess.run(
            ["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
             "testsrc2=size=160x90:rate=25:duration=%d" % secs, "-f", "lavfi", "-i",
             "sine=frequency=440:duration=%d" % secs, "-c:v", "libx264", "-preset", "ultrafast",
             "-c:a", "aac", "-shortest", small], check=True)
        converters = [("shipped ffmpeg.exe", self.w_converter)]
        clips = (("%d s, 160x90" % secs, small), ("%d s, 1280x720" % secs, self.clip))
        n = self.args.probe_runs
        probes = []
        for name, exe in converters:
            for label, clip in clips:
                self.say("duration probe: %s, %s, %d runs" % (name, label, n))
                args = ("duration", n, exe, windows_path(clip))
                self.run_probe(*args[:1] + (1,) + args[2:])  # one warm-up run
                recs = self.run_probe(*args)
                probes.append({"converter": name, "clip": label, "runs": recs})
                self.commands.setdefault("duration", self.probe_cmd(*args))
        # Reference: the machine's own FFmpeg on the same clips, without Wine
        # (it reads any clip, though it cannot run the program's line).
        for label, clip in clips:
            walls = []
            for _ in range(n):
                t0 = time.monotonic()
                subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", clip],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                walls.append({"wall_ms": (time.monotonic() - t0) * 1000, "duration_cs": 0})
            probes.append({"converter": "the machine's ffmpeg, no Wine (reference)", "clip": label,
                           "runs": walls})
        runs = self.args.progress_runs
        self.say("first percentage, %d conversions" % runs)
        args = ("progress", runs, self.w_product, PRODUCT_CLASS, windows_path(self.clip),
                windows_path(self.out))
        self.commands["progress"] = self.probe_cmd(*args)
        shown = [r for r in self.run_probe(*args) if r.get("kind") == "progress"]
        if ping:  # a full run has measured it already, with the progress shown
            self.say("responsiveness while the label shows the progress")
            self.ping()
        self.results["progress"] = {"probes": probes, "shown": shown}

    def progress_report(self, load=None):
        res = self.results["progress"]
        lines = []
        w = lines.append
        w("## 8. Progress")
        w("")
        if load:
            busy, load0, load1 = load
            w("Measured on %s in a run of its own (`bash scripts/perf.sh --progress`); the "
              "machine was %.0f%% busy," % (time.strftime("%Y-%m-%d %H:%M"), busy * 100))
            w("load average %.2f at the start, %.2f at the end. Under Wine, as in the sections "
              "above." % (load0[0], load1[0]))
            w("")
        w("The cost of learning the duration: the worker's probe (`ProbeInput`, the "
          "converter on the")
        w("input alone, `ffmpeg.exe -hide_banner -i <input>`, read for its \"Duration:\" "
          "line), run by")
        w("`perf_probe.exe` with the program's own code, from the start of the probe to the "
          "duration read.")
        w("The conversion starts after it, so it is added to every job once (the probe is "
          "ended at %g s)." % probe_limit_seconds(self.root))
        w("")
        w("| Converter | Clip | Duration read | ms, median [p25-p75] |")
        w("|---|---|---|---|")
        for p in res["probes"]:
            walls = [r["wall_ms"] for r in p["runs"]]
            found = sorted(set(r["duration_cs"] for r in p["runs"]))
            w("| %s | %s | %s | %s |" % (p["converter"], p["clip"],
                                         ", ".join("%.2f s" % (d / 100.0) if d > 0 else "none" if d < 0 else "-"
                                                   for d in found), spread(walls, "%.0f")))
        w("")
        w("The shipped `ffmpeg.exe` (static) is one start under Wine; the reference row is the "
          "machine's")
        w("own FFmpeg, a dynamically linked Linux program, on the same clips.")
        w("")
        shown = res["shown"]
        first = [r["first_percent_ms"] for r in shown if r["first_percent_ms"] >= 0]
        left = [r["first_left_ms"] for r in shown if r["first_left_ms"] >= 0]
        wall = [r["wall_ms"] for r in shown]
        w("From the window (the %d s 1280x720 clip, shift +1, the shipped converter): from "
          "posting `BM_CLICK` to" % self.args.clip_seconds)
        w("Converti until the progress label first reads a percentage, and the time left, "
          "read with")
        w("`WM_GETTEXT` every 5 ms; %d conversions, result boxes: %s."
          % (len(shown), ", ".join(sorted(set('"%s"' % r["message"] for r in shown)))))
        w("")
        w("| Figure | ms, median [p25-p75] |")
        w("|---|---|")
        w("| first percentage shown | %s |" % (spread(first, "%.0f") if first else "never"))
        w("| first time left shown | %s |" % (spread(left, "%.0f") if left else "never"))
        w("| result box | %s |" % spread(wall, "%.0f"))
        w("")
        pp = self.results["ping"]["product"]
        w("Responsiveness while converting with the progress shown: `SendMessageTimeoutW"
          "(WM_NULL)` as in")
        w("section 2, %d samples during %d conversion%s: p50 / p99 / max **%.2f / %.2f / %.2f ms** "
          "(target: p99 under 16 ms);"
          % (len(pp["busy"]), pp["conversions"], "" if pp["conversions"] == 1 else "s", quantile(pp["busy"], 0.5),
             quantile(pp["busy"], 0.99), max(pp["busy"])))
        w("idle %.2f / %.2f / %.2f ms." % (quantile(pp["idle"], 0.5), quantile(pp["idle"], 0.99),
                                           max(pp["idle"])))
        w("")
        w("Commands: `%s` (and the other clips and converters); `%s`; `%s`"
          % (self.commands["duration"], self.commands["progress"], self.commands["ping"]))
        w("")
        return lines

    def main_progress(self):
        """Section 8 alone, put into the existing document in place of an
        older one; the rest stays."""
        load = CpuLoad()
        self.make_clip()
        with Bench(program=self.product, driver=self.args.driver, build_dir=self.win_build,
                   prefix=self.args.prefix, source_dir=self.root) as bench:
            self.bench = bench
            self.progress()
        self.replace_section("progress", self.progress_report(load.stop()))
        self.say("wrote the progress section of %s" % self.args.output)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def main(self):
        if self.args.only == "release":
            return self.main_release()
        if self.args.only == "progress":
            return self.main_progress()
        if self.args.only == "overhead":
            return self.main_overhead()
        load = CpuLoad()
        self.wine_version = subprocess.run(["wine", "--version"], capture_output=True,
                                           text=True).stdout.strip()
        self.make_clip()
        self.footprint()
        self.rules()
        with Bench(program=self.product, driver=self.args.driver, build_dir=self.win_build,
                   prefix=self.args.prefix, source_dir=self.root) as bench:
            self.bench = bench
            self.converter_version_text = self.converter_version()
            self.startup()
            self.idle()
            self.overhead()
            self.ping()
            self.progress(ping=False)
            if self.release:
                self.release_build()
        generated.write(self.args.output, self.report(load.stop()))
        with open(os.path.join(self.win_build, "perf", "performance.json"), "w") as f:
            json.dump({"results": self.results, "commands": self.commands}, f)
        self.say("wrote the measured blocks of %s" % self.args.output)
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--windows-build", required=True)
    p.add_argument("--driver", required=True)
    p.add_argument("--rules-benchmark")
    p.add_argument("--prefix", required=True)
    p.add_argument("--output", required=True)
    # The counts of a run of a few minutes; more give narrower ranges.
    counts = dict(startup_runs=10, idle_seconds=5, idle_runs=2, overhead_runs=4,
                  ping_samples=2000, clip_seconds=6, rules_repetitions=5, probe_runs=5,
                  progress_runs=2)
    quick = dict(startup_runs=3, idle_seconds=2, idle_runs=1, overhead_runs=2, ping_samples=300,
                 clip_seconds=4, rules_repetitions=2, probe_runs=2, progress_runs=1)
    for name, default in counts.items():
        p.add_argument("--" + name.replace("_", "-"), type=int, default=None,
                       help="default %d (%d with --quick)" % (default, quick[name]))
    p.add_argument("--quick", action="store_true", help="few runs, to try the script out")
    p.add_argument("--release-exe", help="the stripped program, as the release zip has it")
    p.add_argument("--converter", required=True,
                   help="the shipped ffmpeg.exe (converter/build.sh), put beside the program")
    p.add_argument("--only", choices=["all", "release", "overhead", "progress"], default="all",
                   help="release: measure the release build alone and replace its section; "
                   "overhead: measure section 3 alone and print it; progress: measure "
                   "section 8 alone and replace it")
    p.add_argument("--product-exe", help="the program to measure (default: the Windows build's)")
    args = p.parse_args()
    for name, default in counts.items():
        if getattr(args, name) is None:
            setattr(args, name, quick[name] if args.quick else default)
    if args.only == "release" and not args.release_exe:
        p.error("--only release needs --release-exe")
    if args.only == "all" and not args.rules_benchmark:
        p.error("--rules-benchmark is needed for the whole run")
    Run(args).main()


if __name__ == "__main__":
    main()
