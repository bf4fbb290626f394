"""scripts/perf.sh writes only between its markers: the hand-written text of
docs/performance.md stays byte for byte, and the document's markers are
whole."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import generated  # noqa: E402

DOCUMENT = os.path.join(HERE, "..", "..", "docs", "performance.md")

SAMPLE = """# Title

Hand-written before.

<!-- perf.sh writes from here: run -->
old figures
<!-- perf.sh writes up to here: run -->

### Hand-written between

1.2.0 took 26.37 s.

<!-- perf.sh writes from here: progress -->
old progress
<!-- perf.sh writes up to here: progress -->

Hand-written after.
"""


def outside(text):
    """The text with every block's content taken out."""
    lines, inside = [], False
    for line in text.splitlines():
        if line.startswith("<!-- perf.sh writes from here"):
            inside = True
            lines.append(line)
        elif line.startswith("<!-- perf.sh writes up to here"):
            inside = False
            lines.append(line)
        elif not inside:
            lines.append(line)
    return "\n".join(lines)


class GeneratedBlocksTest(unittest.TestCase):
    def test_a_block_is_replaced_and_nothing_else(self):
        text = generated.replace(SAMPLE, "run", "new figures\nmore\n")
        self.assertIn("new figures\nmore\n\n<!-- perf.sh writes up to here: run -->", text)
        self.assertNotIn("old figures", text)
        self.assertIn("old progress", text)
        self.assertEqual(outside(text), outside(SAMPLE))

    def test_a_second_run_gives_the_same_text(self):
        once = generated.replace(SAMPLE, "progress", "p1")
        twice = generated.replace(once, "progress", "p1")
        self.assertEqual(once, twice)

    def test_a_missing_block_goes_at_the_end(self):
        text = generated.replace(SAMPLE, "release", "release figures")
        self.assertTrue(text.startswith(SAMPLE.rstrip("\n")))
        self.assertTrue(text.endswith("<!-- perf.sh writes from here: release -->\n"
                                      "release figures\n\n"
                                      "<!-- perf.sh writes up to here: release -->\n"), text)
        self.assertEqual(generated.blocks(text), ["run", "progress", "release"])

    def test_broken_markers_are_refused(self):
        for name, text in (
            ("no end", "<!-- perf.sh writes from here: run -->\nx\n"),
            ("end only", "x\n<!-- perf.sh writes up to here: run -->\n"),
            ("twice", SAMPLE + SAMPLE),
            ("nested", "<!-- perf.sh writes from here: a -->\n"
                       "<!-- perf.sh writes from here: b -->\n"),
            ("misspelt", "<!-- perf.sh writes from here run -->\n"),
        ):
            with self.subTest(name):
                with self.assertRaises(generated.MarkerError):
                    generated.replace(text, "run", "y")

    def test_the_document_has_whole_blocks(self):
        with open(DOCUMENT, encoding="utf-8") as f:
            text = f.read()
        names = generated.blocks(text)
        for name in ("run", "footprint", "release", "progress"):
            self.assertIn(name, names)
        # The hand-written sections the changelog quotes stand outside them.
        out = outside(text)
        for heading in ("### 3a.", "### 3b.", "## 7. The shipped converter", "### 7c. FFmpeg 7.1"):
            self.assertIn(heading, out)


if __name__ == "__main__":
    unittest.main()
