"""A list of named checks for the scripted tests: each check prints one line
("ok" or "FAIL") and the script's exit code says whether all held.

    checks = Checklist()
    checks.check(code == 0, "exits 0")
    sys.exit(checks.finish())
"""


class Checklist:
    def __init__(self):
        self.failures = []
        self.count = 0

    def check(self, cond, what):
        self.count += 1
        print(("ok   " if cond else "FAIL ") + what, flush=True)
        if not cond:
            self.failures.append(what)
        return bool(cond)

    def finish(self):
        """Prints the summary; returns the exit code (1 on any failure, or
        when nothing was checked)."""
        if self.failures:
            print("%d of %d check(s) failed" % (len(self.failures), self.count))
            return 1
        if not self.count:
            print("nothing was checked")
            return 1
        print("all %d passed" % self.count)
        return 0
