"""The converter recipe on any Debian 12: the archive addresses come from
apt whatever the form of the machine's source list, a download that fails
once is tried again and leaves no partial file, a pinned version Debian
has replaced, an archive that cannot be reached and a download that keeps
failing stop the build naming what is missing and the way out, each component has a cache key
of its own, and a build removes only what it made in a work folder the user
named. Nothing is built or fetched: apt is pointed at scratch
configurations and indexes, and the tools that would reach the network are
stand-ins."""

import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("QB_SOURCE_DIR") or os.path.normpath(os.path.join(HERE, "..", ".."))
CONVERTER = os.path.join(SOURCE_DIR, "converter")

# Addresses no real archive has: only their passing through matters.
MAIN = "http://archive.invalid/debian"
SECURITY = "http://security.invalid/debian-security"

ONE_LINE = "deb %s bookworm main\ndeb %s bookworm-security main\n" % (MAIN, SECURITY)
DEB822 = ("Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\n\n"
          "Types: deb\nURIs: %s\nSuites: bookworm-security\nComponents: main\n" % (MAIN, SECURITY))


def read(path):
    with open(path) as f:
        return f.read()


def write(path, text, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    if mode:
        os.chmod(path, mode)


class RecipeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qb-recipe-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.env = dict(os.environ, QB_CACHE_DIR=os.path.join(self.tmp, "cache"),
                        QB_RETRY_PAUSE="0")

    def lib(self, script, env=None):
        return subprocess.run(["bash", "-c", 'source "$1/lib.sh" && ' + script, "-", CONVERTER],
                              env=env or self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def apt_config(self, name, sources_list="", parts=None):
        """An apt configuration of its own: its source list, its parts
        folder, lists never downloaded."""
        root = os.path.join(self.tmp, name)
        write(os.path.join(root, "sources.list"), sources_list)
        os.makedirs(os.path.join(root, "parts"))
        for file_name, text in (parts or {}).items():
            write(os.path.join(root, "parts", file_name), text)
        os.makedirs(os.path.join(root, "lists", "partial"))
        conf = os.path.join(root, "apt.conf")
        write(conf, 'Dir::Etc::SourceList "%s/sources.list";\nDir::Etc::SourceParts "%s/parts";\n'
              'Dir::State::Lists "%s/lists";\n' % (root, root, root))
        return dict(self.env, APT_CONFIG=conf)

    def test_archive_addresses_from_either_form(self):
        cases = (
            ("one-line sources.list only", dict(sources_list=ONE_LINE)),
            ("deb822 sources only", dict(parts={"debian.sources": DEB822})),
        )
        for name, config in cases:
            with self.subTest(name):
                env = self.apt_config(name.replace(" ", "-"), **config)
                r = self.lib("qb_archive_site bookworm; qb_archive_site bookworm-security", env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout.split(), [MAIN, SECURITY])

    def test_no_bookworm_archive_is_named(self):
        env = self.apt_config("other", sources_list="deb %s trixie main\n" % MAIN)
        r = self.lib("qb_apt_update", env)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("apt knows no archive for bookworm", r.stderr)
        self.assertIn("must list Debian 12 (bookworm)", r.stderr)
        self.assertIn("converter source zip", r.stderr)

    def test_an_archive_that_cannot_be_read_names_the_way_out(self):
        """No network: apt knows the archives, but its update cannot read
        them; the error names them and the two ways on."""
        env = self.apt_config("offline", sources_list=ONE_LINE)
        fake_bin = os.path.join(self.tmp, "bin")
        write(os.path.join(fake_bin, "apt-get"),
              '#!/bin/sh\nfor a; do [ "$a" = update ] && exit 100; done\n'
              'exec /usr/bin/apt-get "$@"\n', stat.S_IRWXU)
        env = dict(env, QB_TRIES="1", PATH=fake_bin + os.pathsep + os.environ["PATH"])
        r = self.lib("qb_apt_update", env)
        self.assertNotEqual(r.returncode, 0)
        for w in ("apt-get update of the private source list failed", MAIN, SECURITY,
                  "no network", "Check the network", "converter source zip",
                  "cp sources/* cache/sources/"):
            self.assertIn(w, r.stderr)

    def fake_apt_helper(self, fail_times):
        """A stand-in for apt-helper download-file: it writes half a file,
        fails the first fail_times calls, then writes the whole file."""
        count = os.path.join(self.tmp, "calls")
        write(count, "0")
        helper = os.path.join(self.tmp, "apt-helper")
        write(helper, """#!/bin/bash
n=$(($(cat '%s') + 1)); echo $n >'%s'
# download-file URI FILE HASH, after apt's -o options.
while [ "$1" != download-file ]; do shift; done
printf half >"$3"
[ "$n" -gt %d ] || exit 100
printf whole >"$3"
""" % (count, count, fail_times), stat.S_IRWXU)
        return helper, count

    def download(self, fail_times):
        helper, count = self.fake_apt_helper(fail_times)
        target = os.path.join(self.tmp, "got", "file.tar.xz")
        os.makedirs(os.path.dirname(target))
        r = subprocess.run(["bash", "-c", 'source "$1/lib.sh" && qb_apt_opts && '
                            'qb_retry qb_download http://archive.invalid/f "$2" 00',
                            "-", CONVERTER, target], env=dict(self.env, QB_APT_HELPER=helper),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        calls = int(read(count))
        content = read(target) if os.path.exists(target) else None
        return r, calls, content

    def test_a_download_that_fails_once_is_tried_again(self):
        r, calls, content = self.download(fail_times=1)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual((calls, content), (2, "whole"))
        self.assertIn("trying again (2 of 3)", r.stdout)

    def test_a_download_that_keeps_failing_leaves_no_partial_file(self):
        r, calls, content = self.download(fail_times=99)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual((calls, content), (3, None))

    def recipe(self, component, var):
        r = self.lib('qb_recipe_get "$0" "$1"'.replace("$0", component).replace("$1", var))
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.splitlines()

    def index_with(self, stanzas):
        """The private apt setup the build writes, over the scratch archive,
        with Sources indexes already in place and an apt-get whose update
        does nothing: apt reads only these indexes."""
        self.configs = getattr(self, "configs", 0) + 1
        env = self.apt_config("machine-%d" % self.configs, sources_list=ONE_LINE)
        lists = os.path.join(self.tmp, "cache", "apt", "lists")
        for suite, text in stanzas.items():
            site = SECURITY if suite.endswith("-security") else MAIN
            name = re.sub(r"^http://", "", site).replace("/", "_")
            write(os.path.join(lists, "%s_dists_%s_main_source_Sources" % (name, suite)), text)
        fake_bin = os.path.join(self.tmp, "bin")
        write(os.path.join(fake_bin, "apt-get"),
              '#!/bin/sh\nfor a; do [ "$a" = update ] && exit 0; done\nexec /usr/bin/apt-get "$@"\n',
              stat.S_IRWXU)
        helper, count = self.fake_apt_helper(fail_times=99)
        return dict(env, PATH=fake_bin + os.pathsep + os.environ["PATH"], QB_APT_HELPER=helper,
                    QB_TRIES="1"), count

    @staticmethod
    def stanza(package, version, files):
        lines = ["Package: %s" % package, "Binary: %s" % package, "Version: %s" % version,
                 "Maintainer: Test <test@example.invalid>", "Architecture: any",
                 "Format: 3.0 (quilt)", "Directory: pool/main/%s/%s" % (package[0], package),
                 "Checksums-Sha256:"]
        lines += [" %s 100 %s" % (sha, name) for name, sha in files]
        return "\n".join(lines) + "\n\n"

    def test_a_replaced_pin_stops_the_build_with_a_way_out(self):
        """FFmpeg's pinned version gone from the index, as a security update
        does it: the build names the file, the version the index holds now,
        and how to build from the release's converter source zip; nothing is
        downloaded. With the pinned version still listed, it goes on to
        download."""
        package = self.recipe("ffmpeg", "recipe_package")[0]
        version = self.recipe("ffmpeg", "recipe_version")[0]
        suite = self.recipe("ffmpeg", "recipe_suite")[0]
        files = [line.split() for line in self.recipe("ffmpeg", "recipe_files")]
        newer = version + "+1"
        renamed = [(name.replace(version.split(":")[-1], newer.split(":")[-1]), "1" * 64)
                   for name, _ in files]
        cases = (
            ("replaced by a newer version", {suite: self.stanza(package, newer, renamed)},
             ["now holds %s %s for %s" % (package, newer, suite)]),
            ("package gone from its suite", {suite: ""}, ["now holds no %s for %s" % (package, suite)]),
        )
        for name, stanzas, words in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.tmp, "cache"), ignore_errors=True)
                env, count = self.index_with(stanzas)
                r = self.lib("qb_fetch_sources ffmpeg", env)
                self.assertNotEqual(r.returncode, 0, r.stdout)
                for w in words + [files[0][0] + " is no longer in Debian's source index",
                                  "the recipe pins %s %s (%s)" % (package, version, suite),
                                  "converter source zip", "cp sources/* cache/sources/",
                                  'QB_CACHE_DIR="$PWD/cache" bash converter/build.sh',
                                  "converter/recipes/ffmpeg.sh"]:
                    self.assertIn(w, r.stderr)
                self.assertEqual(read(count), "0", "nothing may be downloaded")
        with self.subTest("pinned version still listed"):
            shutil.rmtree(os.path.join(self.tmp, "cache"), ignore_errors=True)
            env, count = self.index_with({suite: self.stanza(package, version, files)})
            r = self.lib("qb_fetch_sources ffmpeg", env)
            self.assertNotEqual(r.returncode, 0)
            self.assertNotIn("no longer", r.stderr)
            self.assertIn("downloading %s" % files[0][0], r.stdout)
            self.assertIn("cannot download %s" % files[0][0], r.stderr)
            for w in ("Check the network", "converter source zip",
                      'QB_CACHE_DIR="$PWD/cache" bash converter/build.sh'):
                self.assertIn(w, r.stderr)

    def keys(self, tree, env=None):
        r = subprocess.run(["bash", "-c", 'source "$1/lib.sh" && for c in "${QB_COMPONENTS[@]}"; '
                            'do echo "$c $(qb_component_key "$c")"; done', "-", tree],
                           env=env or self.env, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        return dict(line.split() for line in r.stdout.splitlines())

    def test_each_component_has_a_key_of_its_own(self):
        """What an edit rebuilds: a component's own recipe or patches, it and
        FFmpeg, which links it; the shared build step or the toolchain,
        everything; the scripts that only run the build, nothing."""
        libraries = ["zlib", "lame", "rubberband", "x264", "dav1d", "zimg"]
        everything = set(libraries + ["ffmpeg"])

        def append(path, text):
            with open(path, "a") as f:
                f.write(text)

        fake_bin = os.path.join(self.tmp, "bin")
        write(os.path.join(fake_bin, "dpkg-query"),
              '#!/bin/sh\n/usr/bin/dpkg-query "$@" | sed "s/$/+test/"\n', stat.S_IRWXU)
        newer_toolchain = dict(self.env, PATH=fake_bin + os.pathsep + os.environ["PATH"])
        cases = (
            # name, edit of the copied converter folder, environment, keys that change
            ("one of FFmpeg's patches", lambda t: append(
                os.path.join(t, "patches", "ffmpeg-rubberband-engine.patch"), "\n"), None,
             {"ffmpeg"}),
            ("x264's recipe", lambda t: append(os.path.join(t, "recipes", "x264.sh"), "# x\n"),
             None, {"x264", "ffmpeg"}),
            ("zimg's recipe", lambda t: append(os.path.join(t, "recipes", "zimg.sh"), "# x\n"),
             None, {"zimg", "ffmpeg"}),
            ("the shared build step", lambda t: append(os.path.join(t, "component.sh"), "# x\n"),
             None, everything),
            ("build.sh", lambda t: append(os.path.join(t, "build.sh"), "# x\n"), None, set()),
            ("lib.sh", lambda t: append(os.path.join(t, "lib.sh"), "# x\n"), None, set()),
            ("a newer toolchain", lambda t: None, newer_toolchain, everything),
        )
        for name, edit, env, changed in cases:
            with self.subTest(name):
                tree = os.path.join(self.tmp, "tree-" + re.sub(r"\W+", "-", name), "converter")
                shutil.copytree(CONVERTER, tree, ignore=shutil.ignore_patterns("__pycache__"))
                before = self.keys(tree)
                self.assertEqual(set(before), everything)
                edit(tree)
                after = self.keys(tree, env)
                self.assertEqual({c for c in before if before[c] != after[c]}, changed)

    def test_a_build_takes_cached_libraries_and_builds_ffmpeg_alone(self):
        """With every library cached under its key, a build (stopped at its
        sources by an apt-get that fails) sets out to build FFmpeg alone."""
        keys = self.keys(CONVERTER)
        for c, key in keys.items():
            if c != "ffmpeg":
                write(os.path.join(self.tmp, "cache", "components", "%s-%s" % (c, key), "done"), "")
        fake_bin = os.path.join(self.tmp, "bin")
        write(os.path.join(fake_bin, "apt-get"), "#!/bin/sh\nexit 100\n", stat.S_IRWXU)
        env = dict(self.env, QB_TRIES="1", PATH=fake_bin + os.pathsep + os.environ["PATH"],
                   QB_CONVERTER_WORK=os.path.join(self.tmp, "work"))
        r = subprocess.run(["bash", os.path.join(CONVERTER, "build.sh"), "--output",
                            os.path.join(self.tmp, "out")], env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        self.assertNotEqual(r.returncode, 0, r.stdout)
        self.assertIn("converter: building ffmpeg from Debian's sources", r.stdout)
        for c in keys:
            if c != "ffmpeg":
                self.assertIn("cached: %s %s" % (c, keys[c]), r.stdout)

    def test_a_build_removes_only_what_it_made_in_the_work_folder(self):
        """The user's own files in the folder named by QB_CONVERTER_WORK
        survive a build that stops at its first step (apt is a stand-in
        that fails, so nothing is fetched)."""
        work = os.path.join(self.tmp, "my folder")
        write(os.path.join(work, "notes.txt"), "mine")
        write(os.path.join(work, "project", "keep.c"), "int x;")
        # A tree the build made before (a component's) is made afresh.
        write(os.path.join(work, "zlib", "stale.o"), "")
        fake_bin = os.path.join(self.tmp, "bin")
        write(os.path.join(fake_bin, "apt-get"), "#!/bin/sh\nexit 100\n", stat.S_IRWXU)
        env = dict(self.env, QB_CONVERTER_WORK=work, QB_TRIES="1",
                   PATH=fake_bin + os.pathsep + os.environ["PATH"])
        r = subprocess.run(["bash", os.path.join(CONVERTER, "build.sh"), "--output",
                            os.path.join(self.tmp, "out")], env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        self.assertNotEqual(r.returncode, 0, r.stdout)
        self.assertIn("sources failed", r.stderr)
        for w in ("Check the network", "converter source zip"):
            self.assertIn(w, r.stderr)
        self.assertEqual(read(os.path.join(work, "notes.txt")), "mine")
        self.assertTrue(os.path.isfile(os.path.join(work, "project", "keep.c")))
        self.assertFalse(os.path.exists(os.path.join(work, "zlib", "stale.o")))
        self.assertTrue(os.path.isdir(os.path.join(work, "logs")))


if __name__ == "__main__":
    unittest.main()
