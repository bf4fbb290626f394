"""Many jobs in a row with a converter that succeeds at once: every job
reports its result, the window answers at once throughout, and the program's
handles, threads, GDI and USER objects come back to where they were."""

import os
import sys
import time
import unittest

import soakkit
from soakkit import bench, jobkit, win_path
import planted

JOBS = int(os.environ.get("QB_SOAK_JOBS", "200"))
# First jobs fill the platform's caches (the first message box alone makes
# about 30 GDI objects that stay); counting starts after them.
WARM_UP = 3
COUNTS = ("handles", "threads", "gdi", "user")
# What the program holds all its life, so a count below it is no count: the
# black brush of main.cpp and the seven fonts of window.cpp for GDI.
FLOORS = {"handles": 1, "threads": 1, "gdi": 1 + 7, "user": 1}
# Under load Wine now and then fails to start a process (seen about once in a
# thousand jobs, only inside a full loaded run). The program then shows its
# "cannot start" message, as it should. One such job per run is told and
# tried again, but only when the program's own calls show the converter
# found and the start refused by the platform.
REFUSED_STARTS_ALLOWED = 1


class RepeatTest(soakkit.SoakTestCase):
    def test_many_jobs(self):
        b = self.bench
        folder = jobkit.app_folder(self.work, "app")
        double = jobkit.Double(folder)
        double.clear()
        double.set(exit=0)
        media = os.path.join(self.work, "media")
        os.makedirs(media)
        clip = os.path.join(media, "clip.mp4")
        with open(clip, "wb") as f:
            f.write(os.urandom(4096))
        before_hash = soakkit.sha256(clip)
        # With the fault DLL, a converter that was not started says why.
        app, w = self.launch(folder, faults_dll=True)
        converter = win_path(os.path.join(folder, "ffmpeg.exe"))
        out_file = os.path.join(media, "clip out.mp4")
        inp, out = win_path(clip), win_path(out_file)
        w.request(inp, -4, out)
        files = soakkit.listing(media)

        answers = []
        refused = []

        def one_job():
            seen = len(planted.records(app))
            w.press()
            # While the job runs, and after: the window answers at once.
            answers.append(self.responsive(app))
            got = self.take_box(w)
            answers.append(self.responsive(app))
            if got == jobkit.MSG_E:
                # The job kept its output; the next one claims the name anew.
                os.remove(out_file)
                return
            calls = planted.records(app)[seen:]
            found = any(r["call"] == "GetFileAttributesW" and r["path"] == converter
                        and r["attributes"] != 0xFFFFFFFF for r in calls)
            starts = [r for r in calls if r["call"] == "CreateProcessW" and not r["probe"]]
            refused_here = found and [(r["application"], r["failed"]) for r in starts] == [
                (converter, True)]
            # Message G, Windows' reason below it.
            not_started = got[1:] == jobkit.MSG_G[1:] and got[0].startswith(jobkit.MSG_G[0])
            if not_started and refused_here and len(refused) < REFUSED_STARTS_ALLOWED:
                refused.append(starts[0]["error"])
                print("\nthe platform refused to start the converter (error %d); job run again"
                      % starts[0]["error"], file=sys.stderr)
                self.assertTrue(w.idle())
                one_job()
                return
            self.fail("job ended with %r; the program's calls: %r" % (got, calls))

        def counts():
            return b.resources(app.win_pid, app.hwnd)

        def settled(start):
            # Worker threads end just after posting their result.
            try:
                return bench.wait_until(
                    lambda: (lambda c: c if c["threads"] <= start["threads"] else None)(counts()),
                    timeout=10, what="worker threads to end")
            except bench.BenchError:
                return counts()

        for _ in range(WARM_UP):
            one_job()
        start = settled(counts())
        for key in COUNTS:
            self.assertGreaterEqual(start[key], FLOORS[key], "%s not counted: %r" % (key, start))
        samples = [(0, start)]
        t0 = time.monotonic()
        for i in range(1, JOBS + 1):
            one_job()
            if i % 50 == 0 or i == JOBS:
                samples.append((i, settled(start)))
        took = time.monotonic() - t0
        end = samples[-1][1]

        ordered = sorted(answers)
        print("\n%d jobs in %.1f s (%.2f s each), WM_NULL answers: median %.3f s, "
              "95th percentile %.3f s, slowest %.3f s"
              % (JOBS, took, took / JOBS, ordered[len(ordered) // 2],
                 ordered[int(len(ordered) * 0.95)], ordered[-1]), file=sys.stderr)
        print("after job  " + "  ".join("%8s" % k for k in COUNTS), file=sys.stderr)
        for i, c in samples:
            print("%9d  " % i + "  ".join("%8d" % c[k] for k in COUNTS), file=sys.stderr)
        print("sources: " + ", ".join("%s: %s" % (k, start.get(k + "_source", "toolhelp snapshot")) for k in COUNTS),
              file=sys.stderr)

        recs = double.records()
        self.assertEqual(len(recs), WARM_UP + JOBS)
        want = jobkit.command_line(inp, -4, out)
        self.assertEqual([r["command_line"] for r in recs if r["command_line"] != want], [])
        for key in COUNTS:
            self.assertEqual(end[key], start[key], "%s: %d before, %d after %d jobs"
                             % (key, start[key], end[key], JOBS))
        self.assertAnswersQuick(answers)
        self.assertEqual(w.boxes(), [])
        self.assertTrue(w.idle())
        self.assertEqual(soakkit.sha256(clip), before_hash, "input file changed")
        self.assertEqual(soakkit.listing(media), files, "files changed")


if __name__ == "__main__":
    unittest.main()
