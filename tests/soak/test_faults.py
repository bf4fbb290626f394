"""Converters that misbehave, and requests the program refuses: each job still
ends with the right report (or is refused with no converter run), the window
stays responsive, the input file is left as it was and no file appears that
should not. A converter that never ends is tests/conversion/test_closing.py,
a missing one tests/conversion/test_search.py."""

import os
import sys
import time
import unittest

import soakkit
from soakkit import jobkit, win_path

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
            ("crash", "double", dict(crash=1), None, jobkit.msg_crash(0xC0000005), False),
            ("20 MB on its console", "double", dict(spam=SPAM_KB), None, jobkit.MSG_E, False),
            ("output exists: refused", "double", {}, existing, jobkit.MSG_EXISTS, True),
        ]
        answers = []
        for name, converter, settings, output, expected, owned in cases:
            with self.subTest(name):
                folder = jobkit.app_folder(self.work, "app " + name.split(":")[0],
                                           converter=converter)
                double = jobkit.Double(folder)
                double.clear()
                double.set(**settings)
                app, w = self.launch(folder)
                w.request(win_path(self.clip), 5, win_path(output) if output else None)
                target = soakkit.linux_path(self.bench.text(w.output))
                files = soakkit.listing(self.media)
                # A finished job keeps its output, here what the double wrote
                # into the file claimed for it.
                if expected == jobkit.MSG_E:
                    files = files | {os.path.basename(target)}
                t0 = time.monotonic()
                w.press()
                answers.append(self.responsive(app))
                got = self.take_box(w, owner=app.hwnd if owned else 0, timeout=120)
                took = time.monotonic() - t0
                print("\n%s: %r after %.1f s" % (name, got[0], took), file=sys.stderr)
                self.assertEqual(got, expected)
                answers.append(self.responsive(app))
                self.assertTrue(w.idle())
                self.assertEqual(len(double.records()), 0 if owned else 1)
                self.assertEqual(soakkit.listing(self.media), files, "files changed")
                if owned:
                    with open(existing, "rb") as f:
                        self.assertEqual(f.read(), b"already here")
                elif expected == jobkit.MSG_E:
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), b"ffmpeg-double output\n")
                    os.remove(target)
                self.assertEqual(self.end_program(app), 0)
        self.assertAnswersQuick(answers)


if __name__ == "__main__":
    unittest.main()
