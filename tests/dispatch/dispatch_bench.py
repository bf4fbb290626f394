"""What the dispatch tests share: the controls by name, real clicks and keys on
them, a snapshot of the controls that a shift change writes, the expected
texts for a shift (the program's own rules, asked through product.py), and a
way back to shift 0 between cases."""

import ntpath
import os
import time

import bench
import layout
import planted
import product
from files import linux_path, win_path  # noqa: F401
from program import MSG_RANGE

WM_GETTEXTLENGTH = 0x000E
WM_NCHITTEST = 0x0084
WM_CTLCOLORDLG = 0x0136
WM_CTLCOLORSCROLLBAR = 0x0137
WM_APP_DONE = 0x8001
BM_CLICK = 0x00F5
CB_GETITEMHEIGHT = 0x0154
CB_GETDROPPEDSTATE = 0x0157
LB_GETTOPINDEX = 0x018E
EN_SETFOCUS = 0x0100
EN_KILLFOCUS = 0x0200
EN_CHANGE = 0x0300
EN_UPDATE = 0x0400
CBN_SELCHANGE = 1
CBN_SETFOCUS = 3
CBN_KILLFOCUS = 4
CBN_DROPDOWN = 7
CBN_CLOSEUP = 8
CBN_SELENDOK = 9
CBN_SELENDCANCEL = 10
HTCLIENT = 1
HTCAPTION = 2

RANGE_TEXT, RANGE_TITLE, _ = MSG_RANGE
# The name derived while no file is chosen.
NO_INPUT_NAME = product.output_name("", 0)
OPEN_TITLE = "Open"
FILENAME_BOX = 1148  # cmb13, "File name"
FILTER_LIST = 1136   # cmb1, "Files of type"

# Shift of each preset row; row 0 carries none.
PRESET_SHIFTS = layout.PRESET_SHIFTS

LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800
SYSTEM_FOLDER = r"c:\windows\system32"

# Each step button by its name in the layout: (that name, the step it makes).
STEP_BUTTONS = {name: (name, step) for name, step in
                (("-1 octave", -12), ("-1 semitone", -1), ("+1 semitone", 1), ("+1 octave", 12))}


def label(p):
    return product.label(p)


def row_for(p):
    return product.preset_row(p)


def output_for(input_path, p):
    """The name the program derives from input_path at shift p."""
    return product.output_name(input_path, p)


def loads(app, dll):
    """The program's loads of a DLL, recorded by the fault DLL, oldest first."""
    return [r for r in planted.records(app) if r["call"] in ("LoadLibraryW", "LoadLibraryExW")
            and ntpath.basename(r["path"]).lower() == dll]


def system_folder_only(load):
    """Whether a recorded load could take the DLL from the system folder and
    from nowhere else."""
    if load["flags"] == LOAD_LIBRARY_SEARCH_SYSTEM32:
        return True
    return load["flags"] == 0 and ntpath.dirname(load["path"]).lower() == SYSTEM_FOLDER


def shown(p, field=None, row=None):
    """What the three shift controls show after a refresh to p."""
    return {"display": label(p), "field": product.field_text(p) if field is None else field,
            "row": row_for(p) if row is None else row}


