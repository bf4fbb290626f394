#!/usr/bin/env python3
"""The fixed cost of one conversion job, measured from the window: press
"Converti" to the result box, with the converter double beside the program
ending at once, so that nothing but the job's own start, wait and report is
timed. Two builds of the program, each in its own folder, jobs alternating
between them (A B B A), so both meet the same load.

    python3 tests/perf/job_overhead.py --build build/windows --jobs 30 OLD.exe NEW.exe

Needs the Windows build (bench driver, converter double). A benchmark, not a
test: it prints medians and quartiles."""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
sys.path.insert(0, os.path.join(HERE, "..", "conversion"))
sys.path.insert(0, os.path.join(HERE, "..", "double"))

import bench  # noqa: E402
import program  # noqa: E402
from double import Double  # noqa: E402
from files import win_path  # noqa: E402

ID_OUTPUT = program.control_id("output field")
ID_CUSTOM = program.control_id("custom field")
ID_CONVERT = program.control_id("convert")


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return "%.0f [%.0f-%.0f] (n=%d)" % (statistics.median(values), q[0], q[2], len(values))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True, help="the Windows build folder")
    p.add_argument("--jobs", type=int, default=30, help="jobs per program")
    p.add_argument("programs", nargs=2)
    a = p.parse_args()
    build = os.path.abspath(a.build)
    os.environ.setdefault("QB_BUILD_DIR", build)
    work = tempfile.mkdtemp(prefix="qb-job-overhead-")
    b = bench.Bench(program=a.programs[0], driver=os.path.join(build, "bench", "bench_driver.exe"),
                    build_dir=build)
    b.start()
    try:
        apps = []
        for i, exe in enumerate(a.programs):
            folder = os.path.join(work, "app %d" % i)
            os.makedirs(folder)
            shutil.copy(exe, os.path.join(folder, "QuirnBrivane.exe"))
            shutil.copy(os.path.join(build, "double", "ffmpeg.exe"), folder)
            Double(folder).set(exit=0)
            app = b.launch(exe=os.path.join(folder, "QuirnBrivane.exe"))
            # The launch finds the first window of the class: the second
            # program's is the other one.
            if apps:
                other = bench.wait_until(
                    lambda: [t for t in b.toplevels(bench.MAIN_CLASS)
                             if t["hwnd"] != apps[0]["app"].hwnd], what="the second window")[0]
                app.hwnd, app.win_pid = other["hwnd"], other["pid"]
            kids = {c["id"]: c["hwnd"] for c in b.children(app.hwnd) if c["id"]}
            edit = next(c["hwnd"] for c in b.children(app.hwnd)
                        if c["class"].upper() == "EDIT" and c["id"] == 0)
            b.set_text(edit, win_path(os.path.join(folder, "in.mp4")))
            b.set_text(kids[ID_CUSTOM], "3")
            out = os.path.join(folder, "out.mp4")
            b.set_text(kids[ID_OUTPUT], win_path(out))
            b.sync(app.hwnd)
            apps.append({"exe": exe, "app": app, "convert": kids[ID_CONVERT], "out": out,
                         "times": []})
        order = [0, 1, 1, 0]
        for n in range(a.jobs * 2 + 4):
            e = apps[order[n % 4]]
            if os.path.exists(e["out"]):
                os.remove(e["out"])
            t0 = time.monotonic()
            b.post(e["convert"], 0x00F5)  # BM_CLICK
            box = b.wait_dialog(e["app"].win_pid, timeout=60)[0]
            took = (time.monotonic() - t0) * 1000
            b.close_dialog(box)
            b.sync(e["app"].hwnd)
            if box["message"] != program.MSG_E[0]:
                raise SystemExit("job ended with %r" % box["message"])
            if n >= 4:  # the first round warms both up
                e["times"].append(took)
        for e in apps:
            print("%s: press to result box %s ms" % (e["exe"], quartiles(e["times"])))
        print("difference of the medians: %+.0f ms"
              % (statistics.median(apps[1]["times"]) - statistics.median(apps[0]["times"])))
    finally:
        b.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
