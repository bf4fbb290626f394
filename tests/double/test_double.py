#!/usr/bin/env python3
"""Checks the converter double under Wine, started as the product starts it."""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from double import Double, launch, server_running, stop_server, win_path  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from checklist import Checklist  # noqa: E402

checks = Checklist()
check = checks.check


def main():
    ap = argparse.ArgumentParser()
    for a in ("--wine-run", "--prefix", "--double", "--launch", "--work"):
        ap.add_argument(a, required=True)
    o = ap.parse_args()

    shutil.rmtree(o.work, ignore_errors=True)
    os.makedirs(o.work)
    # Launcher and double side by side: the standard search finds ffmpeg.exe
    # in the launcher's folder, as it would beside the product.
    shutil.copy(o.double, os.path.join(o.work, "ffmpeg.exe"))
    launcher = os.path.join(o.work, "qb_launch.exe")
    shutil.copy(o.launch, launcher)
    d = Double(o.work)

    def run(cmd, app=None, cwd=None, env=None):
        code, out, err = launch(o.wine_run, o.prefix, launcher, app, cmd, cwd, env)
        return code

    # Runs follow one another with their output read to its end: the first, on
    # a prefix with no server, returns with the server still up, so that the
    # next does not start just as it ends.
    # The prefix made first, so that the time is the run's alone.
    subprocess.run(["bash", os.path.join(os.path.dirname(o.wine_run), "wine-prefix.sh"), o.prefix],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    stop_server(o.prefix)
    t0 = time.monotonic()
    code = run("ffmpeg.exe")
    took = time.monotonic() - t0
    time.sleep(1.0)
    check(code == 0 and server_running(o.prefix),
          "a run read to its end leaves the prefix's server up (exit %r, %.1f s)" % (code, took))
    check(took < 20, "a run on a prefix with no server returns once it ends (%.1f s)" % took)

    # Recording: the whole line, the C runtime's split, the hidden show state.
    d.clear()
    cmd = 'ffmpeg.exe -i "C:\\x y\\\u00e0\U0001F600.mp4" "a\\\\\\"b" "c:\\out dir\\\\"'
    code = run(cmd, cwd=win_path("/tmp"))
    check(code == 0, "default exit code is 0")
    recs = d.records()
    check(len(recs) == 1, "one record per run")
    if recs:
        r = recs[0]
        check(r["command_line"] == cmd, "command line recorded whole")
        check(r["argv"] == ["ffmpeg.exe", "-i", "C:\\x y\\\u00e0\U0001F600.mp4", 'a\\"b', "c:\\out dir\\"],
              "argv split by the Windows rules")
        check(r["use_show_window"] is True and r["show_window"] == 0, "started hidden (SW_HIDE)")
        check(r["cwd"].rstrip("\\").lower() == "z:\\tmp", "current directory recorded")
        check(r["exe"].lower() == win_path(os.path.join(o.work, "ffmpeg.exe")).lower(), "own path recorded")
        check(isinstance(r["pid"], int) and r["pid"] > 0, "pid recorded")
    with open(d.log, "rb") as f:
        raw = f.read()
    check(b"\\u00E0\\uD83D\\uDE00" in raw and max(raw) < 0x80, "non-ASCII escaped as UTF-16 \\u units")

    # Exit codes from the environment and from the control file, which wins.
    check(run("ffmpeg.exe", env={"QB_DOUBLE_EXIT": "0x2a"}) == 42, "QB_DOUBLE_EXIT hex")
    check(run("ffmpeg.exe", env={"QB_DOUBLE_EXIT": "7"}) == 7, "QB_DOUBLE_EXIT decimal")
    d.set(exit=3)
    check(run("ffmpeg.exe", env={"QB_DOUBLE_EXIT": "7"}) == 3, "control file overrides the environment")
    d.set(exit="0xC0000135")
    check(run("ffmpeg.exe") == 0xC0000135, "large exit code passes whole")
    d.clear_control()

    # Crash: access violation code, no debugger hanging around.
    t0 = time.monotonic()
    check(run("ffmpeg.exe", env={"QB_DOUBLE_CRASH": "1"}) == 0xC0000005, "crash gives 0xC0000005")
    check(time.monotonic() - t0 < 30, "crash ends promptly")

    # Sleep.
    d.set(sleep_ms=1500)
    t0 = time.monotonic()
    code = run("ffmpeg.exe")
    check(code == 0 and time.monotonic() - t0 >= 1.5, "sleep_ms delays the exit")
    d.clear_control()

    # Spam to stdout and stderr.
    check(run("ffmpeg.exe", env={"QB_DOUBLE_SPAM": "256"}) == 0, "spam run ends normally")

    # Log path with non-ASCII letters, given by the environment.
    other = os.path.join(o.work, "log \u00e8", "x.log")
    os.makedirs(os.path.dirname(other))
    run("ffmpeg.exe again", env={"QB_DOUBLE_LOG": win_path(other)})
    recs = Double(o.work, log=other).records()
    check(len(recs) == 1 and recs[0]["argv"] == ["ffmpeg.exe", "again"], "QB_DOUBLE_LOG honoured")

    # touch_output writes the last argument.
    out = os.path.join(o.work, "out \u00e0.mp4")
    d.set(touch_output=1)
    run('ffmpeg.exe -i x "%s"' % win_path(out))
    check(os.path.exists(out), "touch_output creates the output file")
    d.clear_control()

    # Wait file: the run stays open until the file appears.
    d.clear_log()
    gate = os.path.join(o.work, "gate")
    d.set(wait_file=win_path(gate), exit=5)
    env = dict(os.environ, QB_WINEPREFIX=o.prefix)
    p = subprocess.Popen([o.wine_run, launcher, "-", "ffmpeg.exe held"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    recs = d.wait_records(1, timeout=60)
    check(len(recs) == 1 and recs[0]["wait_file"] == win_path(gate), "held run recorded while waiting")
    time.sleep(1.0)
    check(p.poll() is None, "held run still running before the file exists")
    open(gate, "w").close()
    try:
        stdout, _ = p.communicate(timeout=60)
        check(b"exit=5" in stdout, "held run ends with its exit code once the file exists")
    except subprocess.TimeoutExpired:
        p.kill()
        check(False, "held run ends once the file exists")
    d.clear_control()

    # A run on the input alone is a probe: logged apart, with its own exit
    # code and wait, and none of the conversion's settings.
    d.clear()
    probe_end = os.path.join(o.work, "probe-end")
    d.set(exit=7, wait_file=win_path(os.path.join(o.work, "never")), duration="00:01:40.00",
          probe_sleep_ms=1500, probe_end_file=win_path(probe_end))
    t0 = time.monotonic()
    code = run('ffmpeg.exe -hide_banner -i "C:\\v\\clip.mp4"')
    took = time.monotonic() - t0
    check(code == 1, "a probe exits 1 by default, as FFmpeg does with no output named")
    check(took >= 1.5, "a probe waits probe_sleep_ms (%.2f s)" % took)
    check(os.path.exists(probe_end), "a probe creates probe_end_file at its end")
    check(d.records() == [], "a probe is not logged with the conversions")
    probes = d.probe_records()
    check(len(probes) == 1 and probes[0]["argv"][-1] == "C:\\v\\clip.mp4",
          "a probe is logged in the probe log")
    d.set(probe_exit=0)
    check(run('ffmpeg.exe -hide_banner -i "C:\\v\\clip.mp4"') == 0, "probe_exit")
    d.set(exit=3)
    check(run('ffmpeg.exe -i "C:\\v\\clip.mp4" "C:\\v\\out.mp4"') == 3,
          "a run naming an output is no probe")
    check(len(d.records()) == 1 and len(d.probe_records()) == 2, "each run in its own log")
    d.clear()

    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
