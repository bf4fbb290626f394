"""The real program with the converter that ships beside it, in a folder of
its own, driven through its window for one conversion after another: the
case every test of real media builds on."""

import os
import shutil
import tempfile
import unittest

import jobkit
import media
import program
from dispatch_bench import (FILENAME_BOX, FILTER_LIST, DispatchTestCase, bench,  # noqa: F401
                            linux_path, output_for, win_path)

DONE, FAILED = program.MSG_E[:2], program.MSG_F[:2]


class ShippedProgramCase(DispatchTestCase):
    """One run of the program, ffmpeg.exe beside it, for the whole class."""

    launch_at_start = False

    @classmethod
    def setUpClass(cls):
        if not media.available():
            raise unittest.SkipTest("needs the machine's ffmpeg and ffprobe (package ffmpeg)")
        super().setUpClass()
        cls.work = tempfile.mkdtemp(prefix="qb media ")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        folder = os.path.join(cls.work, "programma")
        os.makedirs(folder)
        exe = os.path.join(folder, "QuirnBrivane.exe")
        shutil.copy(cls.b.program, exe)
        shutil.copy(jobkit.shipped_converter(), os.path.join(folder, "ffmpeg.exe"))
        cls.launch_app(exe=exe, cwd=folder)
        cls.addClassCleanup(cls.close_program)

    @classmethod
    def close_program(cls):
        """After all its jobs the program still ends as it should."""
        code = cls.b.end(cls.app, 30)
        if code != 0:
            raise AssertionError("the program ended with exit value %s" % code)

    # ---- one conversion ---------------------------------------------------

    def make(self, folder_name, file_name, clip):
        folder = os.path.join(self.work, folder_name)
        os.makedirs(folder)
        return media.make_clip(os.path.join(folder, file_name), **clip)

    def set_shift_by_buttons(self, shift):
        p = self.pitch()
        name = "+1 semitone" if shift > p else "-1 semitone"
        for _ in range(abs(shift - p)):
            self.real_click(name)

    def choose_all_files(self, path):
        """The real dialog, its filter switched to "Tutti i file" with the
        mouse and keys, then the file typed in."""
        def all_files(box, kids):
            xid = self.b.x_window(box["text"])
            self.click_in(xid, kids[("combobox", FILTER_LIST)])
            self.b.x_key("Down", "Return")
            bench.wait_until(lambda: self.b.text(kids[("combobox", FILTER_LIST)]["hwnd"])
                             == program.FILTERS[1][0], 5, 0.1, what="the filter for all files")
        self.choose_file(path, all_files)

    def convert(self, path, shift, how, output_text=None, input_text=None):
        """Puts the request into the window as said, presses "Converti" and
        takes the result message; gives (title, text) and the output path.
        output_text: typed into the output field instead of the derived name
        (the path given back is then None); input_text: put into the input
        field instead of path."""
        for d in self.dialogs():
            self.b.close_dialog(d)
        if how in ("dialog", "all files"):
            (self.choose_all_files if how == "all files" else self.choose_file)(path)
            self.set_shift_by_buttons(shift)
        else:
            self.b.set_text(self.hwnd("input field"), input_text or win_path(path))
            # A typed value reaches the shift through the field's change
            # notification, which also derives the output name.
            self.b.set_text(self.hwnd("custom field"), "%d" % shift)
        shown = input_text or win_path(path)
        output = output_for(shown, shift)
        self.expect({"input": shown, "display": "%+d" % shift, "output": output})
        if output_text is not None:
            self.b.set_text(self.hwnd("output field"), output_text)
            self.expect({"output": output_text})
        self.b.click(self.hwnd("convert"))
        box = self.b.wait_dialog(self.app.win_pid, timeout=180)[0]
        seen = (box["message"], box["text"])
        self.b.close_dialog(box)
        self.assertTrue(self.b.info(self.hwnd("convert"))["enabled"])
        return seen, None if output_text is not None else linux_path(output)
