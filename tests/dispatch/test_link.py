"""The link label under the real mouse: a click opens the maker's address once,
a double-click twice; when shell32 cannot be loaded, the click opens nothing
and the next click loads it again. Wine hands "open" of a web address to the
program named in HKCU\\Software\\Wine\\WineBrowser "Browsers"; here that is a
script that writes down each address it gets."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import product
from dispatch_bench import (DispatchTestCase, bench, loads,
                            system_folder_only)

# The program's full address behind the label's short form.
ADDRESS = product.tables()["link"]["address"]
KEY = r"HKCU\Software\Wine\WineBrowser"
RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "record-open.sh")

# (what is done, clicks at once, addresses opened)
CASES = [("click", 1, 1), ("double-click", 2, 2), ("click again", 1, 1)]


class LinkBench(DispatchTestCase):
    """The recorder as the browser, and the link clicked with the mouse."""

    @classmethod
    def before_launch(cls):
        cls.record = os.path.join(tempfile.mkdtemp(dir=cls.bench.tmp), "opened.txt")
        before = cls.reg("query", KEY, "/v", "Browsers")
        cls.reg("add", KEY, "/v", "Browsers", "/d", RECORDER, "/f", check=True)
        # The prefix outlives this test: put the value back as it was.
        if before.returncode == 0:
            old = before.stdout.split("REG_SZ", 1)[1].strip()
            cls.addClassCleanup(cls.reg, "add", KEY, "/v", "Browsers", "/d", old, "/f")
        else:
            cls.addClassCleanup(cls.reg, "delete", KEY, "/v", "Browsers", "/f")
        return {"QB_OPEN_RECORD": cls.record}

    @classmethod
    def reg(cls, *args, check=False):
        return subprocess.run(["wine", "reg"] + list(args), env=cls.bench.wine_env(),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              check=check, timeout=60)

    def recorders_running(self):
        """Recorder scripts still running, found by their path in /proc."""
        running = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if RECORDER.encode() in f.read():
                        running.append(pid)
            except OSError:
                pass
        return running

    def settled(self):
        """Returns once every open the program asked for has been written
        down: the marker input shows the program took every click before it,
        so each ShellExecuteW has returned and its winebrowser has started;
        each winebrowser starts the recorder before it ends, and the
        recorder writes before it ends."""
        self.focus_marker()
        seen = {"winebrowser": 0, "recorder": 0}

        def gone(name, running):
            seen[name] += bool(running)
            return not running
        bench.wait_until(lambda: gone("winebrowser", self.b.processes("winebrowser.exe")), 30, 0.05,
                         what="winebrowser to end")
        bench.wait_until(lambda: gone("recorder", self.recorders_running()), 30, 0.05,
                         what="the recorder to end")
        print("\nafter the marker: winebrowser running at %d checks, the recorder at %d"
              % (seen["winebrowser"], seen["recorder"]), file=sys.stderr)

    def opened(self):
        try:
            with open(self.record, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def click_link(self, repeat):
        """Clicks, and returns the addresses opened by them."""
        if os.path.exists(self.record):
            os.remove(self.record)
        x, y, w, h = self.controls["link"]["rect"]
        # On the text itself: the label is right-aligned.
        self.b.x_click(self.xid, x + w - 20, y + h // 2, repeat=repeat)
        self.settled()
        opened = self.opened()
        time.sleep(0.6)  # keep the next click apart from this one
        return opened


class LinkTest(LinkBench):
    def test_each_click_opens_the_address(self):
        for name, repeat, count in CASES:
            with self.subTest(name):
                self.assertEqual(self.click_link(repeat), [ADDRESS] * count)
        self.assertEqual(self.b.dialogs(self.app.win_pid), [])


class FailedLoadTest(LinkBench):
    """The first load of shell32 fails (the fault DLL)."""

    faults = {"library": "shell32.dll"}

    def test_next_click_loads_again(self):
        cases = [
            # what is done, addresses opened, whether each load so far failed
            ("first click", 0, [True]),
            ("second click", 1, [True, False]),
            ("third click", 1, [True, False]),
        ]
        for name, count, failed in cases:
            with self.subTest(name):
                self.assertEqual(self.click_link(1), [ADDRESS] * count)
                made = loads(self.app, "shell32.dll")
                self.assertEqual([r["failed"] for r in made], failed, made)
                self.assertEqual([r for r in made if not system_folder_only(r)], [])
        self.assertEqual(self.b.dialogs(self.app.win_pid), [])


if __name__ == "__main__":
    unittest.main()
