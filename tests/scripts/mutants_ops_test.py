#!/usr/bin/env python3
"""The faults the mutation tool plants: which, where, and that every mutant
keeps the lines of its file in place."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import mutants  # noqa: E402
import mutants_ops  # noqa: E402


def planted(body: str, operator: str = "") -> list[str]:
    """The mutated function bodies, in order, for one operator kind, with white
    space folded."""
    text = "void F() {\n" + body + "\n}\n"
    out = []
    for m in mutants_ops.mutants("f.cpp", text):
        if m.operator.startswith(operator):
            out.append(" ".join(m.apply(text)[len("void F() {") : -len("}\n")].split()))
    return out


class Operators(unittest.TestCase):
    def test_comparisons_turn_strict_or_non_strict_and_negate(self):
        cases = [
            ("a = b < c;", ["a = b <= c;", "a = b >= c;"]),
            ("a = b <= c;", ["a = b < c;", "a = b > c;"]),
            ("a = b > c;", ["a = b >= c;", "a = b <= c;"]),
            ("a = b >= c;", ["a = b > c;", "a = b < c;"]),
            ("a = b == c;", ["a = b != c;"]),
            ("a = b != c;", ["a = b == c;"]),
        ]
        for body, want in cases:
            with self.subTest(body):
                self.assertEqual(planted(body, "comparison"), want)

    def test_arithmetic_operators_are_swapped(self):
        cases = [
            ("a = b + c;", ["a = b - c;"]),
            ("a = b - c;", ["a = b + c;"]),
            ("a = b * c;", ["a = b / c;"]),
            ("a = b / c;", ["a = b * c;"]),
            ("a = b % c;", ["a = b * c;"]),
            ("a += b;", ["a -= b;"]),
            ("a -= b;", ["a += b;"]),
            ("a *= b;", ["a /= b;"]),
            ("a /= b;", ["a *= b;"]),
            ("a = (b) - c[1];", ["a = (b) + c[1];"]),
        ]
        for body, want in cases:
            with self.subTest(body):
                self.assertEqual(planted(body, "arithmetic"), want)

    def test_what_is_not_an_operator_stays(self):
        for body in [
            "std::array<int, N> a;",
            "Foo* p = &b;",
            "const Foo& r = *p;",
            "a = -b;",
            "return -b;",
            "x = std::vector<std::pair<int, int>>();",
            "a = b << c;",
            "a = b->c;",
            "a++;",
            "// a < b + c",
            "s = \"a < b + c\";",
            "s = R\"(a < b)\";",
            "c = '<';",
        ]:
            with self.subTest(body):
                self.assertEqual(planted(body, "comparison") + planted(body, "arithmetic"), [])

    def test_preprocessor_lines_and_comments_plant_nothing(self):
        text = '#include <vector>\n#define N 3 + \\\n  4\n/* 1 < 2\n 3 */ // true\n'
        self.assertEqual(mutants_ops.mutants("f.cpp", text), [])

    def test_constants_change_by_one_to_zero_and_doubled(self):
        cases = [
            ("3", ["4", "2", "0", "6"]),
            ("0", ["1", "(-1)"]),
            ("1", ["2", "0"]),
            ("10u", ["11u", "9u", "0u", "20u"]),
            ("0u", ["1u"]),
            ("0x10", ["0x11", "0xf", "0x0", "0x20"]),
            ("0.5", ["1.5", "-0.5", "0.0", "1.0"]),
            ("2.5f", ["3.5f", "1.5f", "0.0f", "5.0f"]),
            ("1e3", ["1001.0", "999.0", "0.0", "2000.0"]),
            ("1'000", ["1001", "999", "0", "2000"]),
        ]
        for literal, want in cases:
            with self.subTest(literal):
                want = [f"x = {w};" for w in want]
                self.assertEqual(planted(f"x = {literal};", "constant"), want)

    def test_booleans_are_negated(self):
        cases = [
            ("a = true;", ["a = false;"]),
            ("a = false;", ["a = true;"]),
            ("a = !b;", ["a = b;"]),
            ("a = b != c;", []),
        ]
        for body, want in cases:
            with self.subTest(body):
                self.assertEqual(planted(body, "boolean"), want)

    def test_call_statements_are_deleted(self):
        cases = [
            ("Foo(1, 2);", [";"]),
            ("a.b->c(x);", [";"]),
            ("ns::F();", [";"]),
            ("new Task(1);", [";"]),
            ("if (a) PlaySe(1);", ["if (a) ;"]),
            ("case 1:\n  Foo();", ["case 1: ;"]),
            ("x = F();", []),
            ("return F();", []),
            ("delete p;", []),
            ("a ? b : F();", []),
            ("int x(3);", []),
        ]
        for body, want in cases:
            with self.subTest(body):
                self.assertEqual(planted(body, "call"), want)

    def test_branches_are_forced(self):
        cases = [
            ("if (a < b) F();", ["if (true) F();", "if (false) F();"]),
            ("if (a) {\n} else if (ok) {\n}", ["if (true) { } else if (ok) { }",
                                              "if (false) { } else if (ok) { }",
                                              "if (a) { } else if (true) { }",
                                              "if (a) { } else if (false) { }"]),
            ("if (a &&\n    b) F();", ["if (true ) F();", "if (false ) F();"]),
            ("if constexpr (N > 1) F();", []),
            ("while (a) F();", []),
        ]
        for body, want in cases:
            with self.subTest(body):
                self.assertEqual(planted(body, "branch"), want)

    def test_return_values_are_replaced(self):
        cases = [
            ("return a + 1;", ["return {};"]),
            ("return Foo(a,\n  b);", ["return {} ;"]),
            ("return 0;", []),
            ("return false;", []),
            ("return nullptr;", []),
            ("return;", []),
        ]
        for body, want in cases:
            with self.subTest(body):
                self.assertEqual(planted(body, "return"), want)

    def test_scope_says_who_can_see_a_change(self):
        # Which tests a mutant needs: those of its file ("function", "constant")
        # or every test ("global").
        cases = [
            ("f.cpp", "constexpr int kA = 3;", ["constant"]),
            ("f.cpp", "int G = 3;", ["global"]),
            ("f.cpp", "extern const int kE = 3;", ["global"]),
            ("f.cpp", "int G = 3;\nconstexpr int kT[] = {\n    1,\n    2};",
             ["global", "constant", "constant"]),
            ("f.cpp", "constexpr R kT[] = {{1},\n  {2}};\nint G = 3;",
             ["constant", "constant", "global"]),
            ("f.cpp", "namespace {\nstruct S {\n  int a = 0;\n};\n}  // namespace\nint G = 1;",
             ["constant", "global"]),
            ("f.cpp", "void F() const {\n  x = 1;\n}\nint G = 2;", ["function", "global"]),
            ("f.cpp", "void F() {\n  enum { kA = 1 };\n  x = 2;\n}", ["constant", "function"]),
            ("f.h", "constexpr int kA = 3;\nstruct S {\n  int a = 0;\n};", ["global", "global"]),
        ]
        for path, text, want in cases:
            with self.subTest(text):
                found = [m for m in mutants_ops.mutants(path, text) if m.operator == "constant +1"]
                self.assertEqual([m.scope for m in found], want)

    def test_declarations_outside_functions_are_not_calls(self):
        text = "void Foo();\nclass A {\n  A(int);\n  void B() { C(); }\n};\nint x = F(1);\n"
        calls = [m for m in mutants_ops.mutants("f.h", text) if m.operator == "call deleted"]
        self.assertEqual([(m.line, text[m.start : m.end]) for m in calls], [(4, "C();")])

    def test_every_mutant_keeps_every_line_in_place(self):
        text = (Path(__file__).resolve().parents[2] / "actors" / "goal_door.cpp").read_text()
        found = mutants_ops.mutants("actors/goal_door.cpp", text)
        self.assertGreater(len(found), 100)
        lines = text.split("\n")
        for m in found:
            mutated = m.apply(text).split("\n")
            self.assertEqual(len(mutated), len(lines), m.description)
            changed = [i + 1 for i, (a, b) in enumerate(zip(lines, mutated)) if a != b]
            self.assertEqual(changed[0], m.line, m.description)

    def test_marked_lines_are_left_alone(self):
        text = "void F() {\n  a = 1;  // mutants: skip: drawn under the bar\n  b = 2;\n}\n"
        self.assertEqual(mutants_ops.skipped_lines(text), {2: "drawn under the bar"})
        self.assertEqual({m.line for m in mutants_ops.mutants("f.cpp", text)}, {3})

    def test_ids_survive_lines_moving_and_tell_twins_apart(self):
        text = "void F() {\n  a = 1;\n  a = 1;\n}\n"
        ids = [i for i, _ in mutants_ops.mutants_with_ids("f.cpp", text)]
        moved = [i for i, _ in mutants_ops.mutants_with_ids("f.cpp", "// new\n" + text)]
        self.assertEqual(ids, moved)
        self.assertEqual(len(set(ids)), len(ids))


class Tool(unittest.TestCase):
    def test_one_change_per_constant_unless_all_are_asked_for(self):
        text = "void F() {\n  a = 3;\n  b = 0.5;\n  c = 0.0;\n}\n"
        with tempfile.TemporaryDirectory() as d:
            old_root = mutants.ROOT
            mutants.ROOT = Path(d)
            try:
                (Path(d) / "f.cpp").write_text(text)
                few = mutants.plant(["f.cpp"], False)
                few = [m.apply(text).split("\n")[m.line - 1] for _, m, _ in few]
                every = mutants.plant(["f.cpp"], True)
            finally:
                mutants.ROOT = old_root
        self.assertEqual(few, ["  a = 4;", "  b = 1.0;", "  c = 1.0;"])
        self.assertEqual(len(every), 4 + 4 + 2)

    def test_known_survivors_need_an_id_and_a_reason(self):
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "MUTANTS.md"
            path.write_text(
                "| file:line | what was changed | id | reason |\n"
                "|---|---|---|---|\n"
                "| a.cpp:3 | `x` → `y` | 0123456789 | below one pixel |\n"
                "| a.cpp:4 | `x` → `z` | abcdefabcd |  |\n"
                "| a.cpp:5 | `a \\| b` → `c` | `fedcba9876` | same code |\n"
                "\n## Not yet triaged\n\n- `a.cpp`:\n  `1111111111`\n  `2222222222`\n"
                "\n## Notes\n\n- `3333333333`\n"
            )
            self.assertEqual(
                mutants.read_known(path),
                {
                    "0123456789": "below one pixel",
                    "fedcba9876": "same code",
                    "1111111111": "not yet triaged",
                    "2222222222": "not yet triaged",
                },
            )

    def test_a_full_run_is_recorded_with_its_commit_and_untriaged_survivors(self):
        def result(path, mid, status="survived"):
            return mutants.Result(mid, path, 1, "boolean", "`a` → `b`", status)

        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "MUTANTS.md"
            mutants.record(
                path,
                [result("a.cpp", "1111111111"), result("b.cpp", "2222222222"),
                 result("b.cpp", "3333333333", "caught")],
                "abc1234",
            )
            text = path.read_text()
            self.assertIn("Last full run: `abc1234`\n", text)
            self.assertIn("- `a.cpp`:\n  `1111111111`\n- `b.cpp`:\n  `2222222222`\n", text)
            # Explained survivors leave the list; files outside the next run keep theirs.
            row = "| a.cpp:1 | x | 4444444444 | same code |\n"
            path.write_text(text.replace("|---|---|---|---|\n", "|---|---|---|---|\n" + row))
            again = [result("a.cpp", "4444444444"), result("a.cpp", "5555555555")]
            mutants.record(path, again, "def5678")
            text = path.read_text()
            self.assertIn("Last full run: `def5678`\n", text)
            self.assertIn("- `a.cpp`:\n  `5555555555`\n- `b.cpp`:\n  `2222222222`\n", text)
            self.assertEqual(mutants.read_known(path)["4444444444"], "same code")
            # A long entry wraps over several lines and is kept whole.
            many = [result("c.cpp", f"666666666{k}") for k in range(9)]
            mutants.record(path, many, "0a1b2c3")
            mutants.record(path, [result("a.cpp", "5555555555")], "0a1b2c3")
            known = mutants.read_known(path)
            self.assertEqual(sorted(k for k in known if k.startswith("6")),
                             [f"666666666{k}" for k in range(9)])
            self.assertIn("`6666666666`\n  `6666666667`", path.read_text())

    def test_tests_are_chosen_by_the_lines_they_run(self):
        coverage = mutants.Coverage.__new__(mutants.Coverage)
        # Line 11 holds code that gcov counts on line 12 (0 on 11 itself).
        coverage.lines = {"a.cpp": {10: {"p:T.A"}, 11: set(), 12: {"p:T.B"}, 13: set()}}
        times = {"p": {"T.A": 2.0, "T.B": 1.0, "T.C": 0.5}}
        context = mutants.Context(None, coverage, times, {}, 2, {"a.cpp": ["p"]})

        def chosen(line, scope="function"):
            m = mutants_ops.Mutant("a.cpp", line, 0, 0, "", "boolean", "", scope)
            return context.select(m, line)

        self.assertEqual(chosen(10), {"p": ["T.A"]})
        self.assertEqual(chosen(11), {"p": ["T.B", "T.A"]})  # the file's tests, cheapest first
        self.assertEqual(chosen(20), {"p": ["T.B", "T.A"]})  # no code: the file's tests
        self.assertEqual(chosen(20, "global"), {"p": ["T.C", "T.B", "T.A"]})  # every test

    def test_failing_tests_are_named_from_the_output(self):
        output = (
            "[ RUN      ] A.B\n[       OK ] A.B (1 ms)\n[ RUN      ] A.C\nx.cpp:3: Failure\n"
            "[  FAILED  ] A.C (2 ms)\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] A.C\n"
        )
        self.assertEqual(mutants.failed_tests("t", output), ["t: A.C"])
        self.assertEqual(
            mutants.failed_tests("t", "[ RUN      ] A.B\n[ RUN      ] A.D\n"), ["t: A.D (crashed)"]
        )


if __name__ == "__main__":
    unittest.main()
