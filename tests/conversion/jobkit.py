"""Shared pieces of the conversion tests: a private copy of the program with a
converter beside it, the controls a job uses, the converter command line the
program builds for a request (asked of the program through product.py); the
messages and paths come from the bench's shared modules."""

import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

import bench
import product
import program
from double import Double  # noqa: F401
from files import linux_path, listing, sha256, win_path  # noqa: F401
from program import (MSG_A, MSG_B, MSG_C, MSG_CANNOT_CREATE, MSG_E, MSG_EXISTS,  # noqa: F401
                     MSG_F, MSG_G, MSG_MISSING_DLLS, MSG_UNWRITABLE, msg_code, msg_crash,
                     with_lines)

WS_VISIBLE = 0x10000000

ID_OUTPUT = program.control_id("output field")
ID_OCTAVE_UP = program.control_id("+1 octave")
ID_SEMITONE_UP = program.control_id("+1 semitone")
ID_CUSTOM = program.control_id("custom field")
ID_CONVERT = program.control_id("convert")
ID_PROGRESS = program.control_id("progress")
ID_PITCH_DISPLAY = program.control_id("pitch display")


def ratio_text(pitch):
    """The pitch ratio as the program writes it into the converter's line."""
    return product.ratio(pitch)


# The line the program gives the converter for a picture that needs
# nothing of its own, as every test expects it (the C++ tests build the same
# file in).
with open(os.path.join(HERE, "..", "common", "converter_line.txt"), encoding="utf-8") as _f:
    LINE_TEMPLATE = _f.read().strip()
# The line for an MP3 output: the sound alone.
with open(os.path.join(HERE, "..", "common", "converter_line_sound.txt"), encoding="utf-8") as _f:
    SOUND_LINE_TEMPLATE = _f.read().strip()


def converter_arguments(input_path, ratio, output_path, template=LINE_TEMPLATE):
    """The line's arguments after the program's name, as the converter
    receives them (the template has no quote inside an argument)."""
    args = [a.replace('"', "") for a in re.findall(r'(?:[^ "]|"[^"]*")+', template)][1:]
    fields = {"{input}": input_path, "{ratio}": ratio, "{output}": output_path}
    out = []
    for a in args:
        for key, value in fields.items():
            if key in a:
                a = a.replace(key, value, 1)
                break
        out.append(a)
    return out


def command_line(input_path, pitch, output_path):
    """The line the program gives the converter for full paths (the job
    resolves what the fields hold), for an input that needs nothing of its
    own; an MP3 output gets the line of the sound alone."""
    return product.command_line(input_path, output_path, pitch)


def build_dir():
    return os.environ["QB_BUILD_DIR"]


def double_exe():
    return os.path.join(build_dir(), "double", "ffmpeg.exe")


def bridge_dir():
    """The bridge's folder; the build makes it wherever Wine runs, so a test
    that needs it and finds it missing fails, never skips."""
    folder = os.path.join(build_dir(), "bridge")
    for name in ("ffmpeg.exe", "ffmpeg.exe.so"):
        if not os.path.isfile(os.path.join(folder, name)):
            raise bench.BenchError("the bridge is not built: no %s in %s" % (name, folder))
    if not shutil.which("ffmpeg"):
        raise bench.BenchError("the bridge needs the machine's ffmpeg (package ffmpeg)")
    return folder


def shipped_converter():
    """The ffmpeg.exe that ships (converter/build.sh); a test that needs it
    and finds it missing fails, never skips."""
    exe = os.environ.get("QB_CONVERTER_EXE", "")
    if not os.path.isfile(exe):
        raise bench.BenchError("no shipped converter at %r: run bash converter/build.sh" % exe)
    return exe


def app_folder(parent, name, converter="double"):
    """A folder holding a copy of the program and, unless converter is None,
    ffmpeg.exe beside it (the double, the bridge's stub or the shipped one)."""
    folder = os.path.join(parent, name)
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.environ["QB_PROGRAM"], os.path.join(folder, "QuirnBrivane.exe"))
    if converter == "double":
        shutil.copy(double_exe(), os.path.join(folder, "ffmpeg.exe"))
    elif converter == "bridge":
        shutil.copy(os.path.join(bridge_dir(), "ffmpeg.exe"), os.path.join(folder, "ffmpeg.exe"))
    elif converter == "shipped":
        shutil.copy(shipped_converter(), os.path.join(folder, "ffmpeg.exe"))
    return folder


def start_refusal(b, application):
    """What the platform says when it cannot start the Windows path
    application: (error, reason) from the launcher's own CreateProcessW
    under the bench, the reason being the system's text for the error."""
    out = os.path.join(b.tmp, "refusal.out")
    with open(out, "w") as f:
        subprocess.run(["wine", os.environ["QB_LAUNCH"], application, "ffmpeg.exe -version"],
                       env=b.wine_env(), stdin=subprocess.DEVNULL, stdout=f,
                       stderr=subprocess.DEVNULL, timeout=120)
    with open(out, encoding="utf-8") as f:
        text = f.read()
    error = re.search(r"^start-failed=(\d+)$", text, re.M)
    reason = re.search(r"^reason=(.*)$", text, re.M)
    if not (error and reason):
        raise bench.BenchError("the launcher started %s: %r" % (application, text))
    return int(error.group(1)), reason.group(1)


