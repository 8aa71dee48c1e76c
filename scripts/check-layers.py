#!/usr/bin/env python3
"""Checks that the game's includes keep its layers (ARCHITECTURE.md):

    platform/  <-  shell/  <-  map/  <-  actors/ and screens/  <-  game/

A file of these folders may include files of its own layer and of the layers
below it, never one above, and nothing of tests/, tools/, bench/ or fuzz/.
actors/ and screens/ are one layer: the game's rules tie them (the player
makes the status display and the speed gauge; screens read the player's
published values). Only platform/ includes the libraries' headers (SDL,
libpng, zlib, Ogg Vorbis, X11). tools/, bench/, fuzz/ and tests/ may include
anything.

It reads what the compiler opened, not what the files say: the dependency log
of a Ninja build (`ninja -t deps`), where every object file has each header
its compilation read, the game's and the system's, however the include was
spelt (a macro that names the header, a line continued with a backslash, a
comment between #include and the name, a path through "..", an absolute
path), and nothing that was not included (an include in a comment, a string
or an #if 0). The log holds a translation unit's whole closure, so the build also
compiles every header of these folders alone (the quenda_header_check object
library: one generated source <build>/header_check/<header>.cpp each); each
header then has its own entry, and a header that only the files above it
include is checked as well. A file is judged on every header its entry
holds. What comes in through one of the game's headers that the file may
include is that header's to answer for and is named at that header, not again
at every file that includes it. A .inc file is part of each file that
includes it.

    scripts/check-layers.py [--root ROOT] [--ninja NINJA] BUILD

BUILD is the build folder, after the build. Prints every include against the
order as "FILE: includes HEADER: what is wrong" (or "FILE: reaches HEADER"
when it comes in through a header outside the game's folders, with how many
more of its kind) and exits 1 when there is one; exits 2 when the check
cannot be made (no dependency log, a header not compiled alone, a file
changed since it was compiled); 0 otherwise.
"""
import argparse
import os
import posixpath
import re
import subprocess
import sys
from pathlib import Path

RANK = {"platform": 0, "shell": 1, "map": 2, "actors": 3, "screens": 3, "game": 4}
# Folders of the repository that are not part of the game.
NOT_THE_GAME = ("tests", "tools", "bench", "fuzz")
SOURCES = (".cpp", ".cc", ".cxx", ".c")
HEADERS = (".h", ".hpp")
# Headers of the libraries the platform layer hides from the rest: their
# folders (SDL2/, libpng16/, X11/, ...) and their own names wherever they are.
LIBRARY_FOLDERS = re.compile(r"^(SDL2?|libpng\d*|png|zlib|vorbis|ogg|X11)$")
LIBRARY_FILES = re.compile(r"^(SDL[^/]*|png|pngconf|pnglibconf|zlib|zconf|vorbisfile|vorbisenc)\.h$")
# Where the build keeps the one-line sources that compile a header alone.
HEADER_CHECK = "/header_check/"
ORDER = "the order is platform, shell, map, actors and screens, game"


class CannotCheck(Exception):
    pass


class Record:
    """One object file of the dependency log: its main file, the headers its
    compilation read (in the order first read) and when it was compiled."""

    def __init__(self, output: str, mtime_ns: int, stale: bool):
        self.output = output
        self.mtime_ns = mtime_ns
        self.stale = stale
        self.paths: list[str] = []


def parse_deps(text: str) -> list[Record]:
    records = []
    header = re.compile(r"^(.*): #deps \d+, deps mtime (\d+) \((\w+)\)$")
    for line in text.splitlines():
        if not line.strip():
            continue
        if line[0] in " \t":
            if records:
                records[-1].paths.append(line.strip())
            continue
        m = header.match(line)
        if not m:
            raise CannotCheck(f"unexpected line in the dependency log: {line!r}")
        mtime = int(m.group(2))
        # Ninja before 1.10 kept seconds, later ones nanoseconds.
        if mtime < 10**12:
            mtime *= 10**9
        records.append(Record(m.group(1), mtime, m.group(3) != "VALID"))
    return records


