"""Converters that misbehave, and requests the program refuses: each job still
ends with the right report (or is refused with no converter run), the window
stays responsive, the input file is left as it was and no file appears that
should not."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import soakkit  # noqa: E402
from soakkit import bench, jobkit, win_path  # noqa: E402

SPAM_KB = 20 * 1024  # to standard output and again to standard error


class FaultTest(soakkit.SoakTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.media = os.path.join(cls.work, "media")
        os.makedirs(cls.media)
        cls.clip = os.path.join(cls.media, "clip.mp4")
        with open(cls.clip, "wb") as f:
            f.write(os.urandom(8192))
        cls.clip_hash = soakkit.sha256(cls.clip)

    def tearDown(self):
        self.assertEqual(soakkit.sha256(self.clip), self.clip_hash, "input file changed")

    def test_misbehaving_converters(self):
        existing = os.path.join(self.media, "taken.mp4")
        with open(existing, "wb") as f:
            f.write(b"already here")
        cases = [
            # name, converter, double settings, output (None: derived), message, owner is window
            ("crash", "double", dict(crash=1), None, jobkit.msg_code(0xC0000005), False),
            ("20 MB on its console", "double", dict(spam=SPAM_KB), None, jobkit.MSG_E, False),
            ("missing", None, {}, None, jobkit.MSG_G, False),
            ("output exists: refused", "double", {}, existing, jobkit.MSG_EXISTS, True),
        ]
        for name, converter, settings, output, expected, owned in cases:
            with self.subTest(name):
                folder = jobkit.app_folder(self.work, "app " + name.split(":")[0],
                                           converter=converter)
                double = jobkit.Double(folder)
                double.clear()
                double.set(**settings)
                app, w = self.launch(folder)
                w.request(win_path(self.clip), 5, win_path(output) if output else None)
                files = soakkit.listing(self.media)
                t0 = time.monotonic()
                w.press()
                self.responsive(app)
                got = self.take_box(w, owner=app.hwnd if owned else 0, timeout=120)
                took = time.monotonic() - t0
                print("\n%s: %r after %.1f s" % (name, got[0], took), file=sys.stderr)
                self.assertEqual(got, expected)
                self.responsive(app)
                self.assertTrue(w.idle())
                runs = len(double.records())
                self.assertEqual(runs, 0 if owned or converter is None else 1)
                self.assertEqual(soakkit.listing(self.media), files, "files changed")
                if owned:
                    with open(existing, "rb") as f:
                        self.assertEqual(f.read(), b"already here")
                self.end_program(app)
                self.assertEqual(app.exit_code, 0)

    def test_converter_never_ends(self):
        b = self.bench
        folder = jobkit.app_folder(self.work, "app hang")
        double = jobkit.Double(folder)
        double.clear()
        gate = os.path.join(self.work, "never")
        end = os.path.join(self.work, "hang-ended")
        double.set(wait_file=win_path(gate), end_file=win_path(end))
        app, w = self.launch(folder)
        out = os.path.join(self.media, "hang out.mp4")
        w.request(win_path(self.clip), -3, win_path(out))
        try:
            w.press()
            self.assertEqual(len(double.wait_records(1)), 1, "converter not started")
            shown, worst, t0 = [], 0.0, time.monotonic()
            while time.monotonic() - t0 < 4.0:
                worst = max(worst, self.responsive(app))
                shown.append(w.label_visible())
                self.assertTrue(w.busy())
                time.sleep(0.05)
            toggles = sum(1 for a, c in zip(shown, shown[1:]) if a != c)
            print("\nhung converter: label toggled %d times in 4 s, slowest WM_NULL %.3f s"
                  % (toggles, worst), file=sys.stderr)
            self.assertGreaterEqual(toggles, 6, "progress label does not blink")
            self.assertEqual(w.boxes(), [])
            t0 = time.monotonic()
            b.post(app.hwnd, bench.WM_CLOSE)
            self.assertEqual(app.wait(10), 0)
            self.assertLess(time.monotonic() - t0, 3.0)
            self.assertFalse(os.path.exists(end), "converter stopped with the program")
        finally:
            open(gate, "w").close()
        jobkit.wait_file(end)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
