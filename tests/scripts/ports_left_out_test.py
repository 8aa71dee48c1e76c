#!/usr/bin/env python3
"""What the ports leave out, against the table that names it: the port's run,
its report, and the failures of a test missing without a row and of a row
naming nothing."""

import contextlib
import io
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import ports_left_out as plo  # noqa: E402

TABLE = """# Tests the ports leave out

| port | program | tests | why |
|---|---|---|---|
| win64 | shell | `SaveKillTest.*` | Windows has no fork |
| win64 | shell | `SaveTest.GoneFolder` | Windows keeps the working folder |
| arm64 | shell | `DamagedFiles.*` | FIFOs wait under qemu-user |
| arm64 | shell | `Lock?est.Held` | one character |
| win64 | game | `FrameLoop/HangUp.*` | no hang-up signal |
| win64 | tools | `*` | native builds only |
"""

LINUX_SHELL = [
    "SaveTest.Whole",
    "SaveTest.GoneFolder",
    "SaveKillTest.Killed",
    "SaveKillTest.Leftovers",
    "DamagedFiles.Each",
    "LockTest.Held",
]


def plan(port, program, linux, built, table=TABLE):
    return plo.plan(port, program, linux, built, plo.parse_table(table))


class Table(unittest.TestCase):
    def test_rows_are_read_with_their_line(self):
        rows = plo.parse_table(TABLE)
        self.assertEqual(len(rows), 6)
        self.assertEqual(rows[0], plo.Row("win64", "shell", "SaveKillTest.*",
                                          "Windows has no fork", 5))
        self.assertEqual(rows[5].pattern, "*")

    def test_a_damaged_row_fails(self):
        cases = [
            ("| win64 | shell | SaveKillTest.* | no backquotes |", "not a row"),
            ("| win64 | shell | `SaveKillTest.*` | |", "no reason"),
            ("| win64 | shells | `SaveKillTest.*` | why |", "no such test program 'shells'"),
            ("| win32 | shell | `SaveKillTest.*` | why |", "no such port 'win32'"),
            ("| win64 | shell | `SaveKillTest.*` | why | more |", "not a row"),
        ]
        for line, said in cases:
            with self.subTest(line), self.assertRaisesRegex(plo.TableError, "line 3: " + said):
                plo.parse_table("| port | program | tests | why |\n|---|---|---|---|\n" + line)

    def test_the_repositorys_table_reads(self):
        rows = plo.parse_table(plo.TABLE.read_text())
        self.assertTrue(any(r.port == "arm64" for r in rows))
        self.assertTrue(any(r.port == "win64" for r in rows))

    def test_patterns_are_gtests(self):
        cases = [
            ("SaveKillTest.*", "SaveKillTest.Killed", True),
            ("SaveKillTest.*", "SaveKillTestX.Killed", False),
            ("SaveKill*", "SaveKillTest.Killed", True),
            ("Lock?est.Held", "LockTest.Held", True),
            ("Lock?est.Held", "LockTTest.Held", False),
            ("FrameLoop/HangUp.*", "FrameLoop/HangUp.Quits/Default", True),
            ("A.B", "AxB", False),  # a dot is a dot
            ("A.B", "A.Bc", False),  # the whole name
            ("A.B", "xA.B", False),
        ]
        for pattern, name, matches in cases:
            with self.subTest(pattern=pattern, name=name):
                row = plo.Row("win64", "shell", pattern, "why", 1)
                self.assertEqual(row.matches(name), matches)


