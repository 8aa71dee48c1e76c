#!/usr/bin/env python3
"""The layer check (scripts/check-layers.py) on small trees of its own.

The table plants one file per case, with the text a developer might write and
the record the compiler leaves for it in Ninja's dependency log (fabricated
here from a small include graph, as `ninja -t deps` prints it, with an entry
for every header compiled alone), and expects each verdict. A second tree is
compiled for real with Ninja and the build's compiler, so that the spellings
an include can take are shown to reach the log, and the includes that are no
includes to stay out of it."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

# What each header includes, as the compiler resolved it: the repository's
# headers by their path in it, the system's by their absolute path.
CXX = "/usr/include/c++/12"
SDL = "/usr/include/SDL2"
GRAPH = {
    "platform/platform.h": [f"{CXX}/cstdint"],
    "shell/sound.h": [f"{CXX}/cstdint"],
    "shell/task.h": ["platform/platform.h", f"{CXX}/vector"],
    "shell/tests/limits.h": [],  # a folder of shell/ that happens to share a name
    "map/map_info.h": ["shell/task.h"],
    "actors/player.h": ["map/map_info.h", "shell/sound.h"],
    "screens/ready.h": ["shell/task.h"],
    "game/scene.h": ["actors/player.h", "screens/ready.h"],
    "tests/support/harness.h": ["/usr/include/gtest/gtest.h"],
    "tests/support/tour.h": ["game/scene.h"],
    "tools/canvas.h": [],
    "bench/bench.h": [],
    "fuzz/fuzz.h": [],
    f"{CXX}/vector": [f"{CXX}/bits/stl_vector.h"],
    f"{SDL}/SDL.h": [f"{SDL}/SDL_main.h", f"{SDL}/SDL_stdinc.h", f"{SDL}/SDL_audio.h"],
    "/usr/include/libpng16/png.h": ["/usr/include/libpng16/pngconf.h", "/usr/include/zlib.h"],
    "/usr/include/vorbis/vorbisfile.h": ["/usr/include/vorbis/codec.h", "/usr/include/ogg/ogg.h"],
    "/usr/include/X11/Xlib.h": ["/usr/include/X11/X.h"],
}
LAYERS = ("platform", "shell", "map", "actors", "screens", "game")

OK, BAD = "ok", "bad"

# (file, what it says, what the compiler read for it: its includes, each a
# header of GRAPH or a (header, path as the log gives it) pair, verdict, the
# header the report names). {root} and {build} stand for the tree's folders.
CASES = [
    # Upwards, however the include is spelt: the compiler found the header.
    ("shell/a.cpp", '#include "game/scene.h"', ["game/scene.h"], BAD, "game/scene.h"),
    ("shell/a.cpp", "#include <game/scene.h>", ["game/scene.h"], BAD, "game/scene.h"),
    ("shell/a.cpp", '#include "../game/scene.h"',
     [("game/scene.h", "{root}/shell/../game/scene.h")], BAD, "game/scene.h"),
    ("shell/a.cpp", '#include "shell/../actors/player.h"',
     [("actors/player.h", "{root}/shell/../actors/player.h")], BAD, "actors/player.h"),
    ("shell/a.cpp", '#include "./../game//scene.h"',
     [("game/scene.h", "{root}/shell/./../game//scene.h")], BAD, "game/scene.h"),
    ("shell/a.cpp", '#include "game/scene.h"  // the log names it from the build folder',
     [("game/scene.h", "../game/scene.h")], BAD, "game/scene.h"),
    ("shell/a.cpp", '#include "game/scene.h"  // the tree reached through a link',
     [("game/scene.h", "{link}/game/scene.h")], BAD, "game/scene.h"),
    ("shell/a.cpp", '#define SCENE "game/scene.h"\n#include SCENE', ["game/scene.h"], BAD,
     "game/scene.h"),
    ("shell/a.cpp", '#include \\\n    "game/scene.h"', ["game/scene.h"], BAD, "game/scene.h"),
    ("shell/a.cpp", '#include /* the scene */ "game/scene.h"', ["game/scene.h"], BAD,
     "game/scene.h"),
    ("shell/a.cpp", '#include "{root}/game/scene.h"', ["game/scene.h"], BAD, "game/scene.h"),
    ("shell/a.h", "  #  include <map/map_info.h>", ["map/map_info.h"], BAD, "map/map_info.h"),
    ("shell/deep/a.cpp", '#include "../../game/scene.h"',
     [("game/scene.h", "{root}/shell/deep/../../game/scene.h")], BAD, "game/scene.h"),
    ("platform/a.cpp", '#include "../shell/sound.h"', ["shell/sound.h"], BAD, "shell/sound.h"),
    ("platform/a.cpp", '#include "shell/task.h"', ["shell/task.h"], BAD, "shell/task.h"),
    ("map/a.cpp", "#include <screens/ready.h>", ["screens/ready.h"], BAD, "screens/ready.h"),
    ("actors/a.cpp", '#include "../game/scene.h"', ["game/scene.h"], BAD, "game/scene.h"),
    # What tests, tools, benchmarks and fuzz targets hold is not the game's.
    ("actors/a.cpp", '#include "tests/support/harness.h"', ["tests/support/harness.h"], BAD,
     "tests/support/harness.h"),
    ("game/a.cpp", "#include <tools/canvas.h>", ["tools/canvas.h"], BAD, "tools/canvas.h"),
    ("map/a.cpp", '#include "../bench/bench.h"', ["bench/bench.h"], BAD, "bench/bench.h"),
    ("screens/a.cpp", '#include "fuzz/fuzz.h"', ["fuzz/fuzz.h"], BAD, "fuzz/fuzz.h"),
    ("platform/a.cpp", '#include "../tests/support/harness.h"', ["tests/support/harness.h"], BAD,
     "tests/support/harness.h"),
    # Only platform/ sees the libraries, wherever their headers are found.
    ("shell/a.cpp", "#include <libpng16/png.h>", ["/usr/include/libpng16/png.h"], BAD,
     "/usr/include/libpng16/png.h and 2 more"),
    ("shell/a.cpp", "#include <png.h>", [("/usr/include/libpng16/png.h", "/usr/include/png.h")],
     BAD, "png.h and 2 more"),
    ("map/a.cpp", "#include <pngconf.h>", ["/usr/include/libpng16/pngconf.h"], BAD,
     "/usr/include/libpng16/pngconf.h"),
    ("shell/a.cpp", "#include <SDL2/SDL.h>", [f"{SDL}/SDL.h"], BAD, f"{SDL}/SDL.h and 3 more"),
    ("game/a.cpp", "#include <SDL.h>", [f"{SDL}/SDL.h"], BAD, f"{SDL}/SDL.h and 3 more"),
    ("screens/a.cpp", '#include "SDL_audio.h"', [f"{SDL}/SDL_audio.h"], BAD, f"{SDL}/SDL_audio.h"),
    ("actors/a.cpp", "#include <vorbis/vorbisfile.h>", ["/usr/include/vorbis/vorbisfile.h"], BAD,
     "/usr/include/vorbis/vorbisfile.h and 2 more"),
    ("map/a.cpp", "#include <ogg/ogg.h>", ["/usr/include/ogg/ogg.h"], BAD,
     "/usr/include/ogg/ogg.h"),
    ("game/a.cpp", "#include <X11/Xlib.h>", ["/usr/include/X11/Xlib.h"], BAD,
     "/usr/include/X11/Xlib.h and 1 more"),
    ("shell/a.cpp", "#include <zlib.h>", ["/usr/include/zlib.h"], BAD, "/usr/include/zlib.h"),
    ("shell/a.cpp", "#include <SDL.h>  // a Windows build's own copy",
     [("/x", "{build}/third-party/prefix/include/SDL2/SDL.h")], BAD,
     "build/third-party/prefix/include/SDL2/SDL.h"),
    ("platform/a.cpp", "#include <libpng16/png.h>", ["/usr/include/libpng16/png.h"], OK, ""),
    ("platform/a.cpp", "#include <SDL2/SDL.h>", [f"{SDL}/SDL.h"], OK, ""),
    ("platform/a.cpp", "#include <X11/Xlib.h>", ["/usr/include/X11/Xlib.h"], OK, ""),
    # Downwards or within a layer.
    ("game/a.cpp", '#include "actors/player.h"', ["actors/player.h"], OK, ""),
    ("game/a.cpp", "#include <shell/task.h>", ["shell/task.h"], OK, ""),
    ("actors/a.cpp", '#include "screens/ready.h"', ["screens/ready.h"], OK, ""),
    ("screens/a.cpp", '#include "../actors/player.h"', ["actors/player.h"], OK, ""),
    ("shell/a.cpp", '#include "sound.h"', [("shell/sound.h", "{root}/shell/sound.h")], OK, ""),
    ("shell/a.cpp", '#include "../shell/sound.h"',
     [("shell/sound.h", "{root}/shell/../shell/sound.h")], OK, ""),
    ("shell/deep/a.cpp", '#include "../task.h"', [("shell/task.h", "{root}/shell/deep/../task.h")],
     OK, ""),
    ("shell/a.cpp", '#include "tests/limits.h"  // found beside the file first',
     ["shell/tests/limits.h"], OK, ""),
    ("map/a.cpp", '#include "platform/platform.h"', ["platform/platform.h"], OK, ""),
    ("shell/a.cpp", "#include <cstdint>", [f"{CXX}/cstdint"], OK, ""),
    ("platform/a.cpp", "#include <map>", [f"{CXX}/map"], OK, ""),
    ("shell/a.cpp", "#include <sys/stat.h>", ["/usr/include/x86_64-linux-gnu/sys/stat.h"], OK, ""),
    ("shell/a.cpp", "#include <windows.h>", ["/usr/x86_64-w64-mingw32/include/windows.h"], OK, ""),
    # What is no include leaves no record.
    ("shell/a.cpp", "// #include <game/scene.h> in a comment", [], OK, ""),
    ("shell/a.cpp", '/*\n#include "game/scene.h"\n*/', [], OK, ""),
    ("shell/a.cpp", 'const char* k = R"(\n#include "game/scene.h"\n)";', [], OK, ""),
    ("shell/a.cpp", '#if 0\n#include "game/scene.h"\n#endif', [], OK, ""),
    # Tests, tools, benchmarks and fuzz targets may include anything.
    ("tests/a.cpp", '#include "game/scene.h"', ["game/scene.h"], OK, ""),
    ("tools/a.cpp", "#include <libpng16/png.h>", ["/usr/include/libpng16/png.h"], OK, ""),
    ("bench/a.cpp", "#include <SDL2/SDL.h>", [f"{SDL}/SDL.h"], OK, ""),
    ("fuzz/a.cpp", '#include "../tests/support/harness.h"', ["tests/support/harness.h"], OK, ""),
]

STDC = "/usr/include/stdc-predef.h"


def read_order(includes):
    """The paths the compiler reads for these includes, each once, in the
    order it first reads them, as the log gives them."""
    seen, paths = set(), []

    def visit(node, spelt):
        if node in seen:
            return
        seen.add(node)
        paths.append(spelt)
        for child in GRAPH.get(node, []):
            visit(child, child if child.startswith("/") else "{root}/" + child)

    for include in includes:
        node, spelt = include if isinstance(include, tuple) else (include, None)
        visit(node, spelt or (node if node.startswith("/") else "{root}/" + node))
    return paths


class Tree:
    """A repository with a build folder, its dependency log fabricated; the
    check runs with a stand-in for ninja that prints it."""

    def __init__(self, folder: Path):
        self.root = folder / "repo"
        self.build = self.root / "build"
        self.link = folder / "link"
        self.build.mkdir(parents=True)
        self.link.symlink_to(self.root)
        self.records = []  # (output, main file, paths, compiled at, valid)
        self.compiled_at = time.time_ns() + 60 * 10**9
        for node in GRAPH:
            if not node.startswith("/"):
                self.write(node, "#pragma once\n", GRAPH[node])
        # ninja -C BUILD -t TOOL [...]: what the tree's build would print.
        ninja = folder / "ninja"
        ninja.write_text('#!/bin/sh\nexec cat "$2/fake-$4"\n')
        ninja.chmod(0o755)
        self.ninja = ninja

    def write(self, name: str, text: str, includes) -> None:
        """A file of the tree and, for the game's folders, its record (a
        header's, compiled alone, from the build's one-line source)."""
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text.replace("{root}", str(self.root)) + "\n")
        top = name.split("/")[0]
        if name.endswith(".h") and top in LAYERS:
            self.records.append(
                (f"CMakeFiles/quenda_header_check.dir/header_check/{name}.cpp.o",
                 f"{{build}}/header_check/{name}.cpp", [STDC, "{root}/" + name] +
                 read_order(includes), self.compiled_at, True))
        elif name.endswith(".cpp"):
            self.records.append((f"CMakeFiles/any.dir/{name}.o", "{root}/" + name,
                                 [STDC] + read_order(includes), self.compiled_at, True))

    def run(self, live=None) -> subprocess.CompletedProcess:
        (self.build / ".ninja_deps").write_bytes(b"")
        deps, targets = [], []
        for output, main, paths, at, valid in self.records:
            lines = [main] + paths
            deps.append(f"{output}: #deps {len(lines)}, deps mtime {at} "
                        f"({'VALID' if valid else 'STALE'})")
            deps += ["    " + p.format(root=self.root, build=self.build, link=self.link)
                     for p in lines]
            deps.append("")
            if live is None or output in live:
                targets.append(f"{output}: CXX_COMPILER__any_Release")
        (self.build / "fake-deps").write_text("\n".join(deps) + "\n")
        (self.build / "fake-targets").write_text("\n".join(targets + ["all: phony"]) + "\n")
        return subprocess.run(
            [sys.executable, str(SCRIPT), "--root", str(self.root), "--ninja", str(self.ninja),
             str(self.build)], capture_output=True, text=True, timeout=60)


def violations(result: subprocess.CompletedProcess) -> list[str]:
    return [line for line in result.stdout.splitlines() if not line.startswith("check-layers:")]


class CheckLayers(unittest.TestCase):
    def test_each_planted_include_gets_its_verdict(self):
        for source, text, includes, verdict, named in CASES:
            with self.subTest(f"{source}: {text}"), tempfile.TemporaryDirectory() as tmp:
                tree = Tree(Path(tmp))
                tree.write(source, "// a file\n\n" + text, includes)
                result = tree.run()
                found = violations(result)
                if verdict == BAD:
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertEqual(len(found), 1, result.stdout)
                    self.assertTrue(found[0].startswith(f"{source}: "), found[0])
                    self.assertIn(named, found[0])
                else:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertEqual(found, [])

    def test_every_include_against_the_layers_is_named_once(self):
        with tempfile.TemporaryDirectory() as tmp:
            tree = Tree(Path(tmp))
            tree.write("shell/b.cpp", "", ["shell/task.h", "game/scene.h", f"{SDL}/SDL.h"])
            tree.write("map/c.h", "", ["actors/player.h"])
            result = tree.run()
            self.assertEqual(result.returncode, 1)
            self.assertEqual(sorted(violations(result)), [
                "map/c.h: includes actors/player.h: actors/ is above map/ (the order is "
                "platform, shell, map, actors and screens, game)",
                "shell/b.cpp: includes game/scene.h: game/ is above shell/ (the order is "
                "platform, shell, map, actors and screens, game)",
                f"shell/b.cpp: reaches {SDL}/SDL.h and 3 more of its kind: only platform/ sees "
                "the libraries",
            ])

    def test_what_a_header_brings_in_is_named_at_that_header_alone(self):
        # Two files of shell/ include a header of shell/ that includes one
        # above: the header is named, once, not each file that includes it.
        with tempfile.TemporaryDirectory() as tmp:
            tree = Tree(Path(tmp))
            tree.write("shell/b.h", "", ["shell/task.h", "game/scene.h"])
            tree.write("shell/a.cpp", "", ["shell/b.h"])
            tree.write("shell/c.cpp", "", ["shell/sound.h", "shell/b.h"])
            result = tree.run()
            self.assertEqual(result.returncode, 1)
            self.assertEqual([line.split(": ")[:2] for line in violations(result)],
                             [["shell/b.h", "includes game/scene.h"]])

    def test_what_comes_through_a_header_outside_the_game_is_named_as_reached(self):
        with tempfile.TemporaryDirectory() as tmp:
            tree = Tree(Path(tmp))
            tree.write("actors/a.cpp", "", ["tests/support/tour.h"])
            result = tree.run()
            self.assertEqual(result.returncode, 1)
            self.assertEqual([line.split(": ")[:2] for line in violations(result)], [
                ["actors/a.cpp", "reaches game/scene.h"],
                ["actors/a.cpp", "includes tests/support/tour.h"],
            ])

    def test_a_header_not_compiled_alone_stops_the_check(self):
        with tempfile.TemporaryDirectory() as tmp:
            tree = Tree(Path(tmp))
            tree.records = [r for r in tree.records if "map_info.h" not in r[0]]
            result = tree.run()
            self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
            self.assertIn("not compiled alone", result.stderr)
            self.assertIn("map/map_info.h", result.stderr)

    def test_a_file_changed_since_it_was_compiled_stops_the_check(self):
        for what, change in [
            ("the file", lambda r: (r[0], r[1], r[2], time.time_ns() - 60 * 10**9, True)),
            ("what ninja calls stale", lambda r: (r[0], r[1], r[2], r[3], False)),
        ]:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                tree = Tree(Path(tmp))
                tree.write("shell/a.cpp", "", ["shell/task.h"])
                tree.records[-1] = change(tree.records[-1])
                result = tree.run()
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("shell/a.cpp changed since it was compiled", result.stderr)
        with tempfile.TemporaryDirectory() as tmp:
            tree = Tree(Path(tmp))
            tree.write("shell/a.cpp", "", ["shell/task.h"])
            os.utime(tree.root / "platform/platform.h",
                     ns=(tree.compiled_at + 10**9, tree.compiled_at + 10**9))
            result = tree.run()
            self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
            self.assertIn("platform/platform.h", result.stderr)

    def test_records_of_an_earlier_build_do_not_count(self):
        with tempfile.TemporaryDirectory() as tmp:
            tree = Tree(Path(tmp))
            tree.write("shell/a.cpp", "", ["game/scene.h"])
            live = {r[0] for r in tree.records}
            tree.records[-1] = ("CMakeFiles/old.dir/shell/a.cpp.o",) + tree.records[-1][1:]
            tree.write("shell/a.cpp", "", ["shell/task.h"])
            result = tree.run(live)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_source_this_build_does_not_compile_is_named(self):
        with tempfile.TemporaryDirectory() as tmp:
            tree = Tree(Path(tmp))
            (tree.root / "platform/system_windows.cpp").write_text('#include "shell/task.h"\n')
            result = tree.run()
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("not compiled in this build, so not checked here: "
                          "platform/system_windows.cpp", result.stdout)

    def test_without_a_dependency_log_nothing_is_checked(self):
        with tempfile.TemporaryDirectory() as tmp:
            result = subprocess.run(
                [sys.executable, str(SCRIPT), "--root", tmp, tmp], capture_output=True, text=True,
                timeout=60)
            self.assertEqual(result.returncode, 2)
            self.assertIn("no dependency log", result.stderr)


# A tree compiled for real: (file, text, whether the check names it).
COMPILED = [
    ("game/scene.h", '#pragma once\n#include "shell/task.h"', False),
    ("shell/task.h", "#pragma once\n#include <cstdint>", False),
    ("shell/tests/limits.h", "#pragma once", False),
    ("shell/plain.cpp", '#include "shell/task.h"\n#include "tests/limits.h"', False),
    ("shell/computed.cpp", '#define SCENE "game/scene.h"\n#include SCENE', True),
    ("shell/continued.cpp", '#include \\\n    "game/scene.h"', True),
    ("shell/commented.cpp", '#include /* the scene */ "game/scene.h"', True),
    ("shell/absolute.cpp", '#include "{root}/game/scene.h"', True),
    ("shell/dotdot.cpp", '#include "../game/scene.h"', True),
    ("shell/zlib.cpp", "#include <zlib.h>", True),
    ("shell/only.h", "#pragma once\n#include <game/scene.h>", True),
    ("shell/quiet.cpp",
     '/* #include "game/scene.h"\n#include <zlib.h> */\n'
     '// #include "game/scene.h"\n'
     '#if 0\n#include "game/scene.h"\n#endif\n'
     'const char* kText = R"(\n#include "game/scene.h"\n)";', False),
]


class RealCompiler(unittest.TestCase):
    def test_the_compilers_record_holds_every_spelling_and_nothing_else(self):
        cxx = os.environ.get("QUENDA_CXX") or shutil.which("c++")
        ninja = os.environ.get("QUENDA_NINJA") or shutil.which("ninja")
        if not cxx or not ninja:
            self.skipTest("no compiler or ninja (CTest gives the build's)")
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp) / "repo"
            build = root / "build"
            (build / "header_check").mkdir(parents=True)
            lines = [
                "rule cxx",
                f"  command = {cxx} -std=c++20 -I{root} -MD -MF $out.d -c $in -o $out",
                "  deps = gcc",
                "  depfile = $out.d",
            ]
            for name, text, _ in COMPILED:
                path = root / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text.replace("{root}", str(root)) + "\n")
                if name.endswith(".h"):
                    alone = build / "header_check" / f"{name}.cpp"
                    alone.parent.mkdir(parents=True, exist_ok=True)
                    alone.write_text(f'#include "{name}"\n')
                    lines.append(f"build header_check/{name}.cpp.o: cxx {alone}")
                else:
                    lines.append(f"build obj/{name}.o: cxx {path}")
            (build / "build.ninja").write_text("\n".join(lines) + "\n")
            built = subprocess.run([ninja, "-C", str(build)], capture_output=True, text=True,
                                   timeout=120)
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            result = subprocess.run(
                [sys.executable, str(SCRIPT), "--root", str(root), "--ninja", ninja, str(build)],
                capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            named = sorted(line.split(": ")[0] for line in violations(result))
            self.assertEqual(named, sorted(n for n, _, flagged in COMPILED if flagged))
            for line in violations(result):
                if not line.startswith("shell/zlib.cpp"):
                    self.assertIn(": includes game/scene.h: game/ is above shell/", line)


if __name__ == "__main__":
    unittest.main()
