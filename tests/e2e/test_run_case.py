"""The status a ctest row gets from its test cases: a fault here would show a
failure or a pass as a skip."""

import io
import unittest

import run_case


def passes(case):
    pass


def fails(case):
    case.fail("a fault")


def skips(case):
    case.skipTest("needs root")


def skips_a_row(case):
    for row in ("root only", "anyone"):
        with case.subTest(row):
            if row == "root only":
                case.skipTest("needs root")


def skips_every_row(case):
    for row in ("one", "two"):
        with case.subTest(row):
            case.skipTest("needs root")


def status_of(*bodies):
    class Case(unittest.TestCase):
        pass

    for number, body in enumerate(bodies):
        setattr(Case, f"test_{number}", body)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(Case)
    runner = unittest.TextTestRunner(stream=io.StringIO(), resultclass=run_case.Result)
    return run_case.status(runner.run(suite))


class RunCase(unittest.TestCase):
    def test_statuses(self):
        cases = {
            "all_pass": ((passes, passes), 0),
            "one_fails": ((passes, fails), 1),
            "a_failure_among_skips": ((skips, fails), 1),
            "all_skip": ((skips, skips), run_case.SKIPPED),
            "some_skip": ((skips, passes), 0),
            "a_subtest_skips_beside_one_that_passes": ((skips_a_row,), 0),
            "every_subtest_skips": ((skips_every_row,), run_case.SKIPPED),
        }
        for name, (bodies, expected) in cases.items():
            with self.subTest(name):
                self.assertEqual(status_of(*bodies), expected)


if __name__ == "__main__":
    unittest.main()