class DispatchTestCase(bench.BenchTestCase):
    """One program run per class; tests bring the shift back to 0 themselves."""

    launch_program = False  # launched below, after before_launch
    launch_at_start = True
    faults = None  # a dict: run with the fault DLL planted (see planted.py)

    @classmethod
    def before_launch(cls):
        """Room for setting up the prefix; returns extra environment."""
        return None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.b = cls.bench
        if cls.launch_at_start:
            cls.launch_app(env=cls.before_launch())

    @classmethod
    def launch_app(cls, exe=None, env=None, cwd=None):
        if cls.faults is None:
            cls.app = cls.b.launch(exe=exe, env=env, cwd=cwd)
        else:
            cls.app = planted.launch(cls.b, exe=exe, faults=cls.faults, env=env, cwd=cwd)
        cls.controls = {}
        for want, got in zip(layout.controls(), cls.b.children(cls.app.hwnd)):
            cls.controls[want["name"]] = got
        cls.xid = cls.b.x_window()
        return cls.app

    # ---- controls --------------------------------------------------------

    def hwnd(self, name):
        return self.controls[name]["hwnd"]

    def centre(self, name):
        x, y, w, h = self.controls[name]["rect"]
        return x + w // 2, y + h // 2

    _last_click = (None, 0.0)

    def real_click(self, name, repeat=1, at=None):
        x, y = at or self.centre(name)
        # Two single clicks on one spot within the double-click time would
        # make a double-click: move the second a little.
        last, when = DispatchTestCase._last_click
        if last == (x, y) and time.monotonic() - when < 1.0:
            x += 12
        self.b.x_click(self.xid, x, y, repeat=repeat)
        DispatchTestCase._last_click = ((x, y), time.monotonic())

    def state(self):
        return {
            "display": self.b.text(self.hwnd("pitch display")),
            "field": self.b.text(self.hwnd("custom field")),
            "row": self.b.combo(self.hwnd("preset list"))["cursel"],
            "output": self.b.text(self.hwnd("output field")),
            "input": self.b.text(self.hwnd("input field")),
        }

    def pitch(self):
        return int(self.b.text(self.hwnd("pitch display")))

    def dialogs(self):
        return self.b.dialogs(self.app.win_pid)

    # ---- waiting for real input ------------------------------------------

    def expect(self, want, timeout=5.0, msg=None):
        """Waits until the snapshot holds every entry of want, then checks it
        (so a mismatch shows the whole snapshot)."""
        got = {}

        def matches():
            got.update(self.state())
            return all(got[k] == v for k, v in want.items())
        try:
            bench.wait_until(matches, timeout, interval=0.05)
        except bench.BenchError:
            pass
        self.assertEqual({k: got[k] for k in want}, want, msg)
        return got

    def focused(self):
        return self.b.focus(self.app.hwnd)["focus"]

    def focus_marker(self):
        """A real click into whichever of the two path fields does not have
        the keyboard: the focus moving there is its visible effect, and
        nothing else changes (focus entering or leaving a field does
        nothing)."""
        target = "output field" if self.focused() == self.hwnd("input field") else "input field"
        self.real_click(target)
        try:
            bench.wait_until(lambda: self.focused() == self.hwnd(target), 10, 0.05)
        except bench.BenchError:
            self.fail("the marker click into the %s was not taken" % target)

    def steady(self, want, settle=None, msg=None, marker=None):
        """Checks that want still holds once every input sent before has been
        taken: a marker input whose effect is visible follows (marker, by
        default focus_marker), the program takes its input in order, so once
        the marker's effect shows, the earlier input has had all of its.
        settle is accepted for older callers and not used: no sleep proves
        that input has arrived."""
        (marker or self.focus_marker)()
        self.b.sync(self.app.hwnd)
        got = self.state()
        self.assertEqual({k: got[k] for k in want}, want, msg)
        return got

    def assert_no_dialog(self):
        self.assertEqual([(d["text"], d["message"]) for d in self.dialogs()], [])

    # ---- typing ----------------------------------------------------------

    def type_into(self, name, text, home=False):
        """Real click into an edit field, caret to its end (or start), keys."""
        self.real_click(name)
        self.b.x_key("Home" if home else "End")
        if text:
            self.b.x_type(text)

    def clear_field(self, name):
        """Empties the field in one change: select all, then BackSpace (a
        BackSpace per character would act on every shorter text)."""
        self.real_click(name)
        self.b.x_key("End", "shift+Home", "BackSpace")

    def press(self, name, *keys):
        """Real click into a field, caret to its end, then keys."""
        self.real_click(name)
        self.b.x_key("End", *keys)

    # ---- the file dialog -------------------------------------------------

    def open_dialog(self):
        """Real click on "Sfoglia"; the dialog, its controls by (class, id)
        (the toolbar shares identifier 1 with "Open") and its X window."""
        self.real_click("browse")
        box = bench.wait_until(
            lambda: [d for d in self.dialogs() if d["text"] == OPEN_TITLE], 15, 0.1,
            what="the open dialog")[0]
        kids = {(c["class"].lower(), c["id"]): c for c in self.b.children(box["hwnd"])}
        return box, kids, self.b.x_window(OPEN_TITLE)

    def click_in(self, xid, control):
        x, y, w, h = control["rect"]
        self.b.x_click(xid, x + min(w // 2, 40), y + h // 2)

    def choose_file(self, path, check=None):
        """Types the file's Windows path into the dialog and presses Open;
        check(box, kids) looks at the dialog first."""
        box, kids, xid = self.open_dialog()
        if check:
            check(box, kids)
        name_box = kids[("comboboxex32", FILENAME_BOX)]
        edit = self.b.children(self.b.children(name_box["hwnd"])[0]["hwnd"])[0]["hwnd"]
        # A dialog still filling its file list may drop the first keys: check
        # the name, and type it again when it did.
        for _ in range(3):
            self.click_in(xid, name_box)
            self.b.x_key("End", "shift+Home", "BackSpace")
            self.b.x_type(win_path(path))
            try:
                bench.wait_until(lambda: self.b.text(edit) == win_path(path), 3, 0.1)
                break
            except bench.BenchError:
                pass
        self.assertEqual(self.b.text(edit), win_path(path))
        self.click_in(xid, kids[("button", 1)])  # "Open"
        try:
            self.b.wait_gone(box["hwnd"], 15)
        except bench.BenchError:
            shot = os.path.join(os.environ.get("TMPDIR", "/tmp"), "qb-dialog-left-open.png")
            self.b.screenshot(shot)
            self.fail("the dialog stayed open (screen in %s): %r" % (shot, self.dialogs()))

    # ---- between cases ---------------------------------------------------

    def back_to_zero(self):
        """Steps the shift back to 0 with the buttons (BM_CLICK: fast), so
        the three controls show 0 again; clears any leftover box."""
        for d in self.dialogs():
            self.b.close_dialog(d)
        p = self.pitch()
        ids = {12: "+1 octave", 1: "+1 semitone", -12: "-1 octave", -1: "-1 semitone"}
        while p != 0:
            step = (-12 if p >= 12 else -1) if p > 0 else (12 if p <= -12 else 1)
            self.b.click(self.hwnd(ids[step]))
            p += step
        self.b.click(self.hwnd("+1 semitone"))
        self.b.click(self.hwnd("-1 semitone"))
        bench.wait_until(lambda: self.state()["display"] == "+0", 5, what="shift 0")


def close_box_by_click(b, box):
    """Closes a message box with a real click on its first button."""
    button = box["buttons"][0]
    x, y, w, h = b.info(button["hwnd"])["rect"]
    b.x_click(b.x_window(box["text"]), x + w // 2, y + h // 2)
    b.wait_gone(box["hwnd"], 10)

