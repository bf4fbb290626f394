"""Window test bench: runs a Windows program under Wine on a private X server
and lets a test look at and drive its windows.

    with Bench() as b:
        app = b.launch()                  # the program, up to its main window
        for c in b.children(app.hwnd): ...
        b.font(hwnd), b.combo(hwnd), b.click(hwnd), b.send(hwnd, msg, w, l)
        b.x_click(app.hwnd, x, y); b.screenshot().pixel(x, y)
        b.send(app.hwnd, WM_CLOSE); app.wait()  # -> exit code

Everything started here (program, driver, the prefix's wineserver, Xvfb) is
stopped again on close, also when a test fails or the run is interrupted.
Locations come from the environment that CTest sets (QB_BUILD_DIR,
QB_PROGRAM, QB_BENCH_DRIVER, QB_SOURCE_DIR) unless given.
"""

import atexit
import ctypes
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

MAIN_CLASS = "QuirnPitchShifter"
MAIN_TITLE = "Quirn Brivane"

WM_NULL = 0x0000
WM_DESTROY = 0x0002
WM_SETTEXT = 0x000C
WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
WM_SYSCOMMAND = 0x0112
WM_TIMER = 0x0113
WM_CTLCOLOREDIT = 0x0133
WM_CTLCOLORBTN = 0x0135
WM_CTLCOLORSTATIC = 0x0138
SC_CLOSE = 0xF060
IDOK = 1
IDCANCEL = 2

WS_EX_TOPMOST = 0x00000008

DEFAULT_TIMEOUT = 20.0


class BenchError(Exception):
    pass


def _die_with_parent():
    # A bench killed hard (CTest timeout) must not leave its children behind.
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def _escape(field):
    return (str(field).replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.1, what="condition"):
    """Calls predicate until it gives a true value and returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise BenchError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Image:
    """A screenshot: pixel(x, y) gives (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, blob):
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos)
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise BenchError("unexpected screenshot format %r" % fields[:4])
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, blob[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def pixels(self, x, y, w, h):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                yield self.pixel(xx, yy)

    def count(self, x, y, w, h, colour):
        return sum(1 for p in self.pixels(x, y, w, h) if p == tuple(colour))

    def colours(self, x, y, w, h):
        """Histogram {colour: count} of a rectangle."""
        hist = {}
        for p in self.pixels(x, y, w, h):
            hist[p] = hist.get(p, 0) + 1
        return hist

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)


class App:
    """One run of a Windows program under the bench."""

    def __init__(self, bench, process, window):
        self.bench = bench
        self.process = process
        self.window = window  # the driver's record of the main window
        self.hwnd = window["hwnd"] if window else 0
        self.win_pid = window["pid"] if window else 0

    @property
    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end and returns its exit code."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise BenchError("program still running after %.1f s" % timeout)

    @property
    def exit_code(self):
        return self.process.poll()

    def kill(self):
        if self.running:
            self.process.kill()
            self.process.wait()


