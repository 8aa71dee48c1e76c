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

Both forms are read, "quoted" and <angled>, and the path is taken as the
compiler takes it: a quoted name from the including file's folder when the
file is there, else (and an angled name always) from the repository root,
which is the build's include folder; "." and ".." are resolved, and "\\"
counts as "/". A name found in neither place is judged by both readings.

    scripts/check-layers.py [ROOT]

Prints every include against the order as FILE:LINE: what is wrong, and exits
1 when there is one, 0 otherwise.
"""
import posixpath
import re
import sys
from pathlib import Path

RANK = {"platform": 0, "shell": 1, "map": 2, "actors": 3, "screens": 3, "game": 4}
# Folders of the repository that are not part of the game.
NOT_THE_GAME = ("tests", "tools", "bench", "fuzz")
SOURCES = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".inc")
# Headers of the libraries the platform layer hides from the rest: their
# folders (SDL2/, libpng16/, X11/, ...) and their own names wherever they are.
LIBRARY_FOLDERS = re.compile(r"^(SDL2?|libpng\d*|png|zlib|vorbis|ogg|X11)$")
LIBRARY_FILES = re.compile(r"^(SDL[^/]*|png|pngconf|pnglibconf|zlib|zconf|vorbisfile|vorbisenc)\.h$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
ORDER = "the order is platform, shell, map, actors and screens, game"


def resolve(root: Path, folder: str, name: str, quoted: bool) -> list[str]:
    """The repository paths an include can mean, relative to the root; those
    that leave the repository are dropped."""
    name = name.strip().replace("\\", "/")
    readings = []
    if quoted:
        beside = posixpath.normpath(posixpath.join(folder, name))
        if (root / beside).is_file():
            return [beside]
        readings.append(beside)
    readings.append(posixpath.normpath(name))
    return [r for r in readings if r != ".." and not r.startswith(("../", "/"))]


def judge(layer: str, name: str, paths: list[str]) -> str:
    """What is wrong with one include of a file of that layer, or ""."""
    for path in paths:
        if "/" not in path:  # <map>, <string>: no file of the repository's folders
            continue
        top = path.split("/")[0]
        if top in NOT_THE_GAME:
            return f"{top}/ is not part of the game"
        if top in RANK and RANK[top] > RANK[layer]:
            return f"{top}/ is above {layer}/ ({ORDER})"
    if layer != "platform":
        parts = name.strip().replace("\\", "/").split("/")
        if any(LIBRARY_FOLDERS.match(p) for p in parts[:-1]) or LIBRARY_FILES.match(parts[-1]):
            return "only platform/ sees the libraries"
    return ""


def check_file(root: Path, path: Path) -> list[str]:
    relative = path.relative_to(root).as_posix()
    layer = relative.split("/")[0]
    folder = posixpath.dirname(relative)
    problems = []
    for number, text in enumerate(path.read_text(errors="replace").splitlines(), start=1):
        m = INCLUDE.match(text)
        if not m:
            continue
        name = m.group(2)
        wrong = judge(layer, name, resolve(root, folder, name, m.group(1) == '"'))
        if wrong:
            problems.append(f"{relative}:{number}: includes {name}: {wrong}")
    return problems


def main() -> int:
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    problems = []
    for layer in RANK:
        folder = root / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix in SOURCES and path.is_file():
                problems += check_file(root, path)
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} includes go against the layers", file=sys.stderr)
        return 1
    print("check-layers: every include keeps the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
