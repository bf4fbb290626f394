"""Two releases of the same commit, from two fresh clones in different folders,
made at different times, in different time zones and with different umasks,
give the same program and the same zip, byte for byte. The times inside are
the commit's, and neither clone's folder shows up in the program, while the
same look finds them in a build of the second clone with debug information
and without QB_REPRODUCIBLE."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import releasekit


def build_with_folders(tree):
    """The program of tree built unstripped, with debug information (-g) and
    without QB_REPRODUCIBLE, so the compiler writes the source and build
    folders into it."""
    build = os.path.join(tree, "build", "with-folders")
    steps = [
        ["cmake", "-S", tree, "-B", build, "-G", "Ninja",
         "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(tree, "cmake", "mingw-w64-x86_64.cmake"),
         "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS=-g", "-DQB_REPRODUCIBLE=OFF"],
        ["cmake", "--build", build, "--target", "QuirnBrivane", "-j", str(os.cpu_count() or 1)],
    ]
    for step in steps:
        r = subprocess.run(step, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=1200)
        if r.returncode != 0:
            raise AssertionError("%s ended with %d:\n%s\n%s" % (" ".join(step), r.returncode,
                                                               r.stdout[-3000:], r.stderr[-3000:]))
    return os.path.join(build, "QuirnBrivane.exe")


def pe_timestamp(exe):
    """TimeDateStamp of the PE header, read from the file itself."""
    with open(exe, "rb") as f:
        data = f.read(4096)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    assert data[pe:pe + 4] == b"PE\0\0", exe
    return int.from_bytes(data[pe + 8:pe + 12], "little")


class ReproducibleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qb-reproducible-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.builds = []
        places = [("qb-first-clone", {"TZ": "UTC"}, 0o022),
                  (os.path.join("più lontano", "una cartella con spazi"),
                   {"TZ": "America/Los_Angeles"}, 0o077)]
        for i, (place, env, umask) in enumerate(places):
            if i:
                time.sleep(3)  # a clock read anywhere would now differ
            tree = releasekit.clone_head(os.path.join(cls.work, place))
            output = os.path.join(cls.work, "dist %d" % i)
            old = os.umask(umask)
            try:
                releasekit.run_release(tree, output, env=env)
            finally:
                os.umask(old)
            cls.builds.append({"tree": tree, "output": output,
                               "exe": os.path.join(tree, "build", "release", "stage",
                                                   "QuirnBrivane.exe")})
        cls.epoch = int(releasekit.git("log", "-1", "--format=%ct"))
        cls.with_folders = build_with_folders(cls.builds[1]["tree"])

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_same_bytes(self):
        first, second = self.builds
        for name in ("exe", "zip", "source zip", "sums"):
            with self.subTest(name):
                paths = [self.path_of(b, name) for b in self.builds]
                a, b = (self.read(p) for p in paths)
                if a != b:
                    at = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) \
                        if len(a) == len(b) else min(len(a), len(b))
                    self.fail("%s differs from %s at byte %d (sizes %d, %d)"
                              % (paths[0], paths[1], at, len(a), len(b)))
        print("sha256 exe %s, zip %s" % (releasekit.sha256(first["exe"]),
                                         releasekit.sha256(self.path_of(first, "zip"))))

    def path_of(self, build, name):
        return {"exe": build["exe"],
                "zip": os.path.join(build["output"], releasekit.ZIP_NAME),
                "source zip": os.path.join(build["output"], releasekit.SOURCE_ZIP_NAME),
                "sums": os.path.join(build["output"], "SHA256SUMS")}[name]

    def test_times_are_the_commits(self):
        build = self.builds[0]
        self.assertEqual(pe_timestamp(build["exe"]), self.epoch)
        want = time.gmtime(self.epoch)[:6]
        want = want[:5] + (want[5] & ~1,)
        for entry in (releasekit.zip_entries(self.path_of(build, "zip"))
                      + releasekit.zip_entries(self.path_of(build, "source zip"))):
            with self.subTest(entry.filename):
                self.assertEqual(entry.date_time, want)
                self.assertEqual(entry.extra, b"")
                mode = entry.external_attr >> 16
                # Programs and the recipe's scripts are executable.
                want_mode = (0o040755 if entry.filename.endswith("/") else
                             0o100755 if entry.filename.endswith((".exe", ".sh")) else 0o100644)
                self.assertEqual(mode, want_mode)

    def find(self, text, path):
        """Where text is in the file, in UTF-8 or UTF-16; -1 when nowhere."""
        data = self.read(path)
        found = [data.find(encoded) for encoded in (text.encode("utf-8"),
                                                    text.encode("utf-16-le"))]
        return max(found) if -1 in found else min(found)

    def test_no_build_folder_inside(self):
        def folders(build):
            return (build["tree"], self.work, os.path.basename(build["tree"]))
        second = self.builds[1]
        cases = [
            # what, program, texts looked for, whether they are inside
            ("first release", self.builds[0]["exe"], folders(self.builds[0]), False),
            ("second release", second["exe"], folders(second), False),
            # Its symbols may name files, never folders.
            ("second release unstripped",
             os.path.join(second["tree"], "build", "release", "QuirnBrivane.exe"),
             folders(second), False),
            # The look below can see a folder that is there.
            ("second clone with -g, not reproducible", self.with_folders, folders(second), True),
        ]
        for what, exe, texts, inside in cases:
            for text in texts:
                with self.subTest(what, text=text):
                    at = self.find(text, exe)
                    if inside:
                        self.assertNotEqual(at, -1, "%r is not in %s" % (text, exe))
                    else:
                        self.assertEqual(at, -1, "%r is in %s at byte %d" % (text, exe, at))


if __name__ == "__main__":
    unittest.main()
