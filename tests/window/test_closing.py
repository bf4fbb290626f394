"""Closing the main window: however it is closed, the window goes at once and
the process ends with exit value 0."""

import unittest

import bench


def by_wm_close(b, app):
    b.post(app.hwnd, bench.WM_CLOSE)


def by_system_menu(b, app):
    b.post(app.hwnd, bench.WM_SYSCOMMAND, bench.SC_CLOSE)


def by_alt_f4(b, app):
    xid = b.x_window()
    b.x_click(xid, 5, 5)  # on the background: gives the window the keyboard
    b.x_key("alt+F4")


CASES = [
    ("WM_CLOSE", by_wm_close),
    ("SC_CLOSE", by_system_menu),
    ("Alt+F4", by_alt_f4),
]


class ClosingTest(bench.BenchTestCase):
    launch_program = False

    def test_closing_ends_the_process_with_zero(self):
        for name, close in CASES:
            with self.subTest(name):
                app = self.bench.launch()
                self.assertTrue(app.running)
                close(self.bench, app)
                self.bench.wait_gone(app.hwnd, timeout=10)
                self.assertEqual(app.wait(timeout=10), 0)
                self.assertEqual(self.bench.toplevels(bench.MAIN_CLASS), [])


if __name__ == "__main__":
    unittest.main()
