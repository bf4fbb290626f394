"""The program with the fault DLL (tests/bench/faults) planted in it before its
own code runs: chosen platform calls fail, and every message box it shows is
recorded with the owner and flags it was asked for, inside the program.

    app = planted.launch(b, faults={"threads": 1})   # the first CreateThread fails
    ...
    planted.records(app)          # dicts, oldest first
    planted.boxes(app)            # the MessageBoxW calls, as asked for

Faults: threads=N (the first N CreateThread calls fail), processes=N (the
first N CreateProcessW calls of a conversion fail), probes=N (the first N
starts of a probe, a command line without "-stats", fail), font_height=H (every CreateFontW of
height H fails), register_class=NAME, create_window=NAME, refuse_create=NAME
(windows of that class are destroyed inside their creation, after their own
procedure answered WM_CREATE; records "WindowProcedure" tell the messages of
their birth and end it was given), library=NAME (the first load of the DLL
NAME fails; every LoadLibraryW and LoadLibraryExW is recorded), search_gate=PATH
(every look for ffmpeg.exe waits until the Windows path PATH exists),
taskbar=1 (CoCreateInstance of CLSID_TaskbarList gives a stand-in that
records every call as "ITaskbarList3.<method>"), taskbar_fails=N (with
taskbar=1, the first N of those CoCreateInstance calls fail), job_object=1
(every CreateJobObjectW fails). Every process start (with
"probe") and every look for a file named ffmpeg.exe is recorded with its
result; a start also with its creation flags ("flags") and the program's
error mode at that moment ("error_mode"). Every PostMessageW of a message
from WM_APP on, every RegisterWindowMessageW and every
SetThreadExecutionState (its flags) is recorded too. Boxes, their showing
("MessageBoxShown", at WM_SHOWWINDOW) and posts carry "tick", the platform's
GetTickCount64, which Bench.post_on_file gives for its post as well.
"""

import json
import os
import re

import bench

MB_TOPMOST = 0x00040000
MB_ICONERROR = 0x00000010
MB_ICONINFORMATION = 0x00000040


def win_path(linux_path):
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


def _beside_driver(name):
    return os.path.join(os.path.dirname(os.environ["QB_BENCH_DRIVER"]), name)


def launch(b, exe=None, faults=None, env=None, cwd=None, window_class=bench.MAIN_CLASS,
           timeout=30.0):
    """Starts the program (the product unless exe is given) through the
    planting starter; the App's exit code is the program's (low 8 bits)."""
    exe = exe or b.program
    n = sum(1 for app in b.apps if hasattr(app, "faults_log"))
    log = os.path.join(b.tmp, "faults-%d.log" % n)
    full_env = {"QB_FAULTS_LOG": win_path(log)}
    for key, value in (faults or {}).items():
        full_env["QB_FAULT_" + key.upper()] = str(value)
    full_env.update(env or {})
    stdout = os.path.join(b.tmp, "program-%d.log" % len(b.apps))
    app = b.launch(exe=_beside_driver("bench_plant.exe"),
                   args=[win_path(_beside_driver("bench_faults.dll")), win_path(exe)],
                   env=full_env, cwd=cwd, window_class=window_class, timeout=timeout)
    app.faults_log, app.plant_stdout = log, stdout
    return app


def records(app):
    try:
        with open(app.faults_log, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    # A record being written as we read has no line end yet: it comes next time.
    return [json.loads(line.decode("ascii")) for line in data.split(b"\n")[:-1] if line.strip()]


def planted(app):
    """Whether the DLL got into the program, and what it replaced."""
    recs = [r for r in records(app) if r["call"] == "planted"]
    return recs[0]["patched"] if recs else None


def boxes(app):
    """Every message box the program asked for: owner, type, text, caption."""
    return [r for r in records(app) if r["call"] == "MessageBoxW" and r["phase"] == "open"]


def exit_line(app):
    """The full exit code the starter saw, or None (the Unix status keeps only
    the low 8 bits)."""
    try:
        with open(app.plant_stdout, encoding="utf-8", errors="replace") as f:
            m = re.search(r"^exit=(\d+)", f.read(), re.M)
    except FileNotFoundError:
        return None
    return int(m.group(1)) if m else None


def calls(app, name):
    """The records of one call, oldest first."""
    return [r for r in records(app) if r["call"] == name]


def registered(app, name):
    """The number the program got for a registered message, or None."""
    found = [r["message"] for r in calls(app, "RegisterWindowMessageW") if r["name"] == name]
    return found[0] if found else None
