"""Shared pieces of the soak and fault tests: a bench on the soak tests' own
prefix, one job run to its result box, and the checks made after every job
(the input file unchanged, no stray files)."""

import os
import shutil
import subprocess
import time

import jobkit
import planted
from files import linux_path, listing, sha256  # noqa: F401
from jobkit import bench, win_path  # noqa: F401

# A window that answers at once does so within RESPONSIVE_S nearly always;
# a loaded machine or one of Wine's known 2 s stalls may make a few answers
# slower, but none takes HUNG_S.
RESPONSIVE_S = 1.0
HUNG_S = 5.0
SLOW_SHARE = 0.05


def bridge_ready():
    """True once the bridge is built; a missing bridge is an error, never a
    reason to skip."""
    return bool(jobkit.bridge_dir())


def host_ffmpeg():
    return shutil.which("ffmpeg")


class SoakTestCase(jobkit.JobTestCase):
    """A bench on a prefix of the soak tests' own (QB_SOAK_PREFIX), where
    Wine does not leave top-level windows to a window manager: with none on
    the bench's X server, Wine waits about 2 s for each hidden managed window
    (every closed message box), which would make hundreds of jobs take
    minutes and the window look hung meanwhile."""

    @classmethod
    def bench_prefix(cls):
        return os.environ.get("QB_SOAK_PREFIX") or os.path.join(jobkit.build_dir(), "soak-prefix")

    @classmethod
    def prepare_bench(cls):
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                        "/d", "N", "/f"], env=cls.bench.wine_env(), check=True,
                       stdin=subprocess.DEVNULL, capture_output=True)

    def launch(self, folder, env=None, faults_dll=False):
        """The program of folder and its window; with faults_dll, run with the
        fault DLL planted, which records the program's platform calls."""
        exe = os.path.join(folder, "QuirnBrivane.exe")
        app = (planted.launch(self.bench, exe=exe, env=env) if faults_dll
               else self.bench.launch(exe=exe, env=env))
        self.addCleanup(self.end_program, app)
        return app, jobkit.Window(self.bench, app)

    def end_program(self, app):
        return self.bench.end(app)

    def responsive(self, app, timeout=HUNG_S):
        """Seconds the window took to answer WM_NULL; fails past timeout.
        assertAnswersQuick judges a run's answers together."""
        t0 = time.monotonic()
        r = self.bench.send(app.hwnd, bench.WM_NULL, timeout=timeout)
        took = time.monotonic() - t0
        self.assertTrue(r["ok"], "window did not answer WM_NULL within %.1f s (error %s)"
                        % (timeout, r.get("error")))
        return took

    def assertAnswersQuick(self, answers):
        """At most one answer in twenty (at least one allowed) slower than
        RESPONSIVE_S, and none as slow as HUNG_S."""
        slow = sorted(a for a in answers if a > RESPONSIVE_S)
        allowed = max(1, int(len(answers) * SLOW_SHARE))
        self.assertLessEqual(len(slow), allowed, "%d of %d WM_NULL answers slower than %.1f s: %s"
                             % (len(slow), len(answers), RESPONSIVE_S,
                                ", ".join("%.2f" % a for a in slow)))
        self.assertLess(max(answers, default=0.0), HUNG_S)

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
