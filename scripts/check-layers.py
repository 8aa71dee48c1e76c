#!/usr/bin/env python3
"""Checks that the game's includes keep its layers (ARCHITECTURE.md):

    platform/  <-  shell/  <-  map/  <-  actors/ and screens/  <-  game/

A file may include files of its own layer and of the layers below it, never
one above. actors/ and screens/ are one layer: the game's rules tie them (the
player makes the status display and the speed gauge; screens read the
player's published values). Only platform/ includes the libraries' headers
(SDL, libpng, Ogg Vorbis, X11). tools/, bench/, fuzz/ and tests/ may include
anything.

    scripts/check-layers.py [ROOT]

Prints every include against the order as FILE:LINE: what is wrong, and exits
1 when there is one, 0 otherwise.
"""
import re
import sys
from pathlib import Path

RANK = {"platform": 0, "shell": 1, "map": 2, "actors": 3, "screens": 3, "game": 4}
SOURCES = (".cpp", ".h", ".inc", ".c")
# Headers of the libraries the platform layer hides from the rest.
LIBRARY_HEADERS = re.compile(r"(SDL[^/]*\.h|SDL2/|png\.h|pngconf\.h|vorbis/|ogg/|X11/|zlib\.h)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def check_file(root: Path, path: Path) -> list[str]:
    layer = path.relative_to(root).parts[0]
    problems = []
    for number, text in enumerate(path.read_text(errors="replace").splitlines(), start=1):
        m = INCLUDE.match(text)
        if not m:
            continue
        name = m.group(2)
        where = f"{path.relative_to(root)}:{number}"
        if m.group(1) == '"':
            target = name.split("/")[0]
            if target in RANK and RANK[target] > RANK[layer]:
                problems.append(
                    f"{where}: includes {name}: {target}/ is above {layer}/ "
                    f"(the order is platform, shell, map, actors and screens, game)"
                )
        if layer != "platform" and LIBRARY_HEADERS.match(name):
            problems.append(f"{where}: includes {name}: only platform/ sees the libraries")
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
