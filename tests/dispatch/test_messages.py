"""Messages sent straight to the main window: the table's messages return 0
whatever their parameters, unlisted commands, codes and timers do nothing,
timer 1 does nothing while no job runs, WM_APP+1 and WM_APP+2 naming no
running job do nothing (no box, for every code), and every other message
gets DefWindowProcW's answer unchanged."""

import subprocess
import threading
import time
import unittest
import product

from dispatch_bench import (CBN_CLOSEUP, CBN_DROPDOWN, CBN_KILLFOCUS,
                            CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_SELENDOK, CBN_SETFOCUS,
                            EN_CHANGE, EN_KILLFOCUS, EN_SETFOCUS, EN_UPDATE, HTCAPTION,
                            HTCLIENT, WM_APP_DONE, WM_CTLCOLORDLG, WM_CTLCOLORSCROLLBAR,
                            WM_GETTEXTLENGTH, WM_NCHITTEST, DispatchTestCase, bench,
                            close_box_by_click, output_for)
from program import control_id

INPUT = "Z:\\tmp\\qb dispatch\\messaggi.mov"
SENTINEL = "Z:\\tmp\\qb dispatch\\nome scelto.mp4"
WM_COMMAND, WM_TIMER = bench.WM_COMMAND, bench.WM_TIMER
WM_JOB_PROGRESS = 0x8002


def command(control, code=0):
    """WM_COMMAND's wParam for a control (its layout name, or a number for
    identifiers the window has none of)."""
    ident = control_id(control) if isinstance(control, str) else control
    return (code << 16) | ident


# (name, message, wParam, control whose handle goes in lParam or None)
IGNORED = [
    ("WM_TIMER 0", WM_TIMER, 0, None),
    # No job runs: the progress label stays hidden.
    ("WM_TIMER 1", WM_TIMER, 1, None),
    ("WM_TIMER 2", WM_TIMER, 2, None),
    ("WM_TIMER 999", WM_TIMER, 999, None),
    ("WM_TIMER 0x10001", WM_TIMER, 0x10001, None),
    ("WM_COMMAND id 0", WM_COMMAND, command("input field"), "input field"),
    ("WM_COMMAND id 0 EN_CHANGE", WM_COMMAND, command("input field", EN_CHANGE), "input field"),
    ("WM_COMMAND id 104", WM_COMMAND, command("output field"), "output field"),
    ("WM_COMMAND id 104 EN_CHANGE", WM_COMMAND, command("output field", EN_CHANGE), "output field"),
    ("WM_COMMAND id 999", WM_COMMAND, command(999), None),
    ("WM_COMMAND id 0xFFFF", WM_COMMAND, command(0xFFFF), None),
    ("WM_COMMAND id 200", WM_COMMAND, command("pitch display"), "pitch display"),
    ("109 EN_SETFOCUS", WM_COMMAND, command("custom field", EN_SETFOCUS), "custom field"),
    ("109 EN_KILLFOCUS", WM_COMMAND, command("custom field", EN_KILLFOCUS), "custom field"),
    ("109 EN_UPDATE", WM_COMMAND, command("custom field", EN_UPDATE), "custom field"),
    ("109 code 0", WM_COMMAND, command("custom field", 0), "custom field"),
    ("110 CBN_DROPDOWN", WM_COMMAND, command("preset list", CBN_DROPDOWN), "preset list"),
    ("110 CBN_CLOSEUP", WM_COMMAND, command("preset list", CBN_CLOSEUP), "preset list"),
    ("110 CBN_SETFOCUS", WM_COMMAND, command("preset list", CBN_SETFOCUS), "preset list"),
    ("110 CBN_KILLFOCUS", WM_COMMAND, command("preset list", CBN_KILLFOCUS), "preset list"),
    ("110 CBN_SELENDOK", WM_COMMAND, command("preset list", CBN_SELENDOK), "preset list"),
    ("110 CBN_SELENDCANCEL", WM_COMMAND, command("preset list", CBN_SELENDCANCEL), "preset list"),
    ("110 code 0", WM_COMMAND, command("preset list", 0), "preset list"),
    # A job's progress naming no running job (lParam 0 or a control's handle).
    ("WM_APP+2 42%", WM_JOB_PROGRESS, 42, None),
    ("WM_APP+2 42%, a control for a job", WM_JOB_PROGRESS, 42, "progress"),
    ("WM_APP+2 no report", WM_JOB_PROGRESS, 0xFFFFFFFF, None),
]

# WM_APP+1 naming no job, as any program may post it: (name, wParam, control
# whose handle goes in lParam or None). Each code has a message of its own
# for a job's result.
NO_JOB_RESULTS = [
    ("code 0", 0, None),
    ("code 1", 1, None),
    ("code 2", 2, None),
    ("code 5", 5, None),
    ("code 2**32", 1 << 32, None),
    ("code 0, a control for a job", 0, "progress"),
]


