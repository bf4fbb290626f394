"""Where the program finds ffmpeg.exe: its own folder, then the system
folders, then absolute PATH entries; never the current directory. Found
nowhere, the job ends with the cannot-start message and, below it, what
Windows says of a missing file; the window stays usable and no file
appears."""

import os
import shutil
import unittest

import bench
import jobkit
from jobkit import MSG_E, win_path

ERROR_FILE_NOT_FOUND = 2


class SearchTest(jobkit.JobTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.windows_dir = os.path.join(cls.bench.prefix, "drive_c", "windows")
        cls.remove_system_copy()

    @classmethod
    def remove_system_copy(cls):
        for name in ("ffmpeg.exe", "ffmpeg-double.log", "ffmpeg-double.ini"):
            path = os.path.join(cls.windows_dir, name)
            if os.path.exists(path):
                os.remove(path)

    def converter(self, name):
        """A folder holding a double with its own log."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(jobkit.double_exe(), os.path.join(folder, "ffmpeg.exe"))
        d = jobkit.Double(folder)
        d.clear()
        return d

    _missing = None

    def missing(self):
        """Message G with what the platform says when the file to start is
        not there."""
        if SearchTest._missing is None:
            absent = os.path.join(self.work, "absent.exe")
            error, reason = jobkit.start_refusal(self.bench, win_path(absent))
            self.assertEqual(error, ERROR_FILE_NOT_FOUND)
            self.assertNotEqual(reason, "")
            SearchTest._missing = jobkit.msg_not_started(error, reason)
        return SearchTest._missing

    def convert_once(self, app_dir, cwd, env=None, check=None):
        """Starts the program, runs one job, ends the program; returns the
        result message. check(app, w, box) looks at the open result box."""
        b = self.bench
        app = b.launch(exe=os.path.join(app_dir, "QuirnBrivane.exe"), cwd=cwd, env=env)
        try:
            w = jobkit.Window(b, app)
            w.request(win_path(self.clip), 4, win_path(os.path.join(self.media, "out.mp4")))
            w.press()
            boxes = w.wait_boxes()
            self.assertEqual(len(boxes), 1)
            message = (boxes[0]["message"], boxes[0]["text"])
            self.assertEqual(boxes[0]["owner"], 0)
            if check:
                check(app, w, boxes[0])
            return message
        finally:
            self.assertEqual(b.end(app), 0)

    def setUp(self):
        # The input, in a folder of its own where no file may appear.
        self.media = os.path.join(self.work, "media")
        os.makedirs(self.media, exist_ok=True)
        self.clip = os.path.join(self.media, "in.mp4")
        with open(self.clip, "wb") as f:
            f.write(b"not really a video")
        self.clip_hash = jobkit.sha256(self.clip)

    def test_missing_converter_is_reported(self):
        # No ffmpeg.exe beside the program, in the system folders or on the
        # search path; one in the current directory. A plain CreateProcessW
        # with no application name searches the current directory right after
        # the program's folder, so there it would run the copy in cwd/ (its
        # log would get a record) and answer with the success message: this
        # case fails on that behaviour. The launcher below starts the same
        # name that way from the same folder to show that the platform's
        # search does find that copy.
        for folder in ("", "system32", "syswow64"):
            self.assertFalse(os.path.exists(os.path.join(self.windows_dir, folder, "ffmpeg.exe")))
        app_dir = jobkit.app_folder(self.work, "bare", converter=None)
        cwd = self.converter("cwd")
        files = jobkit.listing(self.media)

        def check(app, w, box):
            self.assertResultBox(box, self.missing())
            self.assertTrue(w.idle())
            r = self.bench.send(app.hwnd, bench.WM_NULL, timeout=5.0)
            self.assertTrue(r["ok"], "the window does not answer under the message")
            self.assertTrue(self.bench.info(app.hwnd)["enabled"], "the message blocks the window")

        got = self.convert_once(app_dir, cwd.folder, env={"WINEPATH": ""}, check=check)
        self.assertEqual(got, self.missing()[:2])
        self.assertEqual(cwd.records(), [], "ffmpeg.exe of the current directory was run")
        self.assertEqual(jobkit.listing(self.media), files, "files changed")
        self.assertEqual(jobkit.sha256(self.clip), self.clip_hash, "input file changed")

        launcher = os.path.join(app_dir, "qb_launch.exe")
        shutil.copy(os.environ["QB_LAUNCH"], launcher)
        run = self.bench.launch(exe=launcher, args=["-", "ffmpeg.exe -version"], cwd=cwd.folder,
                                window_class=None)
        run.wait(60)
        self.assertEqual(len(cwd.records()), 1, "the platform's own search skips cwd here")

    def test_search_order(self):
        beside, system, path, cwd = "beside", "system", "path", "cwd"
        cases = [
            # name, where copies are, WINEPATH entries, copy that must run (None: message G)
            ("PATH entry", [path, cwd], [path], path),
            ("own folder before PATH", [beside, path, cwd], [path], beside),
            ("system folder before PATH", [system, path, cwd], [path], system),
            ("relative PATH entry ignored", [cwd, "cwd/rel"], ["rel", "."], None),
        ]
        for name, copies, entries, runs in cases:
            with self.subTest(name):
                self.remove_system_copy()
                shutil.rmtree(self.work, ignore_errors=True)
                os.makedirs(self.work)
                self.setUp()
                app_dir = jobkit.app_folder(self.work, "app",
                                            converter="double" if beside in copies else None)
                doubles = {beside: jobkit.Double(app_dir)}
                doubles[beside].clear()
                for where in copies:
                    if where == system:
                        shutil.copy(jobkit.double_exe(), os.path.join(self.windows_dir, "ffmpeg.exe"))
                        doubles[system] = jobkit.Double(self.windows_dir)
                    elif where != beside:
                        doubles[where] = self.converter(where)
                if cwd not in doubles:
                    doubles[cwd] = self.converter(cwd)
                winepath = ";".join(win_path(doubles[e].folder) if e == path else e
                                    for e in entries)
                try:
                    got = self.convert_once(app_dir, doubles[cwd].folder, env={"WINEPATH": winepath})
                    ran = {where: len(d.records()) for where, d in doubles.items()}
                finally:
                    self.remove_system_copy()
                self.assertEqual(got, (MSG_E if runs else self.missing())[:2])
                self.assertEqual(ran, {where: int(where == runs) for where in doubles})


if __name__ == "__main__":
    unittest.main()
