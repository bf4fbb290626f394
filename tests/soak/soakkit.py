"""Shared pieces of the soak and fault tests: a bench on the soak tests' own
prefix, one job run to its result box, and the checks made after every job
(the input file unchanged, no stray files)."""

import hashlib
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "conversion"))

import jobkit  # noqa: E402
from jobkit import bench, win_path  # noqa: E402,F401

RESPONSIVE_S = 1.0


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def listing(folder):
    """Every file and folder under folder, as relative paths."""
    out = set()
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            out.add(os.path.relpath(os.path.join(root, name), folder))
    return out


def host_ffmpeg():
    return shutil.which("ffmpeg")


def bridge_ready():
    return bool(host_ffmpeg()) and os.path.exists(os.path.join(jobkit.bridge_dir(), "ffmpeg.exe.so"))


def linux_path(windows_path):
    assert windows_path[:3].upper() == "Z:\\", windows_path
    return windows_path[2:].replace("\\", "/")


class SoakTestCase(jobkit.JobTestCase):
    """A bench on a prefix of the soak tests' own (QB_SOAK_PREFIX), where
    Wine does not leave top-level windows to a window manager: with none on
    the bench's X server, Wine waits about 2 s for each hidden managed window
    (every closed message box), which would make hundreds of jobs take
    minutes and the window look hung meanwhile."""

    @classmethod
    def setUpClass(cls):
        prefix = os.environ.get("QB_SOAK_PREFIX") or os.path.join(jobkit.build_dir(),
                                                                   "soak-prefix")
        cls.bench = bench.Bench(prefix=prefix)
        cls.addClassCleanup(cls.bench.close)
        cls.bench.start()
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                        "/d", "N", "/f"], env=cls.bench.wine_env(), check=True,
                       stdin=subprocess.DEVNULL, capture_output=True)
        cls.work = os.path.join(cls.bench.tmp, "work")
        os.makedirs(cls.work)

    def launch(self, folder, env=None):
        app = self.bench.launch(exe=os.path.join(folder, "QuirnBrivane.exe"), env=env)
        self.addCleanup(self.end_program, app)
        return app, jobkit.Window(self.bench, app)

    def end_program(self, app):
        if app.running:
            # The program may be ending already, its windows gone: a post
            # that finds no window is no failure of the test.
            for box in self.bench.dialogs(app.win_pid):
                self.bench.call("post", box["hwnd"], bench.WM_COMMAND, bench.IDOK, 0, check=False)
            self.bench.call("post", app.hwnd, bench.WM_CLOSE, 0, 0, check=False)
            try:
                app.wait(10)
            except bench.BenchError:
                app.kill()

    def responsive(self, app, timeout=RESPONSIVE_S):
        """Seconds the window took to answer WM_NULL; fails past timeout."""
        t0 = time.monotonic()
        r = self.bench.send(app.hwnd, bench.WM_NULL, timeout=timeout)
        took = time.monotonic() - t0
        self.assertTrue(r["ok"], "window did not answer WM_NULL within %.1f s (error %s)"
                        % (timeout, r.get("error")))
        return took

    def take_box(self, w, owner=0, timeout=30.0):
        """Waits for the one box, checks its owner (result boxes have none),
        closes it; returns (message, title, icon)."""
        boxes = w.wait_boxes(timeout=timeout)
        self.assertEqual(len(boxes), 1, [d["message"] for d in boxes])
        box = boxes[0]
        got = (box["message"], box["text"], self.bench.icon(box["icon_hwnd"]))
        self.assertEqual(box["owner"], owner, got)
        # Posting IDOK closes it at once; Return does not do it reliably.
        self.bench.post(box["hwnd"], bench.WM_COMMAND, bench.IDOK, 0)
        self.bench.wait_gone(box["hwnd"])
        return got
