#!/usr/bin/env python3
"""include_graph.py on small made-up trees: it must fail on each fault it is
there to catch, and pass a tree that has none."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_graph  # noqa: E402

# A tree with the program's shape and no fault: ui -> convert -> core.
CLEAN = {
    "core/rules.h": "",
    "core/rules.cpp": '#include "rules.h"\n',
    "convert/job.h": '#include "rules.h"\n',
    "convert/job.cpp": '#include "job.h"\n#include <windows.h>\n',
    "ui/window.cpp": '#include "job.h"\n#include "rules.h"\n',
}


class IncludeGraphTest(unittest.TestCase):
    def faults(self, changes):
        files = dict(CLEAN)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return include_graph.check(root)[1]

    def test_clean_tree_passes(self):
        self.assertEqual(self.faults({}), [])

    def test_each_fault_is_found(self):
        cases = [
            ("convert includes ui", {"ui/window.h": "", "convert/job.cpp": '#include "window.h"\n'},
             "back edge: convert/job -> ui/window"),
            ("core includes convert", {"core/rules.cpp": '#  include "job.h"\n'},
             "back edge: core/rules -> convert/job"),
            ("core includes ui", {"ui/window.h": "", "core/rules.h": '#include "window.h"\n'},
             "back edge: core/rules -> ui/window"),
            ("two units include each other's header",
             {"convert/stop.h": "", "convert/stop.cpp": '#include "job.h"\n',
              "convert/job.cpp": '#include "stop.h"\n'},
             "circle: convert/job -> convert/stop -> convert/job"),
            ("a circle through three units",
             {"ui/a.h": '#include "b.h"\n', "ui/b.h": '#include "c.h"\n', "ui/c.h": "",
              "ui/c.cpp": '#include "a.h"\n'},
             "circle: ui/a -> ui/b -> ui/c -> ui/a"),
            ("an include of no file here", {"ui/window.cpp": '#include "gone.h"\n'},
             "ui/window includes gone.h, which is in none of ('core', 'convert', 'ui')"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, self.faults(changes))

    def test_product_tree_passes(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        self.assertEqual(include_graph.check(root)[1], [])


if __name__ == "__main__":
    unittest.main()
