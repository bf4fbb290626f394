"""Start-up when platform calls fail inside the program (the fault DLL of
tests/bench/faults, planted before the program's own code runs): a window
class that cannot be registered or a main window that cannot be created
(also one destroyed inside its creation, which has posted the end of the
message loop) gives one error message that stays until it is closed, and exit
value 0; a font that cannot be created leaves only its own control on the
system font."""

import unittest

import bench
import layout
import planted
import product

NO_WINDOW = (product.text("kNoWindowText"), product.text("kErrorTitle"))
WM_CREATE, WM_NCCREATE, WM_NCDESTROY = 0x0001, 0x0081, 0x0082
BOX_HELD_S = 1.5


class StartupFailureTest(bench.BenchTestCase):
    launch_program = False

    def no_window_box(self, app):
        def find():
            if not app.running:
                raise bench.BenchError("program ended with %s before its message"
                                       % app.exit_code)
            return [d for d in self.bench.dialogs() if d["message"] == NO_WINDOW[0]]
        return bench.wait_until(find, what="the start-up error message")

    def test_no_main_window(self):
        cases = [
            # name, fault, the calls that must have failed, the messages the
            # program's window procedure was given
            ("class cannot be registered", {"register_class": bench.MAIN_CLASS},
             ["RegisterClassExW"], []),
            ("main window cannot be created", {"create_window": bench.MAIN_CLASS},
             ["CreateWindowExW"], []),
            # WM_DESTROY has run, and with it PostQuitMessage.
            ("main window destroyed while created", {"refuse_create": bench.MAIN_CLASS},
             [], [WM_NCCREATE, WM_CREATE, bench.WM_DESTROY, WM_NCDESTROY]),
        ]
        for name, fault, calls, messages in cases:
            with self.subTest(name):
                app = planted.launch(self.bench, faults=fault, window_class=None)
                try:
                    boxes = self.no_window_box(app)
                    self.assertEqual(len(boxes), 1)
                    box = boxes[0]
                    self.assertEqual((box["message"], box["text"]), NO_WINDOW)
                    self.assertEqual(box["owner"], 0)
                    self.assertEqual(self.bench.icon(box["icon_hwnd"]), "hand")
                    self.assertEqual([b["id"] for b in box["buttons"]], [bench.IDOK])
                    self.assertIsNone(self.bench.find(bench.MAIN_CLASS), "a main window exists")
                    failed = [r["call"] for r in planted.records(app) if r.get("failed")]
                    self.assertEqual(failed, calls)
                    self.assertEqual([r["message"] for r in planted.records(app)
                                      if r["call"] == "WindowProcedure"], messages)
                    # As asked for inside the program: no owner, OK only, the error icon.
                    self.assertEqual([(b["owner"], b["type"], b["text"], b["caption"])
                                      for b in planted.boxes(app)],
                                     [(0, planted.MB_ICONERROR) + NO_WINDOW])
                    # Sampled inside the driver: shown and usable the whole time.
                    changes, _, _ = self.bench.watch(BOX_HELD_S, [box["hwnd"]])
                    self.assertEqual([states for _, states in changes], [[(True, True)]])
                    self.assertTrue(app.running, "the program did not wait for the message")
                    self.bench.close_dialog(box)
                    self.assertEqual(app.wait(), 0)
                    self.assertEqual(planted.exit_line(app), 0)
                finally:
                    app.kill()


class HeadingFontTest(bench.BenchTestCase):
    launch_program = False

    def fonts(self, faults):
        """{control name: (height, weight, italic) or None for the system
        font}, and the CreateFontW calls the program made."""
        app = planted.launch(self.bench, faults=faults)
        try:
            self.assertIsNotNone(planted.planted(app), "fault DLL not in the program")
            kids = self.bench.children(app.hwnd)
            self.assertEqual(len(kids), len(layout.CONTROLS))
            got = {}
            for want, child in zip(layout.controls(), kids):
                f = self.bench.font(child["hwnd"])
                if f["has_font"]:
                    self.assertEqual(f["face"], layout.FACE, want["name"])
                    got[want["name"]] = (f["height"], f["weight"], f["italic"])
                else:
                    got[want["name"]] = None
            calls = [(r["height"], r["failed"]) for r in planted.records(app)
                     if r["call"] == "CreateFontW"]
            self.bench.post(app.hwnd, bench.WM_CLOSE)
            self.assertEqual(app.wait(), 0)
            return got, calls
        finally:
            app.kill()

    def test_heading_font_fails(self):
        expected = {c["name"]: layout.FONTS[c["font"]] for c in layout.controls()}
        heights = [16, 90, 19, 20, 18, 18, 15]  # creation order of the seven fonts
        cases = [
            # name, faults, fonts expected, CreateFontW calls (height, failed)
            ("no fault", {}, expected, [(h, False) for h in heights]),
            ("heading font fails", {"font_height": 19}, dict(expected, heading=None),
             [(h, h == 19) for h in heights]),
        ]
        for name, faults, want, want_calls in cases:
            with self.subTest(name):
                got, calls = self.fonts(faults)
                self.assertEqual(calls, want_calls)
                self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main()