def parse_targets(text: str) -> set[str]:
    return {line.rsplit(": ", 1)[0] for line in text.splitlines() if ": " in line}


class Tree:
    """Paths as the log gives them, as the repository knows them."""

    def __init__(self, root: Path, build: Path):
        self.root = os.path.realpath(root)
        self.build = os.path.realpath(build)
        self._cache: dict[str, tuple[str, bool]] = {}

    def place(self, path: str) -> tuple[str, bool]:
        """(the path relative to the root, True) for a file of the repository,
        else (the absolute path, False)."""
        if path not in self._cache:
            full = path if posixpath.isabs(path) else posixpath.join(self.build, path)
            full = os.path.realpath(posixpath.normpath(full))
            if full.startswith(self.root + "/"):
                self._cache[path] = (full[len(self.root) + 1 :], True)
            else:
                self._cache[path] = (full, False)
        return self._cache[path]


def is_library(path: str) -> bool:
    """Whether a header outside the game's folders is one of the libraries'."""
    parts = path.split("/")
    if "include" in parts:  # what follows a system's include folder
        parts = parts[len(parts) - parts[::-1].index("include") :]
    return any(LIBRARY_FOLDERS.match(p) for p in parts[:-1]) or bool(
        LIBRARY_FILES.match(parts[-1]))


def ours(header: tuple[str, bool]) -> bool:
    """Whether a header is a file of the game's folders or of tests/, tools/,
    bench/ or fuzz/ (not the system's, nor a library's copy in the build)."""
    path, in_repo = header
    return in_repo and path.split("/")[0] in (*RANK, *NOT_THE_GAME)


def judge(layer: str, header: str, in_repo: bool) -> str:
    """What is wrong with a file of that layer reading that header, or ""."""
    top = header.split("/")[0] if in_repo else ""
    if top in NOT_THE_GAME:
        return f"{top}/ is not part of the game"
    if top in RANK:
        if RANK[top] > RANK[layer]:
            return f"{top}/ is above {layer}/ ({ORDER})"
        return ""
    if layer != "platform" and is_library(header):
        return "only platform/ sees the libraries"
    return ""


def game_files(root: Path, suffixes: tuple[str, ...]) -> list[str]:
    found = []
    for layer in RANK:
        folder = root / layer
        if folder.is_dir():
            found += [
                p.relative_to(root).as_posix()
                for p in folder.rglob("*")
                if p.suffix in suffixes and p.is_file()
            ]
    return sorted(found)


def check(root: Path, build: Path, deps_text: str,
          targets_text: str) -> tuple[list[str], list[str]]:
    """The violations, and notes on what was not checked."""
    tree = Tree(root, build)
    live = parse_targets(targets_text)
    # file (relative to the root) -> the closures of its entries, each a list
    # of (path, in the repository) in the order the compiler read them.
    entries: dict[str, list[list[tuple[str, bool]]]] = {}
    for record in parse_deps(deps_text):
        if record.output not in live or not record.paths:
            continue  # what an earlier build made, or an object without a source
        main, main_in_repo = tree.place(record.paths[0])
        if HEADER_CHECK in "/" + main and main.endswith(".cpp"):
            name = main.split(HEADER_CHECK)[-1][: -len(".cpp")]
        elif main_in_repo and main.split("/")[0] in RANK:
            name = main
        else:
            continue  # tests, tools and the rest may include anything
        if not (Path(tree.root) / name).is_file():
            continue  # a file since removed
        closure = []
        for path in record.paths[1:]:
            placed = tree.place(path)
            if placed != (name, True) and placed not in closure:
                closure.append(placed)
        changed = [
            p for p, in_repo in [(name, True)] + closure
            if in_repo and (Path(tree.root) / p).is_file()
            and (Path(tree.root) / p).stat().st_mtime_ns > record.mtime_ns
        ]
        if record.stale or changed:
            raise CannotCheck(
                f"{name} changed since it was compiled"
                + (f" ({changed[0]} is newer)" if changed and changed[0] != name else "")
                + ": build first"
            )
        entries.setdefault(name, []).append(closure)

    missing = [h for h in game_files(root, HEADERS) if h not in entries]
    if missing:
        raise CannotCheck(
            "not compiled alone in this build (quenda_header_check compiles every header of "
            "the game's folders): " + ", ".join(missing)
        )
    notes = []
    unseen = [s for s in game_files(root, SOURCES) if s not in entries]
    if unseen:
        notes.append("not compiled in this build, so not checked here: " + ", ".join(unseen))

    # The headers of the game's folders, each with what it reads when compiled alone.
    alone = {name: {p for c in closures for p in c} for name, closures in entries.items()
             if name.endswith(HEADERS)}
    problems = []
    for name in sorted(entries):
        layer = name.split("/")[0]
        for closure in entries[name]:
            problems += judge_entry(name, layer, closure, alone)
    return list(dict.fromkeys(problems)), notes