def msg_not_started(error, reason):
    """Message G with Windows' reason below it, its number beside it."""
    # The program names itself where the text leaves a "%1".
    return with_lines(MSG_G, ["%s (%d)" % (reason.replace("%1", "ffmpeg.exe"), error)])


def new_bench():
    """A bench on the conversion tests' prefix, for a test that runs one of
    its own beside JobTestCase's."""
    return bench.Bench(prefix=JobTestCase.bench_prefix())


class Window:
    """The controls of one running program that a conversion touches."""

    def __init__(self, b, app):
        self.b, self.app = b, app
        kids = b.children(app.hwnd)
        self.input = next(c["hwnd"] for c in kids if c["class"].upper() == "EDIT" and c["id"] == 0)
        by_id = {c["id"]: c["hwnd"] for c in kids if c["id"]}
        self.output = by_id[ID_OUTPUT]
        self.custom = by_id[ID_CUSTOM]
        self.convert = by_id[ID_CONVERT]
        self.progress = by_id[ID_PROGRESS]
        self.display = by_id[ID_PITCH_DISPLAY]
        self.semitone_up = by_id[ID_SEMITONE_UP]
        self.octave_up = by_id[ID_OCTAVE_UP]

    def request(self, input_path, pitch, output_path=None):
        """Fills the fields; the output field last, since every shift change
        derives it again. None keeps the derived name."""
        self.b.set_text(self.input, input_path)
        # A typed value reaches `pitch` through the field's change notification.
        self.b.set_text(self.custom, "%d" % pitch)
        self.b.sync(self.app.hwnd)
        want = product.label(pitch)
        if self.b.text(self.display) != want:
            raise bench.BenchError("pitch display shows %r, not %r"
                                   % (self.b.text(self.display), want))
        if output_path is not None:
            self.b.set_text(self.output, output_path)
        self.b.sync(self.app.hwnd)

    def press(self):
        self.b.click(self.convert)

    def label_visible(self):
        return bool(self.b.info(self.progress)["style"] & WS_VISIBLE)

    def button_enabled(self):
        return self.b.info(self.convert)["enabled"]

    def idle(self):
        return self.button_enabled() and not self.label_visible()

    def busy(self):
        return not self.button_enabled()

    def boxes(self):
        return self.b.dialogs(self.app.win_pid)

    def wait_boxes(self, count=1, timeout=30.0):
        return self.b.wait_dialog(self.app.win_pid, timeout=timeout, count=count)

    def close_boxes(self):
        for d in self.boxes():
            self.b.close_dialog(d)
        if self.app.running:
            self.b.sync(self.app.hwnd)


class WithDouble:
    """A test class's own copy of the program, in work/app with the double
    beside it: cls.folder, cls.W (its Windows path) and cls.double, with no
    record yet. Put it before the bench's test case among the bases."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = app_folder(cls.work, "app")
        cls.double = Double(cls.folder)
        cls.double.clear()
        cls.W = win_path(cls.folder)


class JobTestCase(bench.BenchTestCase):
    """One bench for the class; tests start their own programs."""

    launch_program = False

    @classmethod
    def bench_prefix(cls):
        # QB_CONVERSION_PREFIX keeps a developer's runs off the shared prefix.
        return os.environ.get("QB_CONVERSION_PREFIX") or None

    def assertBox(self, box, expected, owner):
        text, title, icon = expected
        self.assertEqual(box["message"], text)
        self.assertEqual(box["text"], title)
        self.assertEqual(self.bench.icon(box["icon_hwnd"]), icon)
        self.assertEqual(box["owner"], owner)
        self.assertEqual([b["id"] for b in box["buttons"]], [bench.IDOK])

    def assertResultBox(self, box, expected):
        self.assertBox(box, expected, 0)
        if self.platform_marks_topmost():
            self.assertTrue(box["exstyle"] & bench.WS_EX_TOPMOST, "result message not topmost")

    _topmost_marked = None

    @classmethod
    def platform_marks_topmost(cls):
        """Whether an MB_TOPMOST box shows WS_EX_TOPMOST here: Wine 8 drops the
        flag from message boxes, so there the program's boxes cannot show it."""
        if JobTestCase._topmost_marked is None:
            probe = cls.bench.launch(exe=os.environ["QB_TOPMOST_PROBE"], window_class=None)
            box = bench.wait_until(lambda: cls.bench.find("#32770", "qb topmost probe"),
                                   what="the topmost probe's box")
            JobTestCase._topmost_marked = bool(box["exstyle"] & bench.WS_EX_TOPMOST)
            cls.bench.close_dialog(box)
            probe.wait()
            if not JobTestCase._topmost_marked:
                print("note: this platform shows no WS_EX_TOPMOST on MB_TOPMOST boxes, so "
                      "the screen cannot tell; not covered here (conversion_failures checks "
                      "the flag at the MessageBoxW call inside the program)", file=sys.stderr)
        return JobTestCase._topmost_marked


def wait_file(path, timeout=30.0):
    bench.wait_until(lambda: os.path.exists(path), timeout, what=path)
