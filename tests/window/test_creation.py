"""The main window right after start: every control of the layout with its
class, text, identifier, style, place, font and colour answer, the preset
list, and the main window itself."""

import unittest

import bench
import layout
import product


class CreationTest(bench.BenchTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.actual = cls.bench.children(cls.app.hwnd)
        cls.expected = layout.controls()

    def pairs(self):
        self.assertEqual(len(self.actual), len(self.expected),
                         [c["text"] for c in self.actual])
        return zip(self.expected, self.actual)

    def test_controls_in_creation_order(self):
        for want, got in self.pairs():
            with self.subTest(want["name"]):
                self.assertEqual(got["class"].upper(), want["cls"])
                self.assertEqual(got["id"], want["id"])
                if want["text"] is not None:
                    self.assertEqual(got["text"], want["text"])
                self.assertEqual(got["exstyle"], 0)
                self.assertTrue(got["enabled"])
                self.assertEqual(got["visible"], bool(want["style"] & layout.WS_VISIBLE))

    def test_link_text_is_an_address_without_scheme(self):
        link = self.actual[-1]["text"]
        self.assertRegex(link, r"^[\w-]+(\.[\w-]+)+/\S+$")
        self.assertNotIn("://", link)
        # The short form of the address a click opens.
        self.assertEqual("https://" + link, product.tables()["link"]["address"])

    def test_texts_are_italian_as_written(self):
        # Accented letters each one character, never a UTF-8 pair read in a
        # code page ("\u00c3\u00a0" for "\u00e0").
        shown = [c["text"] for c in self.actual]
        row = [c["name"] for c in self.expected].index("preset list")
        shown += self.bench.combo(self.actual[row]["hwnd"])["items"]
        joined = "".join(shown)
        self.assertRegex(joined, "[\u00e0\u00f9\u00c0]")
        self.assertNotRegex(joined, "[\u00c3\u00c2\ufffd]")
        for got in self.actual:
            if got["class"].upper() in ("BUTTON", "STATIC") and got["id"] != 200:
                with self.subTest(got["id"]):
                    self.assertTrue(got["text"].strip(), "a label without text")

    def test_shown_controls_apart_and_inside(self):
        # What a user sees: no visible control over another, all inside the
        # window (the hidden progress label shows only while the button is off).
        width, height = layout.MAIN_SIZE
        shown = [(w["name"], g["rect"]) for w, g in self.pairs() if g["visible"]]
        for name, (x, y, w, h) in shown:
            with self.subTest(name):
                self.assertTrue(x >= 0 and y >= 0 and x + w <= width and y + h <= height)
        for i, (a, (ax, ay, aw, ah)) in enumerate(shown):
            for b, (bx, by, bw, bh) in shown[i + 1:]:
                with self.subTest((a, b)):
                    self.assertFalse(ax < bx + bw and bx < ax + aw and ay < by + bh
                                     and by < ay + ah, "%s overlaps %s" % (a, b))

    def test_styles(self):
        # The platform may change some creation bits (an edit takes over its
        # WS_BORDER); a control made here with the same arguments says which.
        for want, got in self.pairs():
            with self.subTest(want["name"]):
                ref = self.bench.reference_control(want["cls"], want["style"], want["w"],
                                                   want["h"])
                self.assertEqual(hex(got["style"]), hex(ref["style"]))

    def test_positions_and_sizes(self):
        for want, got in self.pairs():
            with self.subTest(want["name"]):
                x, y, w, h = got["rect"]
                self.assertEqual((x, y, w), (want["x"], want["y"], want["w"]))
                if want["cls"] == "COMBOBOX":
                    # The created height is the one with the list opened.
                    height, weight, _ = layout.FONTS[want["font"]]
                    ref = self.bench.reference_control(want["cls"], want["style"], want["w"],
                                                       want["h"], height, weight)
                    self.assertEqual(h, ref["rect"][3])
                    self.assertEqual(self.bench.dropped_rect(got["hwnd"]),
                                     [want["x"], want["y"]] + ref["dropped"][2:])
                else:
                    self.assertEqual(h, want["h"])

    def test_fonts(self):
        handles = {}
        for want, got in self.pairs():
            with self.subTest(want["name"]):
                f = self.bench.font(got["hwnd"])
                self.assertTrue(f["has_font"])
                self.assertEqual((f["height"], f["weight"], f["italic"]),
                                 layout.FONTS[want["font"]])
                self.assertEqual(
                    (f["face"], f["width"], f["escapement"], f["orientation"], f["underline"],
                     f["strikeout"], f["charset"], f["out_precision"], f["clip_precision"],
                     f["quality"], f["pitch_and_family"]),
                    (layout.FACE, 0, 0, 0, False, False, layout.DEFAULT_CHARSET, 0, 0, 0, 0))
                handles.setdefault(want["font"], set()).add(f["handle"])
        # One default font shared by its controls; every other font its own
        # object, the progress font not the convert font although equal.
        self.assertEqual(len(handles["default"]), 1)
        self.assertEqual(len(set().union(*handles.values())), len(layout.FONTS))

    def test_colour_answers(self):
        background = self.bench.class_brush(self.app.hwnd)
        self.assertEqual(background["brush"], {"style": 0, "colour": list(layout.BLACK)})
        for want, got in self.pairs():
            if want["colour"] is None:
                continue
            with self.subTest(want["name"]):
                msg = (bench.WM_CTLCOLOREDIT if layout.is_writable_edit(want)
                       else bench.WM_CTLCOLORSTATIC)
                answer = self.bench.ctlcolor(got["hwnd"], msg)
                self.assertEqual(tuple(answer["text"]), want["colour"])
                self.assertEqual(tuple(answer["background"]), layout.BLACK)
                self.assertEqual(answer["bk_mode"], 2)  # OPAQUE, left as it was
                self.assertEqual(answer["result"], background["handle"])

    def test_preset_list(self):
        row = [c["name"] for c in self.expected].index("preset list")
        combo = self.bench.combo(self.actual[row]["hwnd"])
        self.assertEqual(combo["items"], layout.PRESETS)
        self.assertEqual(combo["cursel"], 0)

    def test_main_window(self):
        w = self.bench.info(self.app.hwnd)
        window = product.tables()["window"]
        self.assertEqual((w["class"], w["text"]), (window["class"], window["title"]))
        self.assertEqual((w["class"], w["text"]), (bench.MAIN_CLASS, bench.MAIN_TITLE))
        frame = (layout.WS_CAPTION | layout.WS_SYSMENU | layout.WS_MINIMIZEBOX
                 | layout.WS_THICKFRAME | layout.WS_MAXIMIZEBOX)
        self.assertEqual(hex(w["style"] & frame), hex(layout.MAIN_STYLE))
        self.assertTrue(w["visible"])
        self.assertEqual(w["exstyle"] & ~layout.WS_EX_WINDOWEDGE, 0)
        self.assertEqual(tuple(w["window_rect"][2:]), layout.MAIN_SIZE)
        self.assertEqual((w["parent"], w["owner"]), (0, 0))
        self.assertEqual(self.bench.icon(self.app.hwnd, of_class=True), "application")


if __name__ == "__main__":
    unittest.main()