def judge_entry(name: str, layer: str, closure: list[tuple[str, bool]],
                alone: dict[str, set[tuple[str, bool]]]) -> list[str]:
    """The faults of one entry of a file: first its own includes of the game's
    headers (those no other of them brings in), then, a line for each kind of
    fault, what else it reads but what those headers answer for at their own
    entries. A header is called the file's own include ("includes") unless a
    file of the repository whose includes the log does not show (a header of
    tests/, a .inc) was read before it and may have brought it in
    ("reaches")."""
    known = [h for h in closure if h[1] and h[0] in alone]
    tops = [h for h in known if not any(h in alone[k[0]] for k in known if k != h)]
    problems = []
    answered: set[tuple[str, bool]] = set()
    rest: dict[str, list[tuple[str, bool]]] = {}
    opaque_before = False
    for header in closure:
        own = ours(header) and not opaque_before
        opaque_before = opaque_before or (ours(header) and header[0] not in alone)
        if header in tops:
            wrong = judge(layer, header[0], True)
            if wrong:
                problems.append(f"{name}: {'includes' if own else 'reaches'} {header[0]}: {wrong}")
            answered.add(header)
            answered |= alone[header[0]]
    for header in closure:
        if header not in answered:
            wrong = judge(layer, header[0], header[1])
            if wrong:
                rest.setdefault(wrong, []).append(header)
    for wrong, headers in rest.items():
        first = headers[0]
        own = ours(first) and not any(
            ours(h) and h[0] not in alone for h in closure[: closure.index(first)])
        more = f" and {len(headers) - 1} more of its kind" if len(headers) > 1 else ""
        problems.append(f"{name}: {'includes' if own else 'reaches'} {first[0]}{more}: {wrong}")
    return problems


def ninja_tool(ninja: str, build: Path, *args: str) -> str:
    try:
        result = subprocess.run([ninja, "-C", str(build), "-t", *args],
                                capture_output=True, text=True)
    except OSError as e:
        raise CannotCheck(f"cannot run {ninja}: {e.strerror}") from e
    if result.returncode != 0:
        raise CannotCheck(f"{ninja} -t {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def main() -> int:
    parser = argparse.ArgumentParser(
        description="The layer check, on a Ninja build's dependency log.")
    parser.add_argument("build", type=Path, help="the build folder, after the build")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--ninja", default="ninja")
    args = parser.parse_args()
    try:
        if not (args.build / ".ninja_deps").is_file():
            raise CannotCheck(f"no dependency log in {args.build}: build it first, with Ninja")
        problems, notes = check(args.root, args.build, ninja_tool(args.ninja, args.build, "deps"),
                                ninja_tool(args.ninja, args.build, "targets", "all"))
    except CannotCheck as e:
        print(f"check-layers: {e}; nothing checked", file=sys.stderr)
        return 2
    for note in notes:
        print(f"check-layers: {note}")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} includes go against the layers", file=sys.stderr)
        return 1
    print("check-layers: every include keeps the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
