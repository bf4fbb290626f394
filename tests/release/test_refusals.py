"""The release command refuses what it must not build from, before building
anything: a tree with uncommitted changes (unless told --allow-dirty), a
missing tool (naming the Debian package that brings it), an unknown option."""

import os
import shutil
import subprocess
import tempfile
import unittest

import releasekit

# What the command runs before its checks, besides the tools it checks.
BASICS = ["bash", "dirname", "realpath", "sed", "head", "cat", "env"]


class RefusalTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qb-release-refusals-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.tree = releasekit.clone_head(os.path.join(cls.work, "clone"))

    def setUp(self):
        # Every case starts from the clean clone.
        releasekit.git("reset", "--quiet", "--hard", cwd=self.tree)
        releasekit.git("clean", "--quiet", "-fdx", cwd=self.tree)
        self.output = os.path.join(self.work, "dist")
        shutil.rmtree(self.output, ignore_errors=True)

    def refused(self, *args, env=None):
        r = releasekit.run_release(self.tree, self.output, env=env, args=args, check=False)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertFalse(os.path.exists(self.output))
        self.assertFalse(os.path.exists(os.path.join(self.tree, "build")))
        return r.stderr

    def test_uncommitted_changes(self):
        cases = [
            ("changed file", "core/transposition.cpp", "a"),
            ("new file", "notes.txt", "w"),
        ]
        for name, path, mode in cases:
            with self.subTest(name):
                self.setUp()
                with open(os.path.join(self.tree, path), mode) as f:
                    f.write("// not committed\n")
                err = self.refused()
                self.assertIn("uncommitted changes", err)
                self.assertIn("--allow-dirty", err)
                self.assertIn(path, err)

    def test_missing_tool_names_its_package(self):
        cases = [
            ("x86_64-w64-mingw32-strip", "binutils-mingw-w64-x86-64"),
            ("x86_64-w64-mingw32-g++-posix", "g++-mingw-w64-x86-64-posix"),
            ("ninja", "ninja-build"),
        ]
        tools = BASICS + ["git", "cmake", "ninja", "sha256sum",
                          "x86_64-w64-mingw32-gcc-posix", "x86_64-w64-mingw32-g++-posix",
                          "x86_64-w64-mingw32-strip", "x86_64-w64-mingw32-objdump"]
        for missing, package in cases:
            with self.subTest(missing):
                bin_dir = os.path.join(self.work, "bin without " + missing)
                os.makedirs(bin_dir, exist_ok=True)
                for t in tools:
                    link = os.path.join(bin_dir, t)
                    if t != missing and not os.path.lexists(link):
                        os.symlink(shutil.which(t), link)
                err = self.refused(env={"PATH": bin_dir})
                self.assertIn("%s not found" % missing, err)
                self.assertIn("install the Debian package %s" % package, err)

    def test_unknown_option(self):
        err = self.refused("--dirty")
        self.assertIn("unknown option --dirty", err)


if __name__ == "__main__":
    unittest.main()
