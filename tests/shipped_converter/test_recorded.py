"""converter/build.sh hands out a cached ffmpeg.exe only when its bytes are
the recorded ones, and on a mismatch says whether the toolchain differs from
the recorded one. Run on a copy of the converter folder with a private cache
that holds a stand-in exe under the copy's cache key, so nothing is built."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("QB_SOURCE_DIR") or os.path.normpath(os.path.join(HERE, "..", ".."))
CONVERTER = os.path.join(SOURCE_DIR, "converter")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def installed(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                          capture_output=True, text=True).stdout


def recorded_packages():
    with open(os.path.join(CONVERTER, "ffmpeg.exe.sha256")) as f:
        return [line.split()[1] for line in f if line.startswith("package ")]


class RecordedHashTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qb-recorded-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.tree = os.path.join(self.tmp, "tree", "converter")
        shutil.copytree(CONVERTER, self.tree,
                        ignore=shutil.ignore_patterns("ffmpeg.exe.sha256", "__pycache__"))
        self.env = dict(os.environ, QB_CACHE_DIR=os.path.join(self.tmp, "cache"))
        key = subprocess.run(["bash", "-c", 'source "$1/lib.sh" && qb_cache_key', "-", self.tree],
                             env=self.env, check=True, capture_output=True, text=True).stdout.strip()
        self.assertRegex(key, r"^[0-9a-f]{20}$")
        cached = os.path.join(self.tmp, "cache", "converter", key)
        os.makedirs(cached)
        self.exe = b"MZ stand-in for the cached converter " + os.urandom(64)
        with open(os.path.join(cached, "ffmpeg.exe"), "wb") as f:
            f.write(self.exe)
        self.packages = recorded_packages()
        self.assertIn("gcc-mingw-w64-x86-64-posix", self.packages)

    def record(self, digest, versions):
        with open(os.path.join(self.tree, "ffmpeg.exe.sha256"), "w") as f:
            f.write("# written by the test\nffmpeg.exe %s\n" % digest)
            for p in self.packages:
                f.write("package %s %s\n" % (p, versions.get(p, installed(p))))

    def build(self):
        out = os.path.join(self.tmp, "out")
        r = subprocess.run(["bash", os.path.join(self.tree, "build.sh"), "--output", out],
                           env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=120)
        exe = os.path.join(out, "ffmpeg.exe")
        if not os.path.exists(exe):
            return r, None
        with open(exe, "rb") as f:
            return r, f.read()

    def test_cases(self):
        other = "0" * 64
        cases = (
            # name, recorded hash, recorded versions, passes, words the message must hold
            ("matching", sha256(self.exe), {}, True, ["matches the recorded"]),
            ("other bytes, same toolchain", other, {}, False,
             ["toolchain is the recorded one"]),
            ("other bytes, older nasm", other, {"nasm": "0.1-test"}, False,
             ["toolchain differs", "nasm 0.1-test " + installed("nasm")]),
            ("no record", None, {}, False, ["no recorded hash", sha256(self.exe)]),
        )
        for name, digest, versions, passes, words in cases:
            with self.subTest(name):
                path = os.path.join(self.tree, "ffmpeg.exe.sha256")
                if digest is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    self.record(digest, versions)
                shutil.rmtree(os.path.join(self.tmp, "out"), ignore_errors=True)
                r, delivered = self.build()
                text = r.stdout + r.stderr
                self.assertIn("cache hit", text)
                self.assertEqual(r.returncode == 0, passes, text)
                self.assertEqual(delivered, self.exe if passes else None, text)
                for w in words:
                    self.assertIn(w, text)


if __name__ == "__main__":
    unittest.main()
