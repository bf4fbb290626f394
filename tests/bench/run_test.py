#!/usr/bin/env python3
"""Runs one test file with unittest and tells CTest how it went through the
exit code: 0 when every test passed, 1 on any failure, and when none failed
but some were skipped or none ran: SKIPPED (CTest's SKIP_RETURN_CODE, shown
as "***Skipped") on a developer's machine, 1 where the environment says CI
(CI=true), since there a test that cannot run is a fault of the machine. The
reason of each skip is printed either way; a failure is never hidden by one.

    run_test.py tests/x/test_y.py [-v] [unittest options...]
"""

import importlib.util
import os
import sys
import unittest

SKIPPED = 77


def in_ci():
    """CI services set CI=true; "", "0", "false" and "no" mean a person's run."""
    return os.environ.get("CI", "").strip().lower() not in ("", "0", "false", "no")


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = os.path.abspath(argv[1])
    sys.path.insert(0, os.path.dirname(path))
    name = os.path.splitext(os.path.basename(path))[0]
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    sys.modules[name] = module
    found.loader.exec_module(module)
    program = unittest.main(module=module, argv=[path] + argv[2:], exit=False)
    result = program.result
    if not result.wasSuccessful():
        return 1
    if not result.skipped and result.testsRun > 0:
        return 0
    # A skip in setUpClass stands for the class's tests, which never ran.
    ran_and_skipped = sum(1 for test, _ in result.skipped if isinstance(test, unittest.TestCase))
    passed = result.testsRun - ran_and_skipped - len(result.expectedFailures)
    for test, reason in result.skipped:
        print("run_test: cannot run %s: %s" % (test.id(), reason), file=sys.stderr)
    if result.testsRun == 0 and not result.skipped:
        print("run_test: no test ran", file=sys.stderr)
    if in_ci():
        print("run_test: %d passed, %d cannot run: failed, since CI is set"
              % (passed, len(result.skipped)), file=sys.stderr)
        return 1
    print("run_test: %d passed, %d skipped: reported as skipped"
          % (passed, len(result.skipped)), file=sys.stderr)
    return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv))
