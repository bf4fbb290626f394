#!/usr/bin/env python3
"""Runs one test file with unittest and tells CTest how it went through the
exit code: 0 when every test passed, SKIPPED (CTest's SKIP_RETURN_CODE, shown
as "Not Run") when none failed but some were skipped or none ran, 1 on any
failure. A skip never shows as a pass, and a failure is never hidden by one.

    run_test.py tests/x/test_y.py [-v] [unittest options...]
"""

import importlib.util
import os
import sys
import unittest

SKIPPED = 77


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
    if result.skipped or result.testsRun == 0:
        print("run_test: %d run, %d skipped: reported as not run"
              % (result.testsRun, len(result.skipped)), file=sys.stderr)
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
