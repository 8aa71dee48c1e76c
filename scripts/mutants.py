#!/usr/bin/env python3
"""Plants small faults in the game's C++ sources, one at a time, and reports
the ones that no test notices.

    scripts/mutants.py [options] TARGET...     files or folders
    scripts/mutants.py [options] --git REV     files changed since REV (or in A..B)
    scripts/mutants.py --list TARGET...        the faults, without running

A fault (a mutant) is a flipped comparison, a swapped arithmetic operator, a
changed constant, a negated boolean, a deleted call statement, a branch forced
true or false, or a replaced return value (see scripts/mutants_ops.py). For
each mutant the tool rebuilds only the objects of the changed file; a mutant
that does not compile, or compiles to the same objects as the original, is
counted apart. Otherwise it links only the test programs that ninja says the
file goes into, and runs there only the tests that execute the changed line
(known from a coverage build; every test of the program when the line holds
no code, such as a constant), in parallel shards, stopping at the first
failing shard. A failing or hanging test catches the mutant.

Every worker has its own copy of the tree and build folder under
build-mutants/ (made once and kept; synchronised from the tree at each start),
so the tree itself is never edited. Lines holding a `mutants: skip: reason`
comment are left alone.

The report is Markdown: a summary, the survivors as `file:line: what was
changed` with a stable id, and with --killers the caught mutants with the
tests that caught them. With --known FILE, survivors whose id the file lists
with a reason are expected; any other survivor makes the exit status 1.
With --known FILE --only-known, only the survivors the file lists run again:
after new tests, that shows which of them the tests now catch, and --record
then keeps only those still alive.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import dataclasses
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import mutants_ops  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
FOLDERS = ("actors", "screens", "shell", "map", "game")
SOURCE_SUFFIXES = (".cpp", ".h")
TEST_PROGRAM = re.compile(r"^tests/(\w+_tests)$")
stop_event = threading.Event()


def log(*parts) -> None:
    print("mutants:", *parts, file=sys.stderr, flush=True)


children: set[subprocess.Popen] = set()  # to end on SIGTERM
children_lock = threading.Lock()


def run(cmd, check=False, **kw) -> subprocess.CompletedProcess:
    with subprocess.Popen(
        cmd, text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw
    ) as p:
        with children_lock:
            children.add(p)
        try:
            out, err = p.communicate()
        finally:
            with children_lock:
                children.discard(p)
    if check and p.returncode:
        raise subprocess.CalledProcessError(p.returncode, cmd, out, err)
    return subprocess.CompletedProcess(cmd, p.returncode, out, err)


# ---------------------------------------------------------------------------
# Workspaces: a copy of the tree and a build folder each.


def tree_files() -> list[str]:
    out = run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT, check=True).stdout
    return sorted(f for f in out.splitlines() if (ROOT / f).is_file())


def sync_tree(dest: Path, files: list[str]) -> None:
    """Makes dest hold the tree's files, writing only those that differ, so
    that the build folder beside it stays up to date."""
    manifest = dest / ".mutants-files"
    old = set(manifest.read_text().split("\n")) if manifest.exists() else set()
    for f in files:
        src, dst = ROOT / f, dest / f
        data = src.read_bytes()
        if not dst.exists() or dst.read_bytes() != data:
            dst.parent.mkdir(parents=True, exist_ok=True)
            dst.write_bytes(data)
            shutil.copymode(src, dst)
    for f in old - set(files):
        if f and (dest / f).exists():
            (dest / f).unlink()
    manifest.write_text("\n".join(files))


class Workspace:
    """A copy of the tree with its own build folder."""

    def __init__(self, path: Path, flags: list[str]):
        self.path = path
        self.src = path / "src"
        self.build = path / "build"
        self.flags = flags
        self.tmp = path / "tmp"

    def prepare(self, files: list[str], targets: list[str], jobs: int = 4) -> None:
        self.src.mkdir(parents=True, exist_ok=True)
        self.tmp.mkdir(parents=True, exist_ok=True)
        sync_tree(self.src, files)
        flags = self.path / "flags"
        if not flags.exists() or flags.read_text() != repr(self.flags):
            r = run(["cmake", "-S", self.src, "-B", self.build, "-G", "Ninja", *self.flags])
            if r.returncode:
                raise SystemExit(f"mutants: cmake failed in {self.build}:\n{r.stdout}{r.stderr}")
            flags.write_text(repr(self.flags))
        self.ninja(targets, check=True, jobs=jobs)

    def ninja(self, targets, check=False, jobs: int | None = None) -> subprocess.CompletedProcess:
        cmd = ["ninja", "-C", str(self.build)]
        if jobs:
            cmd += ["-j", str(jobs)]
        r = run(cmd + list(targets))
        if check and r.returncode:
            raise SystemExit(f"mutants: build failed in {self.build}:\n{r.stdout[-4000:]}")
        return r


class BuildGraph:
    """What ninja knows: the objects of each source and the test programs
    each object goes into."""

    def __init__(self, ws: Workspace):
        commands = json.loads((ws.build / "compile_commands.json").read_text())
        self.objects: dict[str, list[str]] = {}  # source (relative) -> objects
        for c in commands:
            m = re.search(r"\s-o\s+(\S+)", c["command"])
            src = os.path.relpath(c["file"], ws.src)
            if m:
                self.objects.setdefault(src, []).append(m.group(1))
        deps = run(["ninja", "-C", str(ws.build), "-t", "deps"], check=True).stdout
        obj = None
        for line in deps.splitlines():
            if line and not line.startswith(" "):
                obj = line.split(":")[0]
            elif obj and line.strip():
                header = line.strip()
                if not os.path.isabs(header):
                    header = os.path.normpath(ws.build / header)
                rel = os.path.relpath(header, ws.src)
                if rel.endswith(".h") and not rel.startswith(".."):
                    self.objects.setdefault(rel, [])
                    if obj not in self.objects[rel]:
                        self.objects[rel].append(obj)
        targets = run(["ninja", "-C", str(ws.build), "-t", "targets", "all"], check=True).stdout
        self.programs = sorted(
            m.group(0)
            for m in (TEST_PROGRAM.match(t.split(":")[0]) for t in targets.splitlines())
            if m
        )
        self.inputs = {}
        for p in self.programs:
            out = run(["ninja", "-C", str(ws.build), "-t", "inputs", p], check=True).stdout
            self.inputs[p] = set(out.split())

    def programs_of(self, source: str) -> list[str]:
        objs = set(self.objects.get(source, []))
        return [p for p in self.programs if objs & self.inputs[p]]


def object_digest(ws: Workspace, objects: list[str]) -> str:
    h = hashlib.sha1()
    for o in objects:
        h.update((ws.build / o).read_bytes())
    return h.hexdigest()


# ---------------------------------------------------------------------------
# Tests: the baseline run and which tests execute which line.


def list_tests(ws: Workspace, program: str) -> list[str]:
    out = run([ws.build / program, "--gtest_list_tests"], cwd=ws.build, check=True).stdout
    names, suite = [], ""
    for line in out.splitlines():
        line = line.split("#")[0].rstrip()
        if not line:
            continue
        if not line.startswith(" "):
            suite = line.strip()
        else:
            names.append(suite + line.strip())
    return names


def baseline_times(ws: Workspace, programs: list[str], cache: Path) -> dict[str, dict[str, float]]:
    """Seconds each test takes in the worker build; every test must pass."""
    out: dict[str, dict[str, float]] = {}
    key = digest_of_build(ws, programs)
    saved = cache / "baseline.json"
    if saved.exists():
        data = json.loads(saved.read_text())
        if data.get("key") == key:
            return data["times"]

    def one(p):
        report = ws.tmp / (Path(p).name + ".json")
        r = run([ws.build / p, f"--gtest_output=json:{report}"], cwd=ws.build, env=test_env(ws.tmp))
        times, failed = {}, {}
        if report.exists():
            for suite in json.loads(report.read_text())["testsuites"]:
                for t in suite["testsuite"]:
                    name = suite["name"] + "." + t["name"]
                    times[name] = float(t["time"].rstrip("s"))
                    if t.get("failures"):
                        failed[name] = "\n".join(f["failure"] for f in t["failures"])
        if r.returncode and failed:
            # A test that fails only beside the other programs' tests on a
            # loaded machine is flaky, not broken: it must pass when run again.
            again = run([ws.build / p, "--gtest_filter=" + ":".join(failed)], cwd=ws.build,
                        env=test_env(ws.tmp))
            if again.returncode == 0:
                for name, text in failed.items():
                    log(f"warning: {p} {name} failed once and passed again:\n{text}")
                return p, times
        if r.returncode:
            detail = "\n".join(f"{n}:\n{t}" for n, t in failed.items()) or r.stdout[-3000:]
            raise SystemExit(f"mutants: {p} fails without any fault planted:\n{detail}")
        return p, times

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        out = dict(pool.map(one, programs))
    saved.write_text(json.dumps({"key": key, "times": out}))
    return out


def digest_of_build(ws: Workspace, programs: list[str]) -> str:
    h = hashlib.sha1()
    for p in programs:
        h.update((ws.build / p).read_bytes())
    return h.hexdigest()


# A fault can turn a count into billions of allocations; with this cap such a
# test fails at once with bad_alloc instead of taking the machine's memory
# while it waits for its deadline. Every test needs far less.
TEST_ADDRESS_SPACE = 2 << 30


def test_env(tmp: Path) -> dict[str, str]:
    env = dict(os.environ)
    env["TMPDIR"] = str(tmp)
    env["QUENDA_TEST_OUTPUT"] = str(tmp / "pictures")
    env.pop("GTEST_TOTAL_SHARDS", None)
    env.pop("GTEST_SHARD_INDEX", None)
    return env


class Coverage:
    """Which tests execute which lines, from a build with gcov counters, each
    test run on its own. Lines without any counter hold no code."""

    def __init__(self, ws: Workspace, graph: BuildGraph, programs: list[str], jobs: int):
        self.lines: dict[str, dict[int, set[str]]] = {}  # source -> line -> tests
        key = digest_of_build(ws, programs)
        saved = ws.path / "coverage.json"
        if saved.exists():
            data = json.loads(saved.read_text())
            if data.get("key") == key:
                self.lines = {
                    f: {int(n): set(t) for n, t in lines.items()}
                    for f, lines in data["lines"].items()
                }
                return
        start = time.time()
        runs = ws.path / "runs"
        shutil.rmtree(runs, ignore_errors=True)
        wanted = [f for f in graph.objects if f.split("/")[0] in FOLDERS]
        gcno = {}
        for f in wanted:
            for o in graph.objects[f]:
                if o.startswith("CMakeFiles/quenda_game.dir/"):
                    gcno[o] = ws.build / (o[: -len(".o")] + ".gcno")
        jobs_list = [(p, t) for p in programs for t in list_tests(ws, p)]

        def one(index_job):
            index, (program, test) = index_job
            prefix = runs / str(index)
            env = test_env(ws.tmp / f"cov{index}")
            Path(env["TMPDIR"]).mkdir(parents=True, exist_ok=True)
            env["GCOV_PREFIX"] = str(prefix)
            r = run([ws.build / program, f"--gtest_filter={test}"], cwd=ws.build, env=env)
            if r.returncode:
                log(f"warning: {program} {test} fails when run alone")
            found, lines = [], []
            for o, note in gcno.items():
                data = Path(str(prefix) + str(ws.build / o)[: -len(".o")] + ".gcda")
                if data.exists():
                    link = data.with_suffix(".gcno")
                    if not link.exists():
                        link.symlink_to(note)
                    found.append(str(data))
            if found:
                g = run(["gcov", "-j", "-t", *found], cwd=prefix)
                for doc in g.stdout.splitlines():
                    if not doc.startswith("{"):
                        continue
                    for fdoc in json.loads(doc)["files"]:
                        name = fdoc["file"]
                        if os.path.isabs(name):
                            name = os.path.relpath(name, ws.src)
                        if name.split("/")[0] not in FOLDERS:
                            continue
                        for ln in fdoc["lines"]:
                            lines.append((name, ln["line_number"], ln["count"] > 0))
            shutil.rmtree(prefix, ignore_errors=True)
            return f"{program}:{test}", lines

        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for test_id, lines in pool.map(one, enumerate(jobs_list)):
                for name, number, hit in lines:
                    tests = self.lines.setdefault(name, {}).setdefault(number, set())
                    if hit:
                        tests.add(test_id)
        saved.write_text(
            json.dumps(
                {
                    "key": key,
                    "lines": {
                        f: {str(n): sorted(t) for n, t in ls.items()}
                        for f, ls in self.lines.items()
                    },
                }
            )
        )
        log(f"coverage of {len(jobs_list)} tests took {time.time() - start:.0f} s")

    def file_tests(self, source: str) -> set[str]:
        """The tests that run any line of a source."""
        return set().union(set(), *self.lines.get(source, {}).values())

    def tests_for(self, source: str, first: int, last: int) -> set[str] | None:
        """The tests that run lines first..last of a source; None when none of
        those lines holds code."""
        lines = self.lines.get(source, {})
        known = [lines[n] for n in range(first, last + 1) if n in lines]
        if not known:
            return None
        return set().union(*known)


# ---------------------------------------------------------------------------
# Running one mutant.


@dataclasses.dataclass
class Result:
    mid: str
    path: str
    line: int
    operator: str
    description: str
    status: str  # caught, survived, uncompiled, equivalent, skipped
    killers: list[str] = dataclasses.field(default_factory=list)
    seconds: float = 0.0
    build_seconds: float = 0.0
    tests_run: int = 0


class Worker:
    def __init__(self, n: int, ws: Workspace, ctx: "Context"):
        self.n = n
        self.ws = ws
        self.ctx = ctx

    def run_mutant(self, mid: str, m: mutants_ops.Mutant, original: str) -> Result:
        start = time.time()
        res = Result(mid, m.path, m.line, m.operator, m.description, "survived")
        target = self.ws.src / m.path
        objects = self.ctx.graph.objects.get(m.path, [])
        try:
            target.write_text(m.apply(original))
            r = self.ws.ninja(objects, jobs=2)
            if r.returncode:
                res.status = "uncompiled"
                return res
            if object_digest(self.ws, objects) == self.ctx.object_digests[m.path]:
                res.status = "equivalent"
                return res
            last = m.line + original.count("\n", m.start, m.end)
            selected = self.ctx.select(m, last)
            if not selected:
                res.status = "survived"
                res.killers = []
                return res
            programs = sorted(selected)
            r = self.ws.ninja(programs, jobs=2)
            if r.returncode:
                res.status = "uncompiled"
                return res
            res.tests_run = sum(len(t) for t in selected.values())
            res.build_seconds = time.time() - start
            killers = self.run_tests(selected, f"tests/{m.path.split('/')[0]}_tests")
            if killers:
                res.status = "caught"
                res.killers = killers
        finally:
            target.write_text(original)
            res.seconds = time.time() - start
        return res

    def run_tests(self, selected: dict[str, list[str]], own: str) -> list[str]:
        """Runs the selected tests in shards, S at a time, those of the changed
        folder's own program first, then the quicker first; the failing tests
        of the first failing shard, or [] when all pass."""
        shards = self.ctx.shards
        jobs = []
        for program, tests in selected.items():
            count = min(shards, len(tests))
            times = self.ctx.times[program]
            seconds = sum(times.get(t, 1.0) for t in tests)
            for index in range(count):
                jobs.append((program, tests, count, index, seconds / count))
        jobs.sort(key=lambda j: (j[0] != own, j[4]))
        running: list[tuple[subprocess.Popen, tuple, float, Path]] = []
        killers: list[str] = []
        try:
            while (jobs or running) and not killers:
                while jobs and len(running) < shards:
                    job = jobs.pop(0)
                    program, tests, count, index, expected = job
                    tmp = Path(tempfile.mkdtemp(dir=self.ws.tmp))
                    env = test_env(tmp)
                    env["GTEST_TOTAL_SHARDS"] = str(count)
                    env["GTEST_SHARD_INDEX"] = str(index)
                    out = tmp / "out.txt"
                    with open(out, "w") as fh:
                        p = subprocess.Popen(
                            [
                                "prlimit",
                                f"--as={TEST_ADDRESS_SPACE}",
                                "--",
                                self.ws.build / program,
                                "--gtest_filter=" + ":".join(tests),
                                "--gtest_fail_fast",
                            ],
                            cwd=self.ws.build,
                            env=env,
                            stdout=fh,
                            stderr=subprocess.STDOUT,
                            start_new_session=True,
                        )
                    # Generous: a loaded machine must not pass for a hang.
                    deadline = time.time() + 30 + 8 * expected
                    running.append((p, job, deadline, tmp))
                time.sleep(0.02)
                for entry in list(running):
                    p, job, deadline, tmp = entry
                    code = p.poll()
                    if code is None and time.time() > deadline:
                        os.killpg(p.pid, signal.SIGKILL)
                        p.wait()
                        killers = [f"{job[0]}: timeout"]
                    elif code is not None:
                        if code != 0:
                            output = (tmp / "out.txt").read_text(errors="replace")
                            killers = failed_tests(job[0], output)
                    else:
                        continue
                    running.remove(entry)
                    shutil.rmtree(tmp, ignore_errors=True)
                    if killers:
                        break
                if stop_event.is_set():
                    raise KeyboardInterrupt
        finally:
            for p, _, _, tmp in running:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
                shutil.rmtree(tmp, ignore_errors=True)
        return killers


def failed_tests(program: str, output: str) -> list[str]:
    failed = re.findall(r"^\[  FAILED  \] (\S+?)(?:,| \(|$)", output, re.M)
    failed = list(dict.fromkeys(f for f in failed if "." in f))
    if failed:
        return [f"{program}: {t}" for t in failed]
    running = re.findall(r"^\[ RUN      \] (\S+)", output, re.M)
    if running:
        return [f"{program}: {running[-1]} (crashed)"]
    return [f"{program}: (exit without a test report)"]


# ---------------------------------------------------------------------------
# The run.


class Context:
    def __init__(self, graph, coverage, times, object_digests, shards, programs_of):
        self.graph = graph
        self.coverage = coverage
        self.times = times
        self.object_digests = object_digests
        self.shards = shards
        self.programs_of = programs_of

    def select(self, m: mutants_ops.Mutant, last: int) -> dict[str, list[str]]:
        """The tests to run for a change of these lines, cheapest first, by
        program: those that run the lines; when the lines hold no code, those
        that run any line of the file if the change can act only there (in a
        function, or a constant's definition), else every test. Lines that
        hold code no test runs count as holding none: gcov may give a
        statement spread over lines its count on one of them and 0 to another
        (the clean-up of a `new` expression, say), which runs all the same."""
        covering = None
        if self.coverage:
            covering = self.coverage.tests_for(m.path, m.line, last)
            if not covering and m.scope != "global":
                covering = self.coverage.file_tests(m.path)
        source = m.path
        selected: dict[str, list[str]] = {}
        for program in self.programs_of[source]:
            names = list(self.times[program])
            if covering is not None:
                names = [t for t in names if f"{program}:{t}" in covering]
            if names:
                names.sort(key=lambda t: self.times[program][t])
                selected[program] = names
        return selected


def expand_targets(args) -> list[str]:
    files: list[str] = []
    if args.git:
        out = run(["git", "diff", "--name-only", args.git, "--"], cwd=ROOT, check=True).stdout
        out += run(["git", "ls-files", "-o", "--exclude-standard"], cwd=ROOT, check=True).stdout
        for f in out.splitlines():
            wanted = f.split("/")[0] in args.folders and f.endswith(SOURCE_SUFFIXES)
            if wanted and (ROOT / f).exists():
                files.append(f)
    for t in args.targets:
        p = (Path.cwd() / t).resolve()
        if p.is_dir():
            found = sorted(p.rglob("*"))
            files += [str(f.relative_to(ROOT)) for f in found if f.suffix in SOURCE_SUFFIXES]
        elif p.is_file():
            files.append(str(p.relative_to(ROOT)))
        else:
            raise SystemExit(f"mutants: no such file or folder: {t}")
    if not args.headers:
        files = [f for f in files if f.endswith(".cpp")]
    files = [f for f in files if f != "game/main.cpp"]  # not in the library the tests link
    return sorted(dict.fromkeys(files))


def changed_lines(rev: str, path: str) -> set[int]:
    diff = run(["git", "diff", "-U0", rev, "--", path], cwd=ROOT).stdout
    lines: set[int] = set()
    for m in re.finditer(r"^@@ -\S+ \+(\d+)(?:,(\d+))? @@", diff, re.M):
        first, count = int(m.group(1)), int(m.group(2) or 1)
        lines.update(range(first, first + count))
    if not diff and run(["git", "ls-files", "--error-unmatch", path], cwd=ROOT).returncode:
        return {-1}  # a new file: every line is new
    return lines


def plant(files: list[str], all_constants: bool) -> list[tuple[str, mutants_ops.Mutant, str]]:
    planted = []
    for f in files:
        text = (ROOT / f).read_text()
        for line, reason in mutants_ops.skipped_lines(text).items():
            if not reason:
                log(f"warning: {f}:{line}: a line left alone must say why")
        for mid, m in mutants_ops.mutants_with_ids(f, text):
            constant = m.operator.startswith("constant")
            if constant and not all_constants and not first_constant(m, text):
                continue
            planted.append((mid, m, text))
    return planted


def first_constant(m: mutants_ops.Mutant, text: str) -> bool:
    """Without --all-constants a constant gets one change: an integer +1, a
    floating one doubled (+1 when it is 0)."""
    literal = text[m.start : m.end]
    is_float = not literal.lower().startswith("0x") and bool(re.search(r"[.eEfF]", literal))
    value = literal.rstrip("fFlLuU").replace("'", "")
    if is_float:
        zero = float(value) == 0.0
        return m.operator == ("constant +1" if zero else "constant doubled")
    return m.operator == "constant +1"


def read_known(path: Path) -> dict[str, str]:
    """Ids of expected survivors and their reasons: table rows whose last two
    cells are the id and the reason, and the ids listed under the heading
    "Not yet triaged" (survivors of the last full run still to be looked at)."""
    known = {}
    if not path.exists():
        return known
    untriaged = False
    for line in path.read_text().splitlines():
        if line.startswith("#"):
            untriaged = line.strip("# ").lower() == "not yet triaged"
        if untriaged:
            for mid in re.findall(r"`([0-9a-f]{10})`", line):
                known[mid] = "not yet triaged"
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 3:
            m = re.fullmatch(r"`?([0-9a-f]{10})`?", cells[-2])
            if m and cells[-1]:
                known[m.group(1)] = cells[-1]
    return known


def md_escape(text: str) -> str:
    return text.replace("|", "\\|")


def report(results: list[Result], elapsed: float, killers: bool, known: dict[str, str]) -> str:
    out = []
    by_folder: dict[str, list[Result]] = {}
    for r in results:
        by_folder.setdefault(r.path.split("/")[0], []).append(r)
    out.append("| folder | planted | caught | survived | uncompiled | equivalent | not run |")
    out.append("|---|---|---|---|---|---|---|")
    for folder, rs in sorted(by_folder.items()):
        count = {s: sum(1 for r in rs if r.status == s) for s in STATUSES}
        out.append(
            f"| {folder}/ | {len(rs)} | {count['caught']} | {count['survived']} | "
            f"{count['uncompiled']} | {count['equivalent']} | {count['skipped']} |"
        )
    out.append("")
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = usage.ru_utime + usage.ru_stime
    out.append(f"Run time: {elapsed:.0f} s; processor time of the builds and tests: {cpu:.0f} s.")
    survivors = [r for r in results if r.status == "survived"]
    out.append("")
    out.append(f"### Survivors ({len(survivors)})")
    out.append("")
    out.append("| file:line | what was changed | id | reason |")
    out.append("|---|---|---|---|")
    for r in sorted(survivors, key=lambda r: (r.path, r.line)):
        reason = known.get(r.mid, "")
        note = "" if r.tests_run else " (no test runs this line)"
        what = md_escape(r.description) + note
        out.append(f"| {r.path}:{r.line} | {what} | {r.mid} | {md_escape(reason)} |")
    if killers:
        caught = [r for r in results if r.status == "caught"]
        out.append("")
        out.append(f"### Caught ({len(caught)})")
        out.append("")
        out.append("| file:line | what was changed | caught by |")
        out.append("|---|---|---|")
        for r in sorted(caught, key=lambda r: (r.path, r.line)):
            out.append(
                f"| {r.path}:{r.line} | {md_escape(r.description)} | "
                f"{md_escape('; '.join(r.killers))} |"
            )
    uncompiled = [r for r in results if r.status == "uncompiled"]
    if uncompiled and killers:
        out.append("")
        out.append(f"### Did not compile ({len(uncompiled)})")
        out.append("")
        for r in sorted(uncompiled, key=lambda r: (r.path, r.line)):
            out.append(f"- {r.path}:{r.line}: {r.description}")
    return "\n".join(out) + "\n"


RECORD_TEMPLATE = """# Faults the tests do not catch

Written by `scripts/mutants.py --record tests/MUTANTS.md` after a full run
over actors/, screens/, shell/, map/ and game/. CI plants faults in the sources
changed since the commit below and fails on a survivor not listed here.

Last full run: `{commit}`

## Survivors a player cannot perceive

| file:line | what was changed | id | reason |
|---|---|---|---|

## Not yet triaged

"""


def record(path: Path, results: list[Result], commit: str) -> None:
    """Names the run's commit in the file and lists, under "Not yet triaged",
    the survivors it gives no reason for; entries of files outside the run stay."""
    text = path.read_text() if path.exists() else RECORD_TEMPLATE.format(commit=commit)
    text = re.sub(r"^Last full run: .*$", f"Last full run: `{commit}`", text, count=1, flags=re.M)
    head, sep, tail = text.partition("\n## Not yet triaged\n")
    if not sep:
        head, tail = text.rstrip("\n") + "\n", ""
    rest = ""
    m = re.search(r"^## ", tail, re.M)
    if m:
        tail, rest = tail[: m.start()], tail[m.start() :]
    explained = {k for k, v in read_known(path).items() if v != "not yet triaged"}
    ran = {r.path for r in results}
    files: dict[str, list[str]] = {}
    current = None  # a file's entry runs on over the lines below its own
    for line in tail.splitlines():
        m = re.match(r"- `([^`]+)`:(.*)$", line)
        if m:
            current = m.group(1) if m.group(1) not in ran else None
            if current:
                files[current] = []
            line = m.group(2)
        if current:
            files[current] += re.findall(r"`([0-9a-f]{10})`", line)
    for r in sorted(results, key=lambda r: (r.path, r.line)):
        if r.status == "survived" and r.mid not in explained:
            files.setdefault(r.path, []).append(r.mid)
    lines = [
        "",
        "Survivors of the last full run still to be killed by a test or explained",
        "above, by file; CI takes them as known.",
        "",
    ]
    for f in sorted(files):
        lines.append(f"- `{f}`:")
        ids = [f"`{i}`" for i in files[f]]
        lines += ["  " + " ".join(ids[k : k + 7]) for k in range(0, len(ids), 7)]
    rest = "\n" + rest if rest else ""
    path.write_text(head + "\n## Not yet triaged\n" + "\n".join(lines) + "\n" + rest)


def rekey(path: Path, rev: str) -> None:
    """Gives the survivors the file lists the ids and places their faults have
    now, after their sources were moved, reformatted or edited elsewhere since
    the commit rev: each file's faults at rev are matched in order with its
    faults now (by operator, the code changed and the change), and every id
    and file:line found is rewritten. A listed fault whose code is gone is
    named on stderr and its entry removed."""
    import difflib

    out = run(["git", "diff", "-M", "--name-status", rev, "--", *FOLDERS], cwd=ROOT, check=True)
    pairs = {}  # old path -> new path
    for line in out.stdout.splitlines():
        cells = line.split("\t")
        if cells[0].startswith("R") and len(cells) == 3:
            pairs[cells[1]] = cells[2]
        elif cells[0] == "M":
            pairs[cells[1]] = cells[1]
    mapping: dict[str, tuple[str, str, int]] = {}  # old id -> new id, path, line
    changed_ids: set[str] = set()

    def key(m: mutants_ops.Mutant, text: str):
        return (m.operator, " ".join(text[m.start : m.end].split()), m.replacement)

    for old, new in sorted(pairs.items()):
        if not old.endswith((".cpp", ".h")) or not (ROOT / new).exists():
            continue
        old_text = run(["git", "show", f"{rev}:{old}"], cwd=ROOT, check=True).stdout
        new_text = (ROOT / new).read_text()
        olds = mutants_ops.mutants_with_ids(old, old_text)
        news = mutants_ops.mutants_with_ids(new, new_text)
        changed_ids.update(mid for mid, _ in olds)
        matcher = difflib.SequenceMatcher(
            None, [key(m, old_text) for _, m in olds], [key(m, new_text) for _, m in news],
            autojunk=False)
        for a, b, size in matcher.get_matching_blocks():
            for k in range(size):
                mid, m = news[b + k]
                mapping[olds[a + k][0]] = (mid, m.path, m.line)
    text = path.read_text()
    lines = []
    gone = []
    moved = {old: new for old, new in pairs.items() if old != new}
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("|") else []
        m = re.fullmatch(r"`?([0-9a-f]{10})`?", cells[-2]) if len(cells) >= 4 else None
        if m and m.group(1) in changed_ids:
            if m.group(1) not in mapping:
                gone.append(line)
                continue
            mid, new_path, new_line = mapping[m.group(1)]
            line = line.replace(cells[0], f"{new_path}:{new_line}", 1)
            line = line.replace(m.group(1), mid, 1)
        elif not line.startswith("|"):
            for old_id in re.findall(r"`([0-9a-f]{10})`", line):
                if old_id in mapping:
                    line = line.replace(old_id, mapping[old_id][0])
            for old_path, new_path in moved.items():
                line = line.replace(f"`{old_path}`", f"`{new_path}`")
        lines.append(line)
    path.write_text("\n".join(lines) + "\n")
    for line in gone:
        log(f"rekey: the code of this entry is gone: {line[:150]}")
    log(f"rekey: {sum(1 for k in mapping if k in changed_ids)} faults of {len(pairs)} changed files "
        f"matched; {len(gone)} entries removed")


STATUSES = ("caught", "survived", "uncompiled", "equivalent", "skipped")


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0], formatter_class=argparse.RawDescriptionHelpFormatter
    )
    ap.add_argument("targets", nargs="*", help="source files or folders")
    ap.add_argument(
        "--git",
        metavar="REV",
        help="also the sources changed since the commit REV, or in a range A..B",
    )
    ap.add_argument("--folders", nargs="+", default=list(FOLDERS), help="folders --git looks in")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="workers, each with its own tree")
    ap.add_argument("--shards", type=int, default=2, help="test processes per worker")
    ap.add_argument("--build-jobs", type=int, default=4, help="compilers at once while preparing")
    ap.add_argument("--headers", action="store_true", help="plant faults in .h files too")
    ap.add_argument(
        "--all-constants", action="store_true", help="every constant +1, -1, 0 and doubled"
    )
    ap.add_argument("--no-coverage", action="store_true", help="run every test of the programs")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    ap.add_argument(
        "--killers", action="store_true", help="list the caught mutants with their tests"
    )
    ap.add_argument("--known", type=Path, help="Markdown file of expected survivors (id, reason)")
    ap.add_argument(
        "--skip-known", action="store_true", help="do not run the survivors --known lists"
    )
    ap.add_argument(
        "--only-known",
        action="store_true",
        help="run only the survivors --known lists (after new tests, to see which they catch)",
    )
    ap.add_argument("--budget", type=float, help="seconds after which no new mutant starts")
    ap.add_argument("--report", type=Path, help="also write the report here")
    ap.add_argument(
        "--record",
        type=Path,
        help="after a full run: name its commit and its survivors in this file",
    )
    ap.add_argument("--json", type=Path, help="write every result here as JSON")
    ap.add_argument("--cache", type=Path, default=ROOT / "build-mutants", help="workspaces' folder")
    ap.add_argument(
        "--resume",
        type=Path,
        help="results of an interrupted run (its build-mutants/progress.jsonl, which is read "
        "before it is written again): the mutants it finished are not run again",
    )
    ap.add_argument(
        "--rekey",
        metavar="REV",
        help="rewrite the ids and places of the survivors --known lists after moves or edits "
        "since REV, and stop",
    )
    args = ap.parse_args(argv)
    if args.rekey:
        if not args.known:
            raise SystemExit("mutants: --rekey needs --known")
        rekey(args.known, args.rekey)
        return 0

    files = expand_targets(args)
    planted = plant(files, args.all_constants)
    if args.git:
        # Changed lines first: with a budget they are the ones that count.
        lines = {f: changed_lines(args.git, f) for f in files}
        planted.sort(key=lambda p: not ({-1, p[1].line} & lines[p[1].path]))
    known = read_known(args.known) if args.known else {}
    if args.skip_known and args.only_known:
        raise SystemExit("mutants: --skip-known and --only-known exclude each other")
    if args.only_known and not args.known:
        raise SystemExit("mutants: --only-known needs --known")
    if args.skip_known:
        planted = [p for p in planted if p[0] not in known]
    if args.only_known:
        planted = [p for p in planted if p[0] in known]
    if args.list:
        for mid, m, _ in planted:
            print(f"{m.path}:{m.line}: {m.description} [{m.operator}] {mid}")
        return 0
    if not planted:
        log("nothing to plant")
        return 0
    log(f"{len(planted)} mutants in {len(files)} files")
    start = time.time()

    def on_term(signum, frame):
        stop_event.set()
        with children_lock:
            for p in children:
                p.terminate()
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_term)

    # Workspaces: the workers' copies, and one with gcov counters.
    # Tests are listed when ctest runs, not after every link of a mutant.
    discovery = "-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST"
    release = ["-DCMAKE_BUILD_TYPE=Release", "-DQUENDA_BENCH=OFF", discovery]
    coverage_flags = [
        "-DCMAKE_BUILD_TYPE=Debug",
        "-DQUENDA_BENCH=OFF",
        # QUENDA_COVERAGE: the tests' child processes write their counters
        # before they end (tests/support/process.h).
        "-DCMAKE_CXX_FLAGS_DEBUG=-O0 --coverage -DQUENDA_COVERAGE",
        "-DCMAKE_C_FLAGS_DEBUG=-O0 --coverage",
        "-DCMAKE_EXE_LINKER_FLAGS=--coverage",
        discovery,
    ]
    tree = tree_files()
    commit = run(["git", "rev-parse", "--short=12", "HEAD"], cwd=ROOT, check=True).stdout.strip()
    if args.record and run(["git", "status", "--porcelain", "--", *FOLDERS], cwd=ROOT).stdout:
        log("warning: uncommitted changes in the game sources; --record names HEAD all the same")
    spaces = [Workspace(args.cache / f"w{n}", release) for n in range(args.jobs)]
    first = spaces[0]
    t0 = time.time()
    first.prepare(tree, ["quenda_game"], args.build_jobs)
    graph = BuildGraph(first)
    programs = sorted({p for f in files for p in graph.programs_of(f)})
    if not programs:
        raise SystemExit("mutants: no test program uses these files")
    with concurrent.futures.ThreadPoolExecutor(len(spaces)) as pool:
        jobs = max(1, args.build_jobs // len(spaces))  # the copies build side by side
        list(pool.map(lambda ws: ws.prepare(tree, programs, jobs), spaces))
    log(f"workspaces ready in {time.time() - t0:.0f} s")
    times = baseline_times(first, programs, args.cache)
    coverage = None
    if not args.no_coverage:
        cov_ws = Workspace(args.cache / "coverage", coverage_flags)
        cov_ws.prepare(tree, programs, args.build_jobs)
        coverage = Coverage(cov_ws, BuildGraph(cov_ws), programs, args.jobs * args.shards)
    unbuilt = [f for f in files if not graph.objects.get(f)]
    if unbuilt:  # a header nothing includes, or a source outside the build
        log("not in any build, left alone:", *unbuilt)
        planted = [p for p in planted if p[1].path not in unbuilt]
    digests = {f: object_digest(first, graph.objects[f]) for f in files if f not in unbuilt}
    programs_of = {f: graph.programs_of(f) for f in files}
    ctx = Context(graph, coverage, times, digests, args.shards, programs_of)
    workers = [Worker(n, ws, ctx) for n, ws in enumerate(spaces)]

    results: list[Result] = []
    lock = threading.Lock()
    queue = list(planted)
    if args.resume:
        earlier = {}
        for line in args.resume.read_text().splitlines():
            if line.strip():
                r = Result(**json.loads(line))
                earlier[r.mid] = r
        results = [earlier[mid] for mid, _, _ in queue if mid in earlier]
        queue = [p for p in queue if p[0] not in earlier]
        log(f"{len(results)} results taken from {args.resume}")
    resumed = len(results)
    # Every result as it comes, for a look while it runs; it starts with the
    # results taken over, so that a run resumed from it can be resumed again.
    progress = args.cache / "progress.jsonl"
    progress.write_text("".join(json.dumps(dataclasses.asdict(r)) + "\n" for r in results))
    run_start = time.time()

    def work(worker: Worker) -> None:
        while not stop_event.is_set():
            with lock:
                if not queue:
                    return
                mid, m, text = queue.pop(0)
                if args.budget and time.time() - start > args.budget:
                    r = Result(mid, m.path, m.line, m.operator, m.description, "skipped")
                    results.append(r)
                    continue
            try:
                r = worker.run_mutant(mid, m, text)
            except KeyboardInterrupt:
                return
            with lock:
                results.append(r)
                with open(progress, "a") as fh:
                    fh.write(json.dumps(dataclasses.asdict(r)) + "\n")
                done = len(results)
                if done % 25 == 0 or done == len(planted):
                    rate = (time.time() - run_start) / max(1, done - resumed)
                    log(f"{done}/{len(planted)} done, {rate:.2f} s each")

    threads = [threading.Thread(target=work, args=(w,), daemon=True) for w in workers]
    interrupted = False
    try:
        for t in threads:
            t.start()
        for t in threads:
            while t.is_alive():
                t.join(0.5)
    except KeyboardInterrupt:
        interrupted = True
        stop_event.set()
        log("interrupted: waiting for the workers to restore their files")
        for t in threads:
            t.join()
    finally:
        for ws in spaces:  # every file of every copy as it is in the tree
            sync_tree(ws.src, tree)
    elapsed = time.time() - start
    text = report(results, elapsed, args.killers, known)
    print(text)
    if args.report:
        args.report.write_text(text)
    if args.record and not interrupted:
        record(args.record, results, commit)
    if args.json:
        args.json.write_text(json.dumps([dataclasses.asdict(r) for r in results], indent=1))
    if interrupted:
        return 130
    if args.known is not None:
        new = [r for r in results if r.status == "survived" and r.mid not in known]
        for r in new:
            print(f"new survivor: {r.path}:{r.line}: {r.description} (id {r.mid})")
        skipped = sum(1 for r in results if r.status == "skipped")
        if skipped:
            log(f"{skipped} mutants not run within the budget")
        # Passed: caught, did not compile, same code, or a listed survivor.
        passed = len(results) - len(new) - skipped
        print(f"mutants: {passed} passed, {len(new)} failed, {skipped} skipped")
        return 1 if new else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