class SideDriver:
    """A second driver process, so that one can wait in SendMessageTimeoutW
    while the bench's own driver closes the box that the message opened."""

    _read_answer = bench.Bench._read_answer
    call = bench.Bench.call
    send = bench.Bench.send

    def __init__(self, b):
        self._pending = b""
        self._driver = subprocess.Popen(["wine", b.driver_exe], env=b.wine_env(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        if not self._read_answer(60).get("ok"):
            raise bench.BenchError("second driver did not start")

    def close(self):
        try:
            self._driver.stdin.write(b"quit\n")
            self._driver.stdin.close()
            self._driver.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self._driver.kill()
            self._driver.wait()
        self._driver.stdout.close()


class MessagesTest(DispatchTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.side = SideDriver(cls.bench)
        cls.addClassCleanup(cls.side.close)

    def setUp(self):
        self.back_to_zero()
        self.b.set_text(self.hwnd("input field"), INPUT)
        # Shift 5 with the field at '05' and list on row 11: a run of the
        # custom-value or preset handler, or any refresh, would replace the
        # name written into the output field last.
        self.b.set_text(self.hwnd("custom field"), "05")
        self.expect({"display": "+5", "field": "05", "row": 11,
                     "output": output_for(INPUT, 5)})
        self.b.set_text(self.hwnd("output field"), SENTINEL)
        self.calm = dict(self.state(), progress=False, convert=True,
                         progress_text=product.text("kProgressLabelText"))

    def tearDown(self):
        self.back_to_zero()

    def full_state(self):
        return dict(self.state(), progress=self.b.info(self.hwnd("progress"))["visible"],
                    convert=self.b.info(self.hwnd("convert"))["enabled"],
                    progress_text=self.b.text(self.hwnd("progress")))

    def send(self, msg, wparam, control=None):
        lparam = self.hwnd(control) if control else 0
        return self.b.send(self.app.hwnd, msg, wparam, lparam)

    def test_ignored_messages_return_0_and_do_nothing(self):
        for name, msg, wparam, control in IGNORED:
            with self.subTest(name):
                r = self.send(msg, wparam, control)
                self.assertEqual((r["ok"], r["result"]), (True, 0))
                self.assertEqual(self.full_state(), self.calm)
                self.assert_no_dialog()

    def test_the_checks_see_a_handled_message(self):
        # The same checks catch the listed codes, so the cases above can fail.
        r = self.send(WM_COMMAND, command("custom field", EN_CHANGE), "custom field")
        self.assertEqual((r["ok"], r["result"]), (True, 0))
        self.assertEqual(self.full_state(), dict(self.calm, output=output_for(INPUT, 5)))
        self.b.set_text(self.hwnd("output field"), SENTINEL)
        r = self.send(WM_COMMAND, command("preset list", CBN_SELCHANGE), "preset list")
        self.assertEqual((r["ok"], r["result"]), (True, 0))
        self.assertEqual(self.full_state(), dict(self.calm, output=output_for(INPUT, 5)))

    def test_a_result_naming_no_job_returns_0_and_does_nothing(self):
        for name, wparam, control in NO_JOB_RESULTS:
            with self.subTest(name):
                lparam = self.hwnd(control) if control else 0
                answer = {}
                # From a second driver: a box, were one to come, would not hold
                # the bench's own.
                sender = threading.Thread(target=lambda: answer.update(
                    self.side.send(self.app.hwnd, WM_APP_DONE, wparam, lparam, timeout=30)))
                sender.start()
                try:
                    sender.join(40)
                    self.b.sync(self.app.hwnd)
                    # A result's box follows on a timer of its own.
                    late_boxes = self.wait_for_a_box(1.0)
                finally:
                    for d in self.dialogs():
                        close_box_by_click(self.b, d)
                    sender.join(40)
                self.assertEqual((answer.get("ok"), answer.get("result")), (True, 0))
                self.assertEqual(late_boxes, [], "a box for a result of no job")
                self.assertEqual(self.full_state(), self.calm)
                self.assert_no_dialog()

    def wait_for_a_box(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = self.dialogs()
            if found:
                return [(d["text"], d["message"]) for d in found]
            time.sleep(0.05)
        return []

    def test_other_messages_get_the_default_answer(self):
        for name, msg, control in [("WM_CTLCOLORBTN", bench.WM_CTLCOLORBTN, "+1 semitone"),
                                   ("WM_CTLCOLORDLG", WM_CTLCOLORDLG, "convert"),
                                   ("WM_CTLCOLORSCROLLBAR", WM_CTLCOLORSCROLLBAR, "browse")]:
            with self.subTest(name):
                got = self.b.ctlcolor(self.hwnd(control), msg)
                ref = self.b.reference_defproc(msg)
                # Brush handles differ between processes; what they paint does not.
                for key in ("brush", "text", "background", "bk_mode"):
                    self.assertEqual(got[key], ref[key], key)
                self.assertNotEqual(got["result"], 0)
        with self.subTest("WM_GETTEXTLENGTH"):
            r = self.send(WM_GETTEXTLENGTH, 0)
            ref = self.b.reference_defproc(WM_GETTEXTLENGTH, title=bench.MAIN_TITLE)
            self.assertEqual((r["ok"], r["result"]), (True, ref["result"]))
            self.assertEqual(r["result"], 13)
            self.assertEqual(self.b.text(self.app.hwnd), bench.MAIN_TITLE)
        ox, oy = self.b.info(self.app.hwnd)["client_origin"]
        for name, x, y, want in [("inside", ox + 400, oy + 280, HTCLIENT),
                                 ("caption", ox + 400, oy - 8, HTCAPTION)]:
            with self.subTest("WM_NCHITTEST " + name):
                r = self.b.send(self.app.hwnd, WM_NCHITTEST, 0, (y << 16) | x)
                self.assertEqual((r["ok"], r["result"]), (True, want))
        self.assertEqual(self.full_state(), self.calm)


if __name__ == "__main__":
    unittest.main()
