#!/usr/bin/env python3
"""Reads the converter double's log and writes its control file.

Library use:
    from double import Double, win_path
    d = Double("/path/to/build/windows/double")
    d.clear()                      # remove log and control file
    d.set(exit=1, sleep_ms=200)    # next runs exit 1 after 200 ms
    ...run the program under test...
    rec = d.records()[-1]          # dicts, one per run, oldest first

Command line:
    double.py records FOLDER           print the records as JSON lines
    double.py set FOLDER key=value...  write the control file
    double.py clear FOLDER             remove log and control file
"""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from files import win_path  # noqa: E402,F401

LOG_NAME = "ffmpeg-double.log"
PROBE_LOG_NAME = "ffmpeg-double-probe.log"
CONTROL_NAME = "ffmpeg-double.ini"
KEYS = ("log", "exit", "sleep_ms", "wait_file", "wait_timeout_ms", "crash", "spam", "touch_output",
        "touch_output_late", "no_output",
        "end_file", "hold_pipe_ms", "say", "say_every_ms", "probe_log", "duration", "video", "probe_exit",
        "probe_sleep_ms", "probe_end_file", "probe_head_kb", "probe_tail_kb")


def read_records(log_path):
    try:
        with open(log_path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    # A record being written as we read has no line end yet: it comes next time.
    return [json.loads(line.decode("utf-8")) for line in data.split(b"\n")[:-1] if line.strip()]


class Double:
    def __init__(self, folder, log=None):
        self.folder = os.path.abspath(folder)
        self.log = log or os.path.join(self.folder, LOG_NAME)
        self.control = os.path.join(self.folder, CONTROL_NAME)
        self.probe_log = os.path.join(self.folder, PROBE_LOG_NAME)

    def records(self):
        return read_records(self.log)

    def probe_records(self):
        """The runs on the input alone (no output named), logged apart."""
        return read_records(self.probe_log)

    def wait_records(self, count, timeout=30.0):
        """Waits until the log holds at least count records; returns them."""
        deadline = time.monotonic() + timeout
        while True:
            recs = self.records()
            if len(recs) >= count or time.monotonic() > deadline:
                return recs
            time.sleep(0.05)

    def set(self, **settings):
        """Replaces the control file; values are written as given (bool as 1/0)."""
        lines = []
        for key, value in settings.items():
            if key not in KEYS:
                raise KeyError(key)
            if isinstance(value, bool):
                value = int(value)
            lines.append(f"{key}={value}\n")
        tmp = self.control + ".tmp"
        with open(tmp, "w", encoding="utf-8", newline="\n") as f:
            f.writelines(lines)
        os.replace(tmp, self.control)

    def clear_control(self):
        if os.path.exists(self.control):
            os.remove(self.control)

    def clear_log(self):
        for log in (self.log, self.probe_log):
            if os.path.exists(log):
                os.remove(log)

    def clear(self):
        self.clear_control()
        self.clear_log()


def launch(wine_run, prefix, launcher, app, command_line, cwd=None, env=None, timeout=120):
    """Runs command_line through the launcher under Wine; returns (exit code
    the Windows caller saw, or None when it could not start, stdout, stderr)."""
    full_env = dict(os.environ, QB_WINEPREFIX=prefix, **(env or {}))
    args = [wine_run, launcher, app or "-", command_line] + ([cwd] if cwd else [])
    p = subprocess.run(args, env=full_env, capture_output=True, timeout=timeout)
    out = p.stdout.decode("utf-8", "replace")
    m = re.search(r"^exit=(\d+)", out, re.M)
    return (int(m.group(1)) if m else None), out, p.stderr.decode("utf-8", "replace")


def server_running(prefix):
    """True while a live wineserver serves prefix (its environment names it)."""
    want = b"WINEPREFIX=" + os.path.abspath(prefix).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid, "rb") as f:
                stat = f.read()
            with open("/proc/%s/environ" % pid, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        name, state = stat[stat.index(b"(") + 1:stat.rindex(b")")], stat[stat.rindex(b")") + 2:][:1]
        if name.startswith(b"wineserver") and state != b"Z" and want in environ:
            return True
    return False


def stop_server(prefix):
    env = dict(os.environ, WINEPREFIX=os.path.abspath(prefix))
    for flag in ("-k", "-w"):
        subprocess.run(["wineserver", flag], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(argv):
    if len(argv) < 3 or argv[1] not in ("records", "set", "clear"):
        print(__doc__, file=sys.stderr)
        return 2
    d = Double(argv[2])
    if argv[1] == "records":
        for r in d.records():
            print(json.dumps(r, ensure_ascii=False))
    elif argv[1] == "set":
        d.set(**dict(a.split("=", 1) for a in argv[3:]))
    else:
        d.clear()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
