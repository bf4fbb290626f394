"""One conversion job with the converter double: the command line it gets,
the request taken at the press, the start without a console (input from the
null device, output to a pipe the program reads), the busy state with its
blinking label, and the result messages with the converter's last lines."""

import contextlib
import os
import sys
import unittest

import jobkit
import product
from jobkit import (MSG_E, MSG_F, MSG_G, MSG_MISSING_DLLS, linux_path, win_path,
                    with_lines)

FILE_TYPE_CHAR, FILE_TYPE_PIPE = 2, 3


def code_box(number):
    """The result box for an exit code with no message of its own, the code
    written as the user reads it."""
    return (product.text("kFailureCodeStart") + number + product.text("kFailureCodeEnd"),
            product.text("kErrorTitle"), "hand")


def crash_box(status):
    return (product.text("kCrashedStart") + status + product.text("kCrashedEnd"),
            product.text("kErrorTitle"), "hand")


# The most of the converter's output the program keeps, from its end.
KEPT_BYTES = 16 * 1024


def escaped(text):
    """Text as the double's `say` writes it back."""
    return text.replace("\r", "\\r").replace("\n", "\\n").replace("\0", "\\0")


def progress_then_failure():
    """FFmpeg's progress for a while, then why it stopped; the program's last
    KEPT_BYTES of it begin inside a progress line, at its "bitrate="."""
    partial = "bitrate=1704.5kbits/s speed=2.0x\r"
    failed = "Conversion failed!\n"
    room = KEPT_BYTES - len(partial) - len(failed)
    lines = ["frame=%5d fps= 50 q=27.0 size=%7dkB time=00:%02d:%02d.%02d "
             "bitrate=1704.5kbits/s speed=2.0x\r" % (n, 40 * n, n // 1500, n // 25 % 60, n % 25 * 4)
             for n in range(900, 2000)]
    filler = ""
    for line in lines:
        if len(filler) + len(line) > room:
            break
        filler += line
    # The rest as the blanks FFmpeg pads its figures with.
    filler = filler[:-1] + " " * (room - len(filler)) + "\r"
    assert len(partial + filler + failed) == KEPT_BYTES
    return "frame=  899 fps= 50 q=27.0 size=   35960kB time=00:00:35.96 " + partial + filler + failed


class JobTest(jobkit.WithDouble, jobkit.JobTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.app = cls.bench.launch(exe=os.path.join(cls.folder, "QuirnBrivane.exe"))
        cls.w = jobkit.Window(cls.bench, cls.app)

    def setUp(self):
        self.w.close_boxes()
        self.double.clear()
        self.assertTrue(self.w.idle())

    @contextlib.contextmanager
    def closing_boxes(self):
        try:
            yield
        finally:
            self.w.close_boxes()

    def run_job(self, input_path, pitch, output_path, expected=MSG_E):
        """One job to its end; returns the converter's record."""
        before = len(self.double.records())
        self.w.request(input_path, pitch, output_path)
        self.w.press()
        boxes = self.w.wait_boxes()
        # The window is idle again before the box comes up.
        self.assertTrue(self.w.button_enabled(), "convert button disabled under the result")
        self.assertFalse(self.w.label_visible(), "progress label shown under the result")
        self.assertEqual(len(boxes), 1, [d["message"] for d in boxes])
        self.assertResultBox(boxes[0], expected)
        self.assertTrue(self.bench.info(self.app.hwnd)["enabled"], "result box blocks the window")
        recs = self.double.records()
        self.assertEqual(len(recs), before + 1)
        # A finished job keeps its output; the next one may want the name.
        kept = linux_path(output_path)
        if expected == MSG_E and os.path.isfile(kept):
            os.remove(kept)
        return recs[-1]

    def test_picture_follows_the_probe(self):
        """What the probe says of the picture reaches the line: an HDR
        video's picture is mapped and labelled BT.709, a fast one gets a
        smaller box, anything else (a failed probe too) the plain line."""
        hdr = "hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/%s, progressive), 1920x1080, " \
              "25 fps, 25 tbr, 1k tbn"
        cases = [
            # name, double's settings, in the picture filter, labelled BT.709
            ("HLG", dict(duration="00:00:10.00", video=hdr % "arib-std-b67"),
             "zscale=tin=arib-std-b67:", True),
            ("PQ", dict(duration="00:00:10.00", video=hdr % "smpte2084"), "zscale=tin=smpte2084:",
             True),
            ("4K at 120", dict(duration="00:00:10.00", video="h264 (High), yuv420p(tv, bt709, "
                               "progressive), 3840x2160, 120 fps, 120 tbr, 12800 tbn"),
             "if(gt(ih,iw),1566,2784)", False),
            ("SDR", dict(duration="00:00:10.00"), None, False),
            ("probe failed", dict(probe_exit=1), None, False),
        ]
        inp, out = self.W + "\\clip.mp4", self.W + "\\immagine.mp4"
        for name, settings, piece, labelled in cases:
            with self.subTest(name), self.closing_boxes():
                self.double.set(exit=0, **settings)
                rec = self.run_job(inp, 3, out)
                argv = rec["argv"]
                if piece is None:
                    self.assertEqual(rec["command_line"], jobkit.command_line(inp, 3, out))
                    continue
                self.assertIn(piece, argv[argv.index("-vf") + 1])
                self.assertEqual(" ".join(argv[argv.index("-fps_mode") - 6:argv.index("-fps_mode")])
                                 == "-color_primaries bt709 -color_trc bt709 -colorspace bt709",
                                 labelled, argv)
                # Nothing else of the line changes.
                plain_argv = jobkit.converter_arguments(inp, "1.18921", out)
                self.assertEqual([a for a in argv[1:]
                                  if not (a.startswith(("bwdif", "-color")) or a == "bt709")],
                                 [a for a in plain_argv if not a.startswith("bwdif")])

    def test_command_line(self):
        self.double.set(exit=0)
        # The output must be a file the program can create; the input is
        # passed on as it is.
        accents = os.path.join(self.folder, "out dir \u00e8")
        deep = os.path.join(self.folder, "o" * 200)
        for folder in (accents, deep):
            os.makedirs(folder, exist_ok=True)
        # Cut to 259 characters it still ends in ".mp4": a cut that takes the
        # extension away is refused at the press (conversion_checks).
        head = win_path(deep) + "\\"
        long_out = head + "p" * (259 - len(head) - 4) + ".mp4" + "p" * 100 + ".mp4"
        long_in = "C:\\" + "i" * 300 + ".mp4"
        cases = [
            # name, input, shift, output (None: the derived name), the pitch
            # ratio as the converter reads it
            ("derived output", self.W + "\\clip.mp4", 3, None, "1.18921"),
            ("blanks and accents", "C:\\Vid\u00e9o dir\\\u00e8 \u00fc.mp4", -7,
             win_path(accents) + "\\x \u00fc.mp4", "0.66742"),
            ("quote inside, trailing backslash", 'C:\\a\\"b\\c\\', 12, self.W + "\\q.mp4", "2"),
            ("fields cut to 259", long_in, 99, long_out, "304.437"),
        ]
        for name, inp, pitch, outp, ratio in cases:
            with self.subTest(name), self.closing_boxes():
                self.w.request(inp, pitch, outp)
                if outp is None:
                    outp = self.bench.text(self.w.output)
                    self.assertTrue(outp.startswith(self.W + "\\clip"), outp)
                want_in, want_out = inp[:259], outp[:259]
                rec = self.run_job(inp, pitch, outp)
                self.assertEqual(rec["command_line"], jobkit.command_line(want_in, pitch, want_out))
                # The standard quoting gives both paths back whole.
                self.assertEqual(rec["argv"][rec["argv"].index("-i") + 1], "file:" + want_in)
                self.assertEqual(rec["argv"][-1], "file:" + want_out)
                audio = rec["argv"][rec["argv"].index("-af") + 1]
                self.assertIn(",rubberband=pitch=%s:tempo=1" % ratio, audio)
                self.assertEqual(rec["exe"].lower(), (self.W + "\\ffmpeg.exe").lower())
                # Hidden, with no console; nothing to read from, and its
                # output goes to the program.
                self.assertTrue(rec["use_show_window"])
                self.assertEqual(rec["show_window"], 0)
                self.assertFalse(rec["console"], "the converter has a console")
                self.assertEqual(rec["stdin_type"], FILE_TYPE_CHAR)
                self.assertEqual((rec["stdout_type"], rec["stderr_type"]),
                                 (FILE_TYPE_PIPE, FILE_TYPE_PIPE))

    def test_busy_state(self):
        gate = os.path.join(self.work, "gate-busy")
        self.double.set(exit=0, wait_file=win_path(gate))
        b, w = self.bench, self.w
        inp, out = self.W + "\\busy.mp4", self.W + "\\busy out.mp4"
        with self.closing_boxes():
            try:
                w.request(inp, 5, out)
                # Sampled inside the driver from the press on, a few ms apart.
                changes, _, _ = b.watch(2.5, [w.progress, w.convert], click=w.convert)
                self.assertTrue(self.double.wait_records(1), "converter not started")

                # Changes while busy work as usual but do not reach the job.
                b.click(w.semitone_up)
                self.assertEqual(b.text(w.display), "+6")
                self.assertEqual(b.text(w.custom), "6")
                self.assertNotEqual(b.text(w.output), out)
                b.set_text(w.output, self.W + "\\changed.mp4")
                self.assertEqual(b.text(w.output), self.W + "\\changed.mp4")
                self.assertTrue(w.busy())
                self.assertEqual(w.boxes(), [])
            finally:
                open(gate, "w").close()
            boxes = w.wait_boxes()
            self.assertTrue(w.idle())
            self.assertResultBox(boxes[0], MSG_E)

        recs = self.double.records()
        self.assertEqual(len(recs), 1)
        self.assertEqual(recs[0]["command_line"], jobkit.command_line(inp, 5, out))

        # The press shows the label and disables the button together; from
        # then on the button stays disabled, the label hides at the first
        # tick of the 500 ms timer and shows again at the second. A loaded
        # machine delays ticks, so the order is checked exactly and the
        # times loosely.
        started = next((t for t, ((shown, _), (_, enabled)) in changes if not enabled), None)
        self.assertIsNotNone(started, "convert button never disabled: %r" % changes)
        after = [(t, shown, enabled) for t, ((shown, _), (_, enabled)) in changes if t >= started]
        self.assertFalse(any(enabled for _, _, enabled in after), "convert button enabled: %r"
                         % changes)
        self.assertTrue(after[0][1], "progress label hidden at the start: %r" % changes)
        hide = next((t for t, shown, _ in after if not shown), None)
        self.assertIsNotNone(hide, "progress label never hidden: %r" % changes)
        show = next((t for t, shown, _ in after if t > hide and shown), None)
        self.assertIsNotNone(show, "progress label not shown again: %r" % changes)
        print("\nbusy: label hidden %.3f s and shown again %.3f s after the press took effect"
              % (hide - started, show - started), file=sys.stderr)
        self.assertGreater(hide - started, 0.3, changes)
        self.assertLess(hide - started, 1.2, changes)
        self.assertGreater(show - hide, 0.3, changes)
        self.assertLess(show - hide, 1.2, changes)

    def test_result_messages(self):
        # What FFmpeg writes when it fails: its progress, then the reason.
        said = ("frame=   12 fps=0.0 q=-1.0 size=       0kB time=00:00:00.48 bitrate=N/A\\r"
                "[libx264 @ 0x1] width not divisible by 2 (161x90)\\r\\n"
                "Error initializing output stream 0:0 -- Error while opening encoder\\n"
                "Conversion failed!\\n")
        lines = ["[libx264 @ 0x1] width not divisible by 2 (161x90)",
                 "Error initializing output stream 0:0 -- Error while opening encoder",
                 "Conversion failed!"]
        cases = [
            ("exit 0", dict(exit=0), MSG_E),
            ("exit 0, the lines are not shown", dict(exit=0, say=said), MSG_E),
            ("exit 1", dict(exit=1), MSG_F),
            ("exit 1 with its reason", dict(exit=1, say=said), with_lines(MSG_F, lines)),
            # A NUL byte would end the box's text at it.
            ("exit 1, a NUL among its lines",
             dict(exit=1, say=escaped("[libx264 @ 0x1] height not divisible\0 by 2\n\0\r\n"
                                      "Conversion failed!\0\n")),
             with_lines(MSG_F, ["[libx264 @ 0x1] height not divisible by 2", "Conversion failed!"])),
            # No piece of a progress line at the top.
            ("exit 1 after 16 KiB of progress", dict(exit=1, say=escaped(progress_then_failure())),
             with_lines(MSG_F, ["Conversion failed!"])),
            ("exit 2", dict(exit=2), MSG_G),
            # Codes below 0x10000 in decimal, status codes in hex.
            ("exit 7", dict(exit=7), code_box("7")),
            ("exit 7 with its reason", dict(exit=7, say=said), with_lines(code_box("7"), lines)),
            ("exit 65535", dict(exit=65535), code_box("65535")),
            ("exit 0x10000", dict(exit="0x10000"), code_box("0x00010000")),
            # FFmpeg 6.1 and later end with their negative error value.
            ("exit -22 (EINVAL)", dict(exit=-22, say=said), with_lines(MSG_F, lines)),
            ("exit -2 (ENOENT)", dict(exit=-2), MSG_F),
            ("exit AVERROR_INVALIDDATA", dict(exit="0xBEBBB1B7"), MSG_F),
            ("exit AVERROR_EXIT", dict(exit="0xABB6A7BB"), MSG_F),
            ("crash", dict(crash=1), crash_box("0xC0000005")),
            ("crash after its lines", dict(crash=1, say=said),
             with_lines(crash_box("0xC0000005"), lines)),
            ("stack buffer overrun", dict(exit="0xC0000409"), crash_box("0xC0000409")),
            ("a DLL missing", dict(exit="0xC0000135"), MSG_MISSING_DLLS),
        ]
        for name, settings, expected in cases:
            with self.subTest(name), self.closing_boxes():
                self.double.set(**settings)
                self.run_job(self.W + "\\r.mp4", 1, self.W + "\\r out.mp4", expected)

    def test_second_job_while_result_open(self):
        with self.closing_boxes():
            self.double.set(exit=0)
            self.run_job(self.W + "\\one.mp4", 2, self.W + "\\one out.mp4", MSG_E)
            self.double.set(exit=1)
            self.w.request(self.W + "\\two.mp4", -2, self.W + "\\two out.mp4")
            self.w.press()
            boxes = self.w.wait_boxes(count=2)
            self.assertEqual(sorted(d["message"] for d in boxes), sorted([MSG_E[0], MSG_F[0]]))
            for d in boxes:
                self.assertEqual(d["owner"], 0)
            self.assertTrue(self.w.idle())
            self.assertEqual(len(self.double.records()), 2)


if __name__ == "__main__":
    unittest.main()
