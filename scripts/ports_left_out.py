#!/usr/bin/env python3
"""Which tests a port leaves out, against tests/PORTS.md, the one place that
names each with its reason (scripts/ci-ports.sh runs this for every port and
test program).

    ports_left_out.py PORT PROGRAM LINUX_LIST PORT_LIST FILTER_OUT ALONE_OUT

LINUX_LIST and PORT_LIST hold the tests (Suite.Name, a line each) of the
program in the Linux build and in the port's build (an empty file when the
port does not build the program). Prints what the port's build has, runs and
leaves out, each left-out test with the reason its row gives; writes the
gtest filter of the port's run to FILTER_OUT ("" when the port does not
build the program) and the tests the port builds but does not run to
ALONE_OUT, a line each: run alone, none of them may pass (else its row is
stale). Fails, saying why, when a test of the Linux build is missing on the
port without a row naming it, and when a row names no test of the Linux build
or of the port's.
"""

from __future__ import annotations

import dataclasses
import re
import sys
from pathlib import Path

TABLE = Path(__file__).resolve().parents[1] / "tests" / "PORTS.md"
PORTS = ("arm64", "win64")
PROGRAMS = ("platform", "shell", "map", "screens", "actors", "game", "golden", "tools")


class TableError(Exception):
    pass


@dataclasses.dataclass(frozen=True)
class Row:
    port: str
    program: str
    pattern: str
    why: str
    line: int

    def matches(self, name: str) -> bool:
        return gtest_pattern(self.pattern).fullmatch(name) is not None


def gtest_pattern(pattern: str) -> re.Pattern[str]:
    """A pattern of --gtest_filter: '*' any text, '?' any one character."""
    return re.compile("".join(".*" if c == "*" else "." if c == "?" else re.escape(c)
                              for c in pattern))


ROW = re.compile(r"^\|\s*(?P<port>[^|]*?)\s*\|\s*(?P<program>[^|]*?)\s*\|\s*`(?P<pattern>[^`|]+)`"
                 r"\s*\|\s*(?P<why>[^|]*?)\s*\|\s*$")


def parse_table(text: str) -> list[Row]:
    """The rows of the table: every line that begins with "| arm64 " or
    "| win64 " (the header and the rule are not rows). A row must name a known
    port and program, a pattern in backquotes and a reason."""
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        first = line.split("|")[1].strip() if line.startswith("|") else ""
        if first not in PORTS:
            if first and first != "port" and not set(first) <= set("-: "):
                raise TableError(f"line {number}: no such port '{first}' ({', '.join(PORTS)})")
            continue
        m = ROW.match(line)
        if not m:
            raise TableError(f"line {number}: not a row of port | program | `tests` | why")
        if m["program"] not in PROGRAMS:
            raise TableError(f"line {number}: no such test program '{m['program']}'")
        if not m["why"]:
            raise TableError(f"line {number}: no reason given")
        rows.append(Row(m["port"], m["program"], m["pattern"], m["why"], number))
    return rows


@dataclasses.dataclass
class Plan:
    linux: list[str]
    built: list[str]  # the port's build's tests
    runs: list[str]  # those its run takes
    alone: list[str]  # built, named in the table: run alone, none may pass
    missing: list[str]  # in the Linux build, not in the port's
    own: list[str]  # in the port's build only
    errors: list[str]
    why: dict[str, str]  # each left-out test: its row's reason

    def gtest_filter(self) -> str:
        if not self.built:
            return ""
        return "-" + ":".join(self.alone) if self.alone else "*"


def plan(port: str, program: str, linux: list[str], built: list[str], rows: list[Row]) -> Plan:
    rows = [r for r in rows if r.port == port and r.program == program]
    in_built = set(built)
    missing = [n for n in linux if n not in in_built]
    in_linux = set(linux)
    own = [n for n in built if n not in in_linux]
    errors = []
    why: dict[str, str] = {}

    def row_of(name: str) -> Row | None:
        return next((r for r in rows if r.matches(name)), None)

    for name in missing:
        row = row_of(name)
        if row is None:
            errors.append(f"{name} is in the Linux build but not in {port}'s, and tests/PORTS.md "
                          f"does not name it: add a row with the reason, or build it")
        else:
            why[name] = row.why
    alone = []
    for name in built:
        row = row_of(name)
        if row is not None:
            alone.append(name)
            why[name] = row.why
    for row in rows:
        if not any(row.matches(n) for n in linux + own):
            errors.append(f"tests/PORTS.md line {row.line} names `{row.pattern}`, which is no "
                          f"test of {program} in the Linux build or in {port}'s: remove the row")
    runs = [n for n in built if n not in set(alone)]
    return Plan(linux, built, runs, alone, missing, own, errors, why)


def report(port: str, program: str, p: Plan) -> list[str]:
    """The port report's lines for one test program."""
    head = f"{port} {program}: the Linux build has {len(p.linux)} tests, "
    if not p.built:
        head += f"{port}'s build does not build the program"
    else:
        head += f"{port}'s build {len(p.built)}, of which its run takes {len(p.runs)}"
    left = len(p.missing) + len(p.alone)
    head += f"; left out {left}" + (" (tests/PORTS.md):" if left else "")
    lines = [head]
    # Grouped by reason, in the order of the table's rows.
    for title, names in (("not built", p.missing), ("built, not run", p.alone)):
        by_reason: dict[str, list[str]] = {}
        for name in names:
            by_reason.setdefault(p.why.get(name, "?"), []).append(name)
        for reason, group in by_reason.items():
            lines.append(f"  {title}: {' '.join(group)} ({reason})")
    if p.own:
        lines.append(f"  only in {port}'s build: {' '.join(p.own)}")
    return lines


def read_names(path: str) -> list[str]:
    return [line.strip() for line in Path(path).read_text().splitlines() if line.strip()]


def main(argv: list[str]) -> int:
    if len(argv) != 7:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    port, program, linux_list, port_list, filter_out, alone_out = argv[1:]
    try:
        rows = parse_table(TABLE.read_text())
    except TableError as e:
        print(f"ci-ports: tests/PORTS.md: {e}", file=sys.stderr)
        return 1
    p = plan(port, program, read_names(linux_list), read_names(port_list), rows)
    for line in report(port, program, p):
        print(f"ci-ports: {line}")
    for error in p.errors:
        print(f"ci-ports: {port} {program}: {error}", file=sys.stderr)
    Path(filter_out).write_text(p.gtest_filter())
    Path(alone_out).write_text("".join(n + "\n" for n in p.alone))
    return 1 if p.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