class Bench:
    def __init__(self, program=None, driver=None, build_dir=None, prefix=None,
                 screen="1280x1024x24", source_dir=None):
        env = os.environ
        self.program = program or env.get("QB_PROGRAM")
        self.driver_exe = driver or env.get("QB_BENCH_DRIVER")
        self.build_dir = build_dir or env.get("QB_BUILD_DIR") or (
            os.path.dirname(self.program) if self.program else None)
        self.source_dir = source_dir or env.get("QB_SOURCE_DIR") or os.path.normpath(
            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
        if not self.build_dir or not self.driver_exe:
            raise BenchError("QB_BUILD_DIR and QB_BENCH_DRIVER must be set")
        # Without a prefix of its own, a bench takes a free one of the slots
        # (QB_BENCH_SLOTS, one per test that may run at once) when it starts.
        self.prefix = os.path.abspath(prefix) if prefix else None
        self.slots = int(env.get("QB_BENCH_SLOTS") or 0)
        if not self.prefix and not self.slots:
            self.prefix = os.path.join(os.path.abspath(self.build_dir), "bench-prefix")
        self.screen = screen
        self.display = None
        self.apps = []
        self._xvfb = self._driver = self._lock = None
        self._pending = b""
        self._logs = []
        self._closed = False
        self.tmp = None

    # ---- lifecycle -------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        atexit.register(self.close)
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(sig, _raise_exit)
        self.tmp = tempfile.mkdtemp(prefix="qb-bench-")
        t0 = time.monotonic()
        self._claim_prefix()
        subprocess.run(["bash", os.path.join(self.source_dir, "scripts", "wine-prefix.sh"),
                        self.prefix], check=True, stdin=subprocess.DEVNULL)
        # A server left from another display would break every new window.
        self._wineserver_kill()
        self._start_xvfb()
        self._start_driver()
        self.startup_seconds = time.monotonic() - t0

    def _claim_prefix(self):
        """One bench per prefix at a time: the prefix has a single wineserver."""
        if self.prefix:
            os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
            self._lock = open(self.prefix + ".session.lock", "w")
            fcntl.flock(self._lock, fcntl.LOCK_EX)
            return
        os.makedirs(self.build_dir, exist_ok=True)
        while True:
            for i in range(self.slots):
                prefix = os.path.join(os.path.abspath(self.build_dir), "bench-prefix-%d" % i)
                lock = open(prefix + ".session.lock", "w")
                try:
                    fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except BlockingIOError:
                    lock.close()
                    continue
                self.prefix, self._lock = prefix, lock
                return
            # More tests at once than slots: wait for one to end.
            time.sleep(0.5)

    def close(self):
        if self._closed:
            return
        self._closed = True
        for app in self.apps:
            app.kill()
        if self._driver:
            try:
                self._driver.stdin.write(b"quit\n")
                self._driver.stdin.close()
                self._driver.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self._driver.kill()
                self._driver.wait()
            self._driver.stdout.close()
        if self._xvfb:
            self._wineserver_kill()
            self._xvfb.terminate()
            try:
                self._xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
        for f in self._logs:
            f.close()
        if self._lock:
            self._lock.close()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def _log(self, name):
        f = open(os.path.join(self.tmp, name), "w")
        self._logs.append(f)
        return f

    def wine_env(self, extra=None):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        if self.display:
            env["DISPLAY"] = self.display
        env.update(extra or {})
        return env

    def _wineserver_kill(self):
        subprocess.run(["wineserver", "-k"], env=self.wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # -k only signals; wait until the server is really gone.
        subprocess.run(["wineserver", "-w"], env=self.wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _start_xvfb(self):
        rfd, wfd = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", self.screen, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(wfd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=self._log("xvfb.log"), preexec_fn=_die_with_parent)
        os.close(wfd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([rfd], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                raise BenchError("Xvfb gave no display number")
            chunk = os.read(rfd, 16)
            if not chunk:
                raise BenchError("Xvfb ended at start")
            number += chunk
        os.close(rfd)
        self.display = ":" + number.decode().strip()
        self._bind_typed_letters()

    # The accented letters that tests type. xdotool types a letter that the
    # keymap lacks by binding it to a spare key for a moment; a Wine busy
    # elsewhere reads the keymap only after the key is unbound again, and
    # drops the letter. Bound for good here, before Wine starts.
    TYPED_LETTERS = "\u00e0\u00e8\u00e9\u00ec\u00f2\u00f9\u00e1\u00ed\u00f3\u00fa\u00f1\u00e7\u00e4\u00f6\u00fc"

    def _bind_typed_letters(self):
        rows = [line.split() for line in self._x("xmodmap", "-pke").decode().splitlines()]
        spare = [int(r[1]) for r in rows if len(r) == 3 and r[2] == "=" and int(r[1]) > 8]
        if len(spare) < len(self.TYPED_LETTERS):
            raise BenchError("%d spare keys for %d letters" % (len(spare), len(self.TYPED_LETTERS)))
        args = ["xmodmap"]
        for code, letter in zip(spare, self.TYPED_LETTERS):
            args += ["-e", "keycode %d = U%04X U%04X" % (code, ord(letter), ord(letter.upper()))]
        self._x(*args)

    def _start_driver(self, attempts=2):
        # Wine now and then loses a process at its very start (seen once in
        # CI, never in hundreds of tries here). The driver is the bench's own
        # tool, so one such loss is told and tried again; the program's
        # starts are never retried.
        for attempt in range(1, attempts + 1):
            name = "driver.log" if attempt == 1 else "driver-%d.log" % attempt
            self._pending = b""
            self._driver = subprocess.Popen(
                ["wine", self.driver_exe], env=self.wine_env(), stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, stderr=self._log(name),
                preexec_fn=_die_with_parent)
            try:
                hello = self._read_answer(60)
                break
            except BenchError as e:
                self._driver.kill()
                code = self._driver.wait()
                self._driver.stdout.close()
                self._driver = None
                with open(os.path.join(self.tmp, name), errors="replace") as f:
                    told = "bench driver did not start (%s, exit code %s); its output:\n%s" % (
                        e, code, f.read()[-4000:])
                if attempt == attempts:
                    raise BenchError(told)
                print(told + "\ntrying again", file=sys.stderr, flush=True)
                self._wineserver_kill()
        if not hello.get("ok"):
            raise BenchError("driver did not start: %r" % hello)

    # ---- the program -----------------------------------------------------

    def launch(self, exe=None, args=(), env=None, cwd=None, window_class=MAIN_CLASS,
               title=None, timeout=30.0):
        """Starts a program (the product unless exe is given) and waits for its
        window of window_class (None: do not wait)."""
        exe = exe or self.program
        log = self._log("program-%d.log" % len(self.apps))
        process = subprocess.Popen(["wine", exe] + list(args), env=self.wine_env(env), cwd=cwd,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   preexec_fn=_die_with_parent)
        app = App(self, process, None)
        self.apps.append(app)
        if window_class is None:
            return app
        deadline = time.monotonic() + timeout
        while True:
            found = self.call("find", window_class, title or "", 200, check=False)
            if found.get("ok"):
                break
            if not app.running:
                raise BenchError("program ended with code %s before showing its window"
                                 % app.exit_code)
            if time.monotonic() >= deadline:
                raise BenchError("no window of class %s after %.0f s" % (window_class, timeout))
        app.window, app.hwnd, app.win_pid = found, found["hwnd"], found["pid"]
        return app

    # ---- the driver ------------------------------------------------------

    def _read_answer(self, timeout):
        deadline = time.monotonic() + timeout
        out = self._driver.stdout.fileno()
        while b"\n" not in self._pending:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([out], [], [], max(0, left))
            if not ready:
                raise BenchError("driver gave no answer in %.0f s" % timeout)
            chunk = os.read(out, 65536)
            if not chunk:
                raise BenchError("driver ended")
            self._pending += chunk
        line, self._pending = self._pending.split(b"\n", 1)
        return json.loads(line.decode("utf-8"))

    def call(self, command, *args, check=True, timeout=60.0):
        """Runs one driver command; raises BenchError on failure if check."""
        line = "\t".join(_escape(a) for a in (command,) + args) + "\n"
        self._driver.stdin.write(line.encode("utf-8"))
        self._driver.stdin.flush()
        answer = self._read_answer(timeout)
        if check and not answer.get("ok"):
            raise BenchError("%s %s: %s" % (command, " ".join(map(str, args)),
                                            answer.get("error", answer)))
        return answer

    def find(self, window_class=None, title=None, timeout=0.0):
        """Top-level window by class and/or title, or None."""
        r = self.call("find", window_class or "", title or "", int(timeout * 1000), check=False,
                      timeout=timeout + 30)
        return r if r.get("ok") else None

    def info(self, hwnd):
        return self.call("info", hwnd)

    def exists(self, hwnd):
        return self.call("info", hwnd, check=False).get("ok", False)

    def children(self, hwnd):
        """Direct child windows in creation order."""
        return self.call("children", hwnd)["children"]

    def toplevels(self, window_class=None, win_pid=0):
        return self.call("toplevels", window_class or "", win_pid)["windows"]

    def dialogs(self, win_pid=0):
        """Visible "#32770" windows (message boxes, file dialogs) with message
        text, statics and buttons."""
        return self.call("dialogs", win_pid)["dialogs"]

    def wait_dialog(self, win_pid=0, timeout=DEFAULT_TIMEOUT, count=1):
        return wait_until(lambda: (lambda d: d if len(d) >= count else None)(
            self.dialogs(win_pid)), timeout, what="a dialog")

    def close_dialog(self, dialog, command=IDOK):
        hwnd = dialog["hwnd"] if isinstance(dialog, dict) else dialog
        self.post(hwnd, WM_COMMAND, command, 0)
        self.wait_gone(hwnd)

    def combo(self, hwnd):
        """{"count", "cursel", "items"} of a combo box."""
        return self.call("combo", hwnd)

    def text(self, hwnd):
        return self.call("gettext", hwnd)["text"]

    def set_text(self, hwnd, text):
        return self.call("settext", hwnd, text)

    def click(self, hwnd, sync=True):
        """BM_CLICK, posted; with sync, returns once the program took it."""
        self.call("click", hwnd)
        if sync:
            self.sync(hwnd)

    def select(self, hwnd, row, sync=True):
        """Selects a combo row and notifies the parent as a user pick does."""
        self.call("select", hwnd, row)
        if sync:
            self.sync(hwnd)

    def send(self, hwnd, msg, wparam=0, lparam=0, timeout=5.0):
        """SendMessageTimeoutW: {"ok", "result", "error"}."""
        return self.call("send", hwnd, msg, wparam, lparam, int(timeout * 1000), check=False,
                         timeout=timeout + 30)

    def post(self, hwnd, msg, wparam=0, lparam=0):
        return self.call("post", hwnd, msg, wparam, lparam)

    def post_on_file(self, path, delay, hwnd, msg, wparam=0, lparam=0, timeout=30.0):
        """Posts msg to hwnd delay seconds after the Windows path comes to
        exist (the driver polls it every millisecond); returns (seen, posted),
        the platform's tick counts in milliseconds (GetTickCount64, the clock
        of the "tick" in planted.py's records)."""
        r = self.post_on_file_answer(path, delay, hwnd, msg, wparam, lparam, timeout)
        return r["seen"], r["posted"]

    def post_on_file_answer(self, path, delay, hwnd, msg, wparam=0, lparam=0, timeout=30.0):
        """post_on_file's whole answer, with the performance counter (one clock
        for every process, finer than the tick) just before the post
        ("before_qpc") and once it returned ("queued_qpc")."""
        return self.call("postonfile", path, int(delay * 1000), int(timeout * 1000), hwnd, msg,
                         wparam, lparam, timeout=timeout + 30)

    def sync(self, hwnd, timeout=10.0):
        """Returns once the thread of hwnd has taken every message posted to
        it before (or sits in a modal loop)."""
        return self.call("sync", hwnd, int(timeout * 1000), timeout=timeout + 30)

    def font(self, hwnd):
        """Font of a control, read inside the program: face, height, weight,
        italic, ... and has_font."""
        return self.call("font", hwnd)

    def ctlcolor(self, hwnd, msg):
        """The parent's answer to a colour request for hwnd: text, background,
        bk_mode, brush {style, colour}."""
        return self.call("ctlcolor", hwnd, msg)

    def class_brush(self, hwnd):
        return self.call("classbrush", hwnd)

    def icon(self, hwnd, of_class=False):
        """Name of the standard icon ("exclamation", "hand", ...) of an icon
        static, or of the window class."""
        return self.call("icon", hwnd, "class" if of_class else "")["icon"]

    def dropped_rect(self, hwnd):
        """[x, y, w, h] of a combo box with its list open, in the parent's
        client coordinates (the height it was created with)."""
        return self.call("dropped", hwnd)["rect"]

    def reference_control(self, window_class, style, width, height, font_height=0,
                          font_weight=400):
        """What the platform makes of a control created with these arguments
        (in the driver): style, exstyle, rect, client_rect, dropped."""
        return self.call("refcontrol", window_class, style, width, height, font_height,
                         font_weight)

    def reference_defproc(self, msg, wparam=0, lparam=0, title=""):
        """DefWindowProcW's answer in a plain window of the driver's own:
        result, and for WM_CTLCOLOR* text, background, bk_mode, brush."""
        return self.call("refdefproc", msg, wparam, lparam, title)

    def resources(self, win_pid, hwnd=0):
        """Handle, thread, GDI and USER object counts of a process: handles,
        threads, gdi, user, and where each came from (*_source). hwnd, a
        window of the process, lets GDI objects be counted where the platform
        has no count of its own."""
        return self.call("resources", win_pid, hwnd)

    def focus(self, hwnd):
        return self.call("focus", hwnd)

    def wait_gone(self, hwnd, timeout=DEFAULT_TIMEOUT):
        self.call("gone", hwnd, int(timeout * 1000), timeout=timeout + 30)

    def watch(self, seconds, hwnds, click=0, ping=0, click_after=0.0):
        """Samples, inside the driver, whether each of hwnds is visible and
        enabled for the given seconds, posting BM_CLICK to click (0: none)
        click_after seconds in (0: before the first sample); with ping, also
        how long that window's thread takes to answer WM_NULL at each sample.
        Returns (changes, pings, clicked): changes are (seconds, [(visible,
        enabled) per hwnd]) from the first sample on, pings the answer times in
        seconds (None: no answer in 10 s), clicked when the click was posted
        (None: never)."""
        r = self.call("watch", int(seconds * 1000), click, int(click_after * 1000), ping, *hwnds,
                      timeout=seconds + 90)
        changes = [(t / 1000.0, [tuple(s) for s in states]) for t, states in r["changes"]]
        pings = [None if p < 0 else p / 1000.0 for p in r["pings"]]
        clicked = None if r["clicked"] < 0 else r["clicked"] / 1000.0
        return changes, pings, clicked

    def processes(self, exe_name):
        """Windows ids of the running processes of an executable name."""
        return self.call("processes", exe_name)["pids"]

    def terminate(self, win_pid):
        """Ends a Windows process from outside (TerminateProcess), as Task
        Manager's "End task" does."""
        self.call("terminate", win_pid)

    def end(self, app, timeout=10.0):
        """The one way a test ends a program: its boxes closed, WM_CLOSE to
        its window, then a wait; killed if it is still running after timeout.
        Returns the exit code (None when it had to be killed). A program that
        is ending already, its windows gone, is no failure here."""
        if app.running and app.hwnd:
            for box in self.dialogs(app.win_pid):
                self.call("post", box["hwnd"], WM_COMMAND, IDOK, 0, check=False)
            self.call("post", app.hwnd, WM_CLOSE, 0, 0, check=False)
        try:
            return app.wait(timeout)
        except BenchError:
            app.kill()
            return None

    # ---- real input and pixels -------------------------------------------

    def _x(self, *args, capture=True):
        r = subprocess.run(list(args), env=self.wine_env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=30)
        if r.returncode != 0:
            raise BenchError("%s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout

    def x_window(self, title=MAIN_TITLE, timeout=DEFAULT_TIMEOUT):
        """The X window id of a top-level Wine window (its client area)."""
        pattern = "^%s$" % title

        def search():
            r = subprocess.run(["xdotool", "search", "--name", pattern], env=self.wine_env(),
                               stdin=subprocess.DEVNULL, capture_output=True)
            ids = r.stdout.split()
            return int(ids[-1]) if ids else None
        return wait_until(search, timeout, what="X window %s" % pattern)

    def x_click(self, xid, x, y, button=1, repeat=1):
        """Real mouse click at client coordinates of the X window."""
        self._x("xdotool", "mousemove", "--window", str(xid), str(x), str(y),
                "click", "--repeat", str(repeat), str(button))

    def x_type(self, text):
        self._x("xdotool", "type", "--delay", "30", text)

    def x_key(self, *keys):
        self._x("xdotool", "key", "--delay", "30", *keys)

    def screenshot(self, save_as=None):
        """The whole screen; Wine's screen coordinates are the X root's."""
        img = Image.from_ppm(self._x("import", "-window", "root", "-depth", "8", "ppm:-"))
        if save_as:
            path = os.path.join(self.tmp, "shot.ppm")
            img.save(path)
            self._x("convert", path, save_as, capture=False)
        return img


def _raise_exit(signum, frame):
    raise SystemExit(128 + signum)


class BenchTestCase(unittest.TestCase):
    """A test class that shares one bench (and, with launch_program, one run of
    the program) among its tests. Subclasses choose the prefix, prepare it
    before anything starts, and name another program and window class."""

    launch_program = True
    program = None  # None: the product
    window_class = MAIN_CLASS
    bench = None
    app = None
    work = None  # a private folder for the class's files

    @classmethod
    def bench_prefix(cls):
        """The Wine prefix of the class's bench (None: the shared one)."""
        return None

    @classmethod
    def prepare_bench(cls):
        """Room for setting up the prefix once the bench runs."""

    @classmethod
    def setUpClass(cls):
        cls.bench = Bench(prefix=cls.bench_prefix())
        cls.addClassCleanup(cls.bench.close)
        cls.bench.start()
        cls.work = os.path.join(cls.bench.tmp, "work")
        os.makedirs(cls.work)
        cls.prepare_bench()
        if cls.launch_program:
            cls.app = cls.bench.launch(exe=cls.program, window_class=cls.window_class)