class Plans(unittest.TestCase):
    def test_compiled_out_tests_named_in_the_table_pass(self):
        built = ["SaveTest.Whole", "DamagedFiles.Each", "LockTest.Held", "WindowsFiles.Own"]
        p = plan("win64", "shell", LINUX_SHELL, built)
        self.assertEqual(p.errors, [])
        self.assertEqual(p.missing, ["SaveTest.GoneFolder", "SaveKillTest.Killed",
                                     "SaveKillTest.Leftovers"])
        self.assertEqual(p.alone, [])
        self.assertEqual(p.runs, built)
        self.assertEqual(p.own, ["WindowsFiles.Own"])
        self.assertEqual(p.gtest_filter(), "*")
        self.assertEqual(p.why["SaveKillTest.Killed"], "Windows has no fork")

    def test_built_tests_named_in_the_table_are_left_out_of_the_run(self):
        p = plan("arm64", "shell", LINUX_SHELL, LINUX_SHELL)
        self.assertEqual(p.errors, [])
        self.assertEqual(p.missing, [])
        self.assertEqual(p.alone, ["DamagedFiles.Each", "LockTest.Held"])
        self.assertEqual(p.runs, ["SaveTest.Whole", "SaveTest.GoneFolder", "SaveKillTest.Killed",
                                  "SaveKillTest.Leftovers"])
        self.assertEqual(p.gtest_filter(), "-DamagedFiles.Each:LockTest.Held")

    def test_a_missing_test_without_a_row_fails(self):
        built = ["SaveTest.Whole", "SaveKillTest.Killed", "SaveKillTest.Leftovers",
                 "DamagedFiles.Each"]  # LockTest.Held and SaveTest.GoneFolder compiled out
        p = plan("win64", "shell", LINUX_SHELL, built)
        self.assertEqual(p.errors, [
            "LockTest.Held is in the Linux build but not in win64's, and tests/PORTS.md does not "
            "name it: add a row with the reason, or build it"])
        # The row of the other port does not count.
        p = plan("win64", "shell", LINUX_SHELL, LINUX_SHELL[:4] + ["LockTest.Held"])
        self.assertEqual(p.errors, [
            "DamagedFiles.Each is in the Linux build but not in win64's, and tests/PORTS.md does "
            "not name it: add a row with the reason, or build it"])

    def test_a_row_that_names_no_test_fails(self):
        table = TABLE + "| win64 | shell | `SaveTest.Renamed` | stale |\n"
        p = plan("win64", "shell", LINUX_SHELL, ["SaveTest.Whole", "DamagedFiles.Each",
                                                 "LockTest.Held"], table)
        self.assertEqual(p.errors, [
            "tests/PORTS.md line 11 names `SaveTest.Renamed`, which is no test of shell in the "
            "Linux build or in win64's: remove the row"])

    def test_a_row_may_name_a_test_of_the_ports_own(self):
        table = TABLE + "| win64 | shell | `WindowsFiles.Own` | hangs under Wine |\n"
        p = plan("win64", "shell", LINUX_SHELL, LINUX_SHELL + ["WindowsFiles.Own"], table)
        self.assertEqual(p.errors, [])
        self.assertEqual(p.alone, ["SaveTest.GoneFolder", "SaveKillTest.Killed",
                                   "SaveKillTest.Leftovers", "WindowsFiles.Own"])

    def test_a_program_the_port_does_not_build(self):
        p = plan("win64", "tools", ["Datagen.A", "Datagen.B"], [])
        self.assertEqual(p.errors, [])
        self.assertEqual(p.missing, ["Datagen.A", "Datagen.B"])
        self.assertEqual(p.gtest_filter(), "")
        unnamed = plan("arm64", "game", ["CommandLine.A"], [])
        self.assertEqual(len(unnamed.errors), 1)


class Reports(unittest.TestCase):
    def test_the_report_counts_and_names_every_test_left_out_with_its_reason(self):
        built = ["SaveTest.Whole", "DamagedFiles.Each", "LockTest.Held", "WindowsFiles.Own"]
        p = plan("win64", "shell", LINUX_SHELL, built)
        self.assertEqual(plo.report("win64", "shell", p), [
            "win64 shell: the Linux build has 6 tests, win64's build 4, of which its run takes 4; "
            "left out 3 (tests/PORTS.md):",
            "  not built: SaveTest.GoneFolder (Windows keeps the working folder)",
            "  not built: SaveKillTest.Killed SaveKillTest.Leftovers (Windows has no fork)",
            "  only in win64's build: WindowsFiles.Own",
        ])
        p = plan("arm64", "shell", LINUX_SHELL, LINUX_SHELL)
        self.assertEqual(plo.report("arm64", "shell", p), [
            "arm64 shell: the Linux build has 6 tests, arm64's build 6, of which its run takes 4; "
            "left out 2 (tests/PORTS.md):",
            "  built, not run: DamagedFiles.Each (FIFOs wait under qemu-user)",
            "  built, not run: LockTest.Held (one character)",
        ])
        p = plan("win64", "map", ["Map.A"], ["Map.A"])
        self.assertEqual(plo.report("win64", "map", p), [
            "win64 map: the Linux build has 1 tests, win64's build 1, of which its run takes 1; "
            "left out 0"])
        p = plan("win64", "tools", ["Datagen.A"], [])
        self.assertEqual(plo.report("win64", "tools", p), [
            "win64 tools: the Linux build has 1 tests, win64's build does not build the program; "
            "left out 1 (tests/PORTS.md):",
            "  not built: Datagen.A (native builds only)"])


class Command(unittest.TestCase):
    def run_main(self, linux, built):
        with tempfile.TemporaryDirectory() as d:
            folder = Path(d)
            (folder / "PORTS.md").write_text(TABLE)
            (folder / "linux").write_text("".join(n + "\n" for n in linux))
            (folder / "port").write_text("".join(n + "\n" for n in built))
            said = io.StringIO()
            table, plo.TABLE = plo.TABLE, folder / "PORTS.md"
            try:
                with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
                    code = plo.main(["ports_left_out.py", "win64", "game", str(folder / "linux"),
                                     str(folder / "port"), str(folder / "filter"),
                                     str(folder / "alone")])
            finally:
                plo.TABLE = table
            return code, (folder / "filter").read_text(), (folder / "alone").read_text()

    def test_the_command_writes_the_filter_and_fails_on_an_unnamed_missing_test(self):
        linux = ["FrameLoop/HangUp.Quits/Default", "StartupFailure.Box"]
        self.assertEqual(self.run_main(linux, ["StartupFailure.Box"]), (0, "*", ""))
        self.assertEqual(self.run_main(linux, [])[0], 1)  # StartupFailure.Box is named nowhere
        self.assertEqual(self.run_main(linux, linux),
                         (0, "-FrameLoop/HangUp.Quits/Default", "FrameLoop/HangUp.Quits/Default\n"))


if __name__ == "__main__":
    unittest.main()
