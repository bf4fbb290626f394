"""scripts/bootstrap.sh on a Debian 12 without sudo, as Debian installs it
when a root password is set: a user who is not root is told plainly which
packages are missing and what to run as root, and nothing is tried; with
sudo, or as root, the packages are installed; with nothing missing, nothing
is run. The Debian tools are stand-ins on a PATH of their own, so nothing is
installed."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("QB_SOURCE_DIR") or os.path.normpath(os.path.join(HERE, "..", ".."))
BOOTSTRAP = os.path.join(SOURCE_DIR, "scripts", "bootstrap.sh")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)


class BootstrapTest(unittest.TestCase):
    def run_bootstrap(self, uid, sudo, missing):
        """bootstrap.sh as user uid, with or without sudo, where dpkg-query
        finds the packages of `missing` not installed; the output and each
        call of apt-get (through sudo or not)."""
        tmp = tempfile.mkdtemp(prefix="qb-bootstrap-")
        self.addCleanup(shutil.rmtree, tmp, True)
        bin_dir = os.path.join(tmp, "bin")
        os.makedirs(bin_dir)
        calls = os.path.join(tmp, "calls")
        for tool in ("grep", "cat"):
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        write(os.path.join(bin_dir, "id"), "#!/bin/sh\necho %d\n" % uid)
        write(os.path.join(bin_dir, "dpkg-query"),
              '#!/bin/sh\nfor p; do :; done\ncase " %s " in *" $p "*) exit 1 ;; esac\n'
              "printf 'install ok installed'\n" % " ".join(missing))
        write(os.path.join(bin_dir, "apt-get"), '#!/bin/sh\necho "apt-get $*" >>%s\n' % calls)
        if sudo:
            write(os.path.join(bin_dir, "sudo"), '#!/bin/sh\necho "sudo" >>%s\nexec "$@"\n' % calls)
        r = subprocess.run([shutil.which("bash"), BOOTSTRAP], env={"PATH": bin_dir},
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        ran = []
        if os.path.exists(calls):
            with open(calls) as f:
                ran = f.read().splitlines()
        return r, ran

    def test_without_sudo_says_what_to_run_as_root(self):
        missing = ["xdotool", "fonts-open-sans"]
        r, ran = self.run_bootstrap(uid=1000, sudo=False, missing=missing)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertEqual(ran, [])
        for w in ("missing: xdotool fonts-open-sans", "needs root", "no sudo", "su -",
                  "apt-get update && apt-get install -y --no-install-recommends "
                  "xdotool fonts-open-sans"):
            self.assertIn(w, r.stderr)
        self.assertNotIn("command not found", r.stderr)

    def test_installs_or_leaves_alone(self):
        cases = (
            # name, uid, sudo, missing, the calls expected
            ("user with sudo", 1000, True, ["xvfb"],
             ["sudo", "apt-get update -qq", "sudo",
              "apt-get install -y -qq --no-install-recommends xvfb"]),
            ("root", 0, False, ["xvfb", "nasm"],
             ["apt-get update -qq", "apt-get install -y -qq --no-install-recommends xvfb nasm"]),
            ("nothing missing, no sudo", 1000, False, [], []),
        )
        for name, uid, sudo, missing, calls in cases:
            with self.subTest(name):
                r, ran = self.run_bootstrap(uid, sudo, missing)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertEqual(ran, calls)


if __name__ == "__main__":
    unittest.main()
