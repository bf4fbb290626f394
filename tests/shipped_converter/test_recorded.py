"""converter/build.sh hands out a cached ffmpeg.exe when its bytes are the
recorded ones, and when they are not because the installed toolchain differs
from the recorded one (Debian moved on): then it names each package, recorded
and installed, says the exe is not the release's bytes and goes on; with
--strict, as a release runs it, it refuses. Other bytes from the recorded
toolchain always fail. Run on a copy of the converter folder with a private
cache that holds a stand-in exe under the copy's cache key, so nothing is
built; the installed versions come from a stand-in dpkg-query where a case
fakes them."""

import hashlib
import os
import shlex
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


def fake_dpkg_query(folder, versions):
    """A dpkg-query first on PATH that gives the versions named and asks the
    real one for every other package."""
    os.makedirs(folder, exist_ok=True)
    real = shutil.which("dpkg-query")
    cases = "".join("  %s) printf '%%s' %s ;;\n" % (shlex.quote(p), shlex.quote(v))
                    for p, v in versions.items())
    with open(os.path.join(folder, "dpkg-query"), "w") as f:
        f.write('#!/bin/bash\ncase "${@: -1}" in\n%s  *) exec %s "$@" ;;\nesac\n'
                % (cases, shlex.quote(real)))
    os.chmod(os.path.join(folder, "dpkg-query"), 0o755)
    return folder


class RecordedHashTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qb-recorded-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.tree = os.path.join(self.tmp, "tree", "converter")
        shutil.copytree(CONVERTER, self.tree,
                        ignore=shutil.ignore_patterns("ffmpeg.exe.sha256", "__pycache__"))
        self.exe = b"MZ stand-in for the cached converter " + os.urandom(64)
        self.packages = recorded_packages()
        self.assertIn("gcc-mingw-w64-x86-64-posix", self.packages)
        self.assertIn("nasm", self.packages)

    def environment(self, installed_versions):
        """The build's environment, with the stand-in exe cached under the
        key the toolchain (faked or not) gives."""
        env = dict(os.environ, QB_CACHE_DIR=os.path.join(self.tmp, "cache"))
        if installed_versions:
            env["PATH"] = fake_dpkg_query(os.path.join(self.tmp, "bin"),
                                          installed_versions) + os.pathsep + env["PATH"]
        key = subprocess.run(["bash", "-c", 'source "$1/lib.sh" && qb_cache_key', "-", self.tree],
                             env=env, check=True, capture_output=True, text=True).stdout.strip()
        self.assertRegex(key, r"^[0-9a-f]{20}$")
        cached = os.path.join(self.tmp, "cache", "converter", key)
        os.makedirs(cached, exist_ok=True)
        with open(os.path.join(cached, "ffmpeg.exe"), "wb") as f:
            f.write(self.exe)
        return env

    def record(self, digest, versions):
        with open(os.path.join(self.tree, "ffmpeg.exe.sha256"), "w") as f:
            f.write("# written by the test\nffmpeg.exe %s\n" % digest)
            for p in self.packages:
                f.write("package %s %s\n" % (p, versions.get(p, installed(p))))

    def build(self, env, args=()):
        out = os.path.join(self.tmp, "out")
        r = subprocess.run(["bash", os.path.join(self.tree, "build.sh"), "--output", out]
                           + list(args), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=120)
        exe = os.path.join(out, "ffmpeg.exe")
        if not os.path.exists(exe):
            return r, None
        with open(exe, "rb") as f:
            return r, f.read()

    def test_cases(self):
        other = "0" * 64
        newer = {"nasm": "9.99-test", "mingw-w64-common": "99.0-test"}
        differs = "toolchain differs"
        not_release = "not the release's bytes"
        cases = (
            # name, recorded hash, recorded versions, installed versions
            # faked, build.sh's options, passes, words the output must hold
            # and words it must not
            ("matching", sha256(self.exe), {}, {}, (), True, ["matches the recorded"],
             [differs]),
            ("matching, strict", sha256(self.exe), {}, {}, ("--strict",), True,
             ["matches the recorded"], [differs]),
            ("other bytes, same toolchain", other, {}, {}, (), False,
             ["toolchain is the recorded one"], [not_release]),
            ("other bytes, same toolchain, strict", other, {}, {}, ("--strict",), False,
             ["toolchain is the recorded one"], [not_release]),
            ("other bytes, older nasm recorded", other, {"nasm": "0.1-test"}, {}, (), True,
             [differs, "nasm 0.1-test " + installed("nasm"), not_release, sha256(self.exe),
              "scripts/release.sh"], ["error"]),
            ("other bytes, newer toolchain installed", other, {}, newer, (), True,
             [differs, "nasm %s 9.99-test" % installed("nasm"),
              "mingw-w64-common %s 99.0-test" % installed("mingw-w64-common"), not_release],
             ["error", "gcc-mingw-w64-x86-64-posix "]),
            ("other bytes, newer toolchain installed, strict", other, {}, newer, ("--strict",),
             False, ["error", differs, "nasm %s 9.99-test" % installed("nasm"),
                     "a release needs the recorded bytes", "--record"], [not_release]),
            ("no record", None, {}, {}, (), False, ["no recorded hash", sha256(self.exe)], []),
        )
        for name, digest, versions, faked, args, passes, words, absent in cases:
            with self.subTest(name):
                env = self.environment(faked)
                path = os.path.join(self.tree, "ffmpeg.exe.sha256")
                if digest is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    self.record(digest, versions)
                shutil.rmtree(os.path.join(self.tmp, "out"), ignore_errors=True)
                r, delivered = self.build(env, args)
                text = r.stdout + r.stderr
                self.assertIn("cache hit", text)
                self.assertEqual(r.returncode == 0, passes, text)
                self.assertEqual(delivered, self.exe if passes else None, text)
                for w in words:
                    self.assertIn(w, text)
                for w in absent:
                    self.assertNotIn(w, text)


if __name__ == "__main__":
    unittest.main()
