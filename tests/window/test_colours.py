"""The window as drawn on screen: black background, red title and link,
white labels and field texts on black, the progress label not shown. Read
back from a screenshot; texts typed with the real keyboard."""

import os
import unittest

import bench
import layout

LONG_TEXT = "W" * 120  # wider than any field: white text all along it


def drawn_height(c):
    # A closed drop-down list is only as tall as its selection field.
    return 25 if c["cls"] == "COMBOBOX" else c["h"]


def neutral(p):
    return p[0] == p[1] == p[2]


def reddish(p):
    return p[1] == 0 and p[2] == 0


class ColoursTest(bench.BenchTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        b = cls.bench
        cls.children = dict(zip((c["name"] for c in layout.controls()),
                                b.children(cls.app.hwnd)))
        cls.xid = b.x_window()
        # Text typed for real into the output-path field: it raises nothing.
        output = cls.children["output field"]
        b.x_click(cls.xid, output["rect"][0] + 20, output["rect"][1] + 12)
        b.x_key("End", "shift+Home", "BackSpace")
        b.x_type("prova")
        bench.wait_until(lambda: b.text(output["hwnd"]) == "prova", 10, what="typed text")
        # The read-only input-path field only gets its text from the program.
        b.set_text(cls.children["input field"]["hwnd"], LONG_TEXT)
        b.sync(cls.app.hwnd)
        cls.origin = b.info(cls.app.hwnd)["client_origin"]
        cls.shot = b.screenshot()
        artefacts = os.path.join(b.build_dir, "bench-artefacts")
        os.makedirs(artefacts, exist_ok=True)
        cls.shot.save(os.path.join(artefacts, "window_colours.ppm"))

    def region(self, name, inset=0):
        """Screen rectangle of a control as drawn."""
        c = next(r for r in layout.controls() if r["name"] == name)
        x, y = self.origin[0] + c["x"] + inset, self.origin[1] + c["y"] + inset
        return x, y, c["w"] - 2 * inset, drawn_height(c) - 2 * inset

    def test_background_is_black_outside_the_controls(self):
        shown = [c for c in layout.controls() if c["style"] & layout.WS_VISIBLE]
        ox, oy = self.origin
        client = self.bench.info(self.app.hwnd)["client_rect"]
        stray = []
        for y in range(client[3]):
            for x in range(client[2]):
                inside = any(c["x"] <= x < c["x"] + c["w"]
                             and c["y"] <= y < c["y"] + drawn_height(c) for c in shown)
                if not inside and self.shot.pixel(ox + x, oy + y) != layout.BLACK:
                    stray.append((x, y))
        self.assertEqual(stray[:10], [])

    def test_text_colours(self):
        # Antialiased text blends its colour into black: a white text gives
        # greys up to (nearly) white, a red one shades of pure red; a small
        # text may have no pixel of the full colour.
        cases = [(c["name"], c["colour"]) for c in layout.controls()
                 if c["colour"] is not None and c["style"] & layout.WS_VISIBLE]
        for name, colour in cases:
            with self.subTest(name):
                inset = 1 if name.endswith("field") else 0  # the border
                hist = self.shot.colours(*self.region(name, inset))
                brightest = max(hist, key=sum)
                self.assertTrue(all(abs(a - b) <= 16 for a, b in zip(brightest, colour)),
                                brightest)
                self.assertGreater(hist.get(layout.BLACK, 0), sum(hist.values()) // 2)
                tint = reddish if colour == layout.RED else neutral
                self.assertEqual([p for p in hist if not tint(p)][:5], [])

    def test_fields_have_a_border(self):
        for name in ("input field", "output field", "custom field"):
            with self.subTest(name):
                x, y, w, h = self.region(name)
                edge = [self.shot.pixel(x + w // 2, y), self.shot.pixel(x + w // 2, y + h - 1),
                        self.shot.pixel(x, y + h // 2), self.shot.pixel(x + w - 1, y + h // 2)]
                self.assertNotIn(layout.BLACK, edge)
                self.assertEqual(self.shot.pixel(x + w - 3, y + h // 2), layout.BLACK)

    def test_progress_label_not_shown(self):
        # Its lower part lies below the convert button, on the background.
        x, y, w, h = self.region("progress")
        convert = self.region("convert")
        below = convert[1] + convert[3]
        rest = y + h - below
        self.assertEqual(self.shot.colours(x, below, w, rest), {layout.BLACK: w * rest})


if __name__ == "__main__":
    unittest.main()
