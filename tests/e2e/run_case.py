"""Runs test cases as one ctest row. The status is 0 when they passed, 1 when
one failed, and SKIPPED when nothing ran but skips (a row that needs root, run
by another user), so that ctest reports the row as skipped, not passed.
   python3 run_case.py module.Case..."""

import sys
import unittest

SKIPPED = 77  # the row's SKIP_RETURN_CODE in tests/e2e.cmake


class Result(unittest.TextTestResult):
    """Counts what passed: a whole test, or a subtest of one that also skipped."""

    passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1

    def addSubTest(self, test, subtest, outcome):
        super().addSubTest(test, subtest, outcome)
        if outcome is None:
            self.passed += 1


def status(result):
    if not result.wasSuccessful():
        return 1
    return SKIPPED if result.skipped and not result.passed else 0


def main(names):
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    return status(unittest.TextTestRunner(verbosity=2, resultclass=Result).run(suite))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
