"""The bench against its own small window: every driver command answers, and
answers what the window really holds; and the prefixes the tests run in
answer as Windows 10."""

import os
import subprocess
import tempfile
import unittest

import bench


class SelfTest(bench.BenchTestCase):
    program = os.environ.get("QB_SAMPLE")
    window_class = "BenchSample"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.label, cls.edit, cls.button, cls.combo = (
            c["hwnd"] for c in cls.bench.children(cls.app.hwnd))

    def test_controls_and_fonts(self):
        kids = self.bench.children(self.app.hwnd)
        self.assertEqual([(c["class"], c["id"], c["rect"][:2]) for c in kids],
                         [("Static", 11, [10, 10]), ("Edit", 12, [10, 60]),
                          ("Button", 13, [220, 60]), ("ComboBox", 14, [10, 100])])
        f = self.bench.font(self.label)
        self.assertEqual((f["face"], f["height"], f["weight"], f["italic"]),
                         ("Segoe UI", 30, 700, True))
        self.assertFalse(self.bench.font(self.edit)["has_font"])

    def test_colour_answer_and_class(self):
        a = self.bench.ctlcolor(self.label, bench.WM_CTLCOLORSTATIC)
        self.assertEqual((a["text"], a["background"]), ([255, 255, 255], [0, 0, 0]))
        self.assertEqual(self.bench.class_brush(self.app.hwnd)["brush"]["colour"], [0, 0, 0])
        self.assertEqual(self.bench.icon(self.app.hwnd, of_class=True), "application")

    def test_text_and_combo(self):
        self.bench.set_text(self.edit, "àè ok\ttab")
        self.assertEqual(self.bench.text(self.edit), "àè ok\ttab")
        self.assertEqual(self.bench.combo(self.combo),
                         {"ok": True, "count": 3, "cursel": 1, "items": ["uno", "due", "tre"]})
        self.bench.select(self.combo, 2)
        self.assertEqual(self.bench.text(self.label), "tre")
        self.bench.select(self.combo, 0)
        self.assertEqual(self.bench.text(self.label), "not tre")

    def test_message_box_by_message_and_by_mouse(self):
        for how in ("post", "mouse"):
            with self.subTest(how):
                self.bench.click(self.button)
                box = self.bench.wait_dialog(self.app.win_pid)[0]
                self.assertEqual((box["text"], box["message"], box["owner"]),
                                 ("Avviso", "Attenzione àè", self.app.hwnd))
                self.assertFalse(self.bench.info(self.app.hwnd)["enabled"])
                self.assertEqual(self.bench.icon(box["icon_hwnd"]), "exclamation")
                if how == "post":
                    self.bench.close_dialog(box)
                else:
                    ok = box["buttons"][0]
                    r = self.bench.info(ok["hwnd"])
                    origin = self.bench.info(box["hwnd"])["client_origin"]
                    x = r["window_rect"][0] - origin[0] + r["rect"][2] // 2
                    y = r["window_rect"][1] - origin[1] + r["rect"][3] // 2
                    self.bench.x_click(self.bench.x_window("Avviso"), x, y)
                    self.bench.wait_gone(box["hwnd"])
                self.assertEqual(self.bench.dialogs(self.app.win_pid), [])

    def test_watch_and_processes(self):
        # The button's box disables the window. The click goes 0.3 s in, so
        # the samples before it must show the window still enabled.
        changes, pings, clicked = self.bench.watch(1.5, [self.app.hwnd], click=self.button,
                                                   ping=self.label, click_after=0.3)
        try:
            self.assertIsNotNone(clicked)
            self.assertGreaterEqual(clicked, 0.3)
            self.assertEqual(changes[0], (0.0, [(True, True)]), changes)
            self.assertEqual(changes[-1][1], [(True, False)], changes)
            self.assertGreaterEqual(changes[-1][0], clicked, changes)
            self.assertTrue(pings and all(p is not None and p < 1.0 for p in pings), pings)
        finally:
            self.bench.close_dialog(self.bench.wait_dialog(self.app.win_pid)[0])
        self.assertIn(self.app.win_pid, self.bench.processes(os.path.basename(self.program)))
        self.assertEqual(self.bench.processes("no such program.exe"), [])

    def test_send_and_screenshot(self):
        self.assertEqual(self.bench.send(self.app.hwnd, bench.WM_NULL)["ok"], True)
        origin = self.bench.info(self.app.hwnd)["client_origin"]
        shot = self.bench.screenshot()
        self.assertEqual(shot.pixel(origin[0] + 350, origin[1] + 250), (0, 0, 0))
        self.assertGreater(shot.count(origin[0] + 10, origin[1] + 10, 300, 40, (255, 255, 255)), 20)

    def test_prefixes_answer_as_windows_10(self):
        # The bench's prefix, and a new one as scripts/wine-run.sh makes it
        # for the unit tests and the double's runs.
        fresh = os.path.join(self.bench.tmp, "fresh prefix")
        wine_run = os.path.join(self.bench.source_dir, "scripts", "wine-run.sh")
        cases = [
            ("bench", ["wine", "cmd", "/c", "ver"], self.bench.wine_env()),
            ("wine-run.sh, new", ["bash", wine_run, "cmd", "/c", "ver"],
             dict(self.bench.wine_env(), QB_WINEPREFIX=fresh)),
        ]
        for name, command, env in cases:
            with self.subTest(name):
                # To a file: a service started here would hold a pipe open.
                with tempfile.TemporaryFile() as out:
                    subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.DEVNULL, check=True, timeout=180)
                    out.seek(0)
                    text = out.read().decode(errors="replace")
                self.assertRegex(text, r"Windows 10\.0\.\d+", text)
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=fresh),
                       stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_zz_exit_code(self):
        self.bench.send(self.app.hwnd, bench.WM_CLOSE)
        self.assertEqual(self.app.wait(), 3)


if __name__ == "__main__":
    unittest.main()
