"""The output is claimed when "Converti" is pressed: resolved against the
current folder of that moment, created new and held until the converter
ends. Only that claimed file is ever removed after a failure: a file another
program put at the path meanwhile is kept byte for byte; a second window that
derives the same name is refused at its press; the file dialog moving the
current folder does not move the job; a full path past MAX_PATH works.
Exit code 0 is a success only when the claimed file is still at its path and
holds something: deleted, replaced by a folder or another file, or left
empty, it is message F with the reason below it."""

import os
import unittest

import bench
import dispatch_bench
import jobkit
import layout
import planted
import test_failures
from jobkit import MSG_E, MSG_EXISTS, MSG_F, win_path, with_lines
from program import OUTPUT_EMPTY, OUTPUT_GONE, OUTPUT_REPLACED

DOUBLE_OUTPUT = test_failures.DOUBLE_OUTPUT
THEIRS = b"another program's finished video\n"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ClaimTest(jobkit.WithDouble, test_failures.FailureCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.input = os.path.join(cls.work, "in put.mp4")
        with open(cls.input, "wb") as f:
            f.write(b"not really a video")

    def setUp(self):
        self.double.clear()
        self.out_dir = os.path.join(self.work, "out " + self.id().rsplit(".", 1)[-1])
        os.makedirs(self.out_dir)

    def gate(self, name):
        path = os.path.join(self.work, "gate " + name)
        self.addCleanup(lambda: open(path, "w").close())  # never leave a double waiting
        return path

    def test_file_put_there_meanwhile_is_kept(self):
        cases = [
            # exit code of the converter, message: not the claimed file, so
            # no success either
            (1, MSG_F),
            (0, with_lines(MSG_F, [OUTPUT_REPLACED])),
        ]
        app, w = self.start(self.folder)
        for code, message in cases:
            with self.subTest(exit=code):
                out = os.path.join(self.out_dir, "video %d.mp4" % code)
                gate = self.gate("put %d" % code)
                self.double.clear()
                self.double.set(exit=code, wait_file=win_path(gate))
                w.request(win_path(self.input), 3, win_path(out))
                w.press()
                self.assertTrue(self.double.wait_records(1), "converter not started")
                self.assertEqual(read(out), b"", "no empty claimed file at the press")
                # Another program saves its own file there, the usual way: a
                # new file renamed over the name.
                tmp = out + ".part"
                with open(tmp, "wb") as f:
                    f.write(THEIRS)
                os.replace(tmp, out)
                open(gate, "w").close()
                self.result(w, app, message,
                            while_open=lambda: self.assertEqual(read(out), THEIRS))
                self.assertEqual(read(out), THEIRS)

    def test_success_needs_the_claimed_file(self):
        def replace_by_folder(out):
            os.remove(out)
            os.mkdir(out)

        cases = [
            # name, double's settings, what happens to the path while it
            # runs, message, what is left at the path
            ("written", {}, None, MSG_E, DOUBLE_OUTPUT),
            ("deleted", {}, os.remove, with_lines(MSG_F, [OUTPUT_GONE]), None),
            ("a folder in its place", {}, replace_by_folder, with_lines(MSG_F, [OUTPUT_REPLACED]),
             "folder"),
            ("nothing written", dict(no_output=1), None, with_lines(MSG_F, [OUTPUT_EMPTY]), None),
            ("nothing written, the lines shown", dict(no_output=1, say="riga finale\\n"), None,
             with_lines(MSG_F, [OUTPUT_EMPTY, "", "riga finale"]), None),
        ]
        app, w = self.start(self.folder)
        for n, (name, settings, meanwhile, message, left) in enumerate(cases):
            with self.subTest(name):
                out = os.path.join(self.out_dir, "video %d.mp4" % n)
                gate = self.gate("success %d" % n)
                self.double.clear()
                self.double.set(exit=0, wait_file=win_path(gate), **settings)
                w.request(win_path(self.input), 3, win_path(out))
                w.press()
                self.assertTrue(self.double.wait_records(1), "converter not started")
                self.assertTrue(os.path.isfile(out), "no claimed output")
                if meanwhile:
                    meanwhile(out)
                open(gate, "w").close()
                self.result(w, app, message)
                if left is None:
                    self.assertFalse(os.path.lexists(out), "something left at the path")
                elif left == "folder":
                    self.assertTrue(os.path.isdir(out), "the folder went")
                    os.rmdir(out)
                else:
                    self.assertEqual(read(out), left)
                    os.remove(out)
                self.assertTrue(w.idle())

    def test_two_windows_one_name(self):
        gate = self.gate("two")
        self.double.set(exit=0, wait_file=win_path(gate), touch_output_late=1)
        out = win_path(os.path.join(self.out_dir, "clip_pitch_+3.mp4"))
        first, w1 = self.start(self.folder)
        second, w2 = self.start_another(self.folder, first)
        w1.request(win_path(self.input), 3, out)
        w1.press()
        self.assertTrue(self.double.wait_records(1), "first converter not started")
        # The second window derives the same name from another input.
        w2.request(win_path(os.path.join(self.work, "in put.mkv")), 3, out)
        w2.press()
        boxes = w2.wait_boxes()
        self.assertEqual(len(boxes), 1, [d["message"] for d in boxes])
        self.assertBox(boxes[0], MSG_EXISTS, second.hwnd)
        w2.close_boxes()
        self.assertEqual(len(self.double.records()), 1, "the second converter was started")
        open(gate, "w").close()
        self.result(w1, first, MSG_E)
        self.assertEqual(read(jobkit.linux_path(out)), DOUBLE_OUTPUT)

    def start_another(self, folder, first):
        """A second program beside the first; its window is the other one."""
        app = planted.launch(self.bench, exe=os.path.join(folder, "QuirnBrivane.exe"),
                             window_class=None)
        self.addCleanup(self.end, app)
        found = bench.wait_until(
            lambda: [t for t in self.bench.toplevels(bench.MAIN_CLASS) if t["hwnd"] != first.hwnd],
            what="the second program's window")[0]
        app.window, app.hwnd, app.win_pid = found, found["hwnd"], found["pid"]
        bench.wait_until(lambda: planted.planted(app) is not None, what="the fault DLL")
        return app, jobkit.Window(self.bench, app)

    def test_long_full_path(self):
        # A current folder and a relative name that the field can hold give
        # a full path past MAX_PATH.
        deep = os.path.join(self.out_dir, "c" * 80, "d" * 60)
        self.assertLess(len(win_path(deep)), 240)
        os.makedirs(deep)
        name = "n" * 80 + ".mp4"
        self.assertGreater(len(win_path(os.path.join(deep, name))), 260)
        cases = [
            # double settings, message, output kept
            (dict(exit=0, touch_output=1), MSG_E, True),
            (dict(exit=1, touch_output=1), MSG_F, False),
        ]
        app, w = self.start(self.folder, cwd=deep)
        target = os.path.join(deep, name)
        for settings, message, kept in cases:
            with self.subTest(**settings):
                self.double.clear()
                self.double.set(**settings)
                w.request(win_path(self.input), 5, name)
                w.press()
                self.result(w, app, message,
                            while_open=lambda: self.assertEqual(os.path.exists(target), kept))
                self.assertEqual(os.listdir(deep), [name] if kept else [])
                if kept:
                    self.assertEqual(read(target), DOUBLE_OUTPUT)
                    os.remove(target)


class MovedCurrentFolderTest(test_failures.FailureCase, dispatch_bench.DispatchTestCase):
    """The file dialog moves the current folder while the job's start is
    held in the converter search; the job still lands where it was checked."""

    launch_at_start = False

    def test_relative_name_stays_in_the_folder_of_the_check(self):
        folder = jobkit.app_folder(self.work, "app")
        double = jobkit.Double(folder)
        checked = os.path.join(self.work, "checked here")
        chosen = os.path.join(self.work, "chosen there")
        for d in (checked, chosen):
            os.makedirs(d)
        video = os.path.join(chosen, "other.mp4")
        with open(video, "wb") as f:
            f.write(b"x")
        cases = [
            # double's exit code, message, output kept
            (0, MSG_E, True),
            (1, MSG_F, False),
        ]
        for code, message, kept in cases:
            with self.subTest(exit=code):
                gate = os.path.join(self.work, "search gate %d" % code)
                self.addCleanup(lambda g=gate: open(g, "w").close())
                double.clear()
                double.set(exit=code, touch_output_late=1)
                app, w = self.start(folder, cwd=checked, faults={"search_gate": win_path(gate)})
                self.app, self.xid = app, self.b.x_window()
                self.controls = {want["name"]: got for want, got in
                                 zip(layout.controls(), self.b.children(app.hwnd))}
                w.request(win_path(self.input_in(checked)), 2, "rel out.mp4")
                w.press()
                self.assertTrue(w.busy())
                self.choose_file(video)  # the dialog moves the current folder
                open(gate, "w").close()
                target = os.path.join(checked, "rel out.mp4")
                self.result(w, app, message,
                            while_open=lambda: self.assertEqual(os.path.exists(target), kept))
                rec = double.records()[-1]
                self.assertEqual(rec["cwd"].rstrip("\\").lower(), win_path(checked).lower())
                self.assertEqual(os.listdir(checked), ["rel out.mp4"] if kept else [])
                self.assertEqual(os.listdir(chosen), ["other.mp4"])
                if kept:
                    os.remove(target)
                self.end(app)

    @staticmethod
    def input_in(folder):
        return os.path.join(folder, "..", "in.mp4")


if __name__ == "__main__":
    unittest.main()
