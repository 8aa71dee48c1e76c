#!/usr/bin/env python3
"""The layer check (scripts/check-layers.py) on a small tree of its own: one
planted include line per case and the verdict expected, whatever the form of
the include (quotes or angle brackets, folders named through "..")."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

# Headers the planted includes can reach, as in the real tree.
HEADERS = [
    "platform/platform.h",
    "shell/sound.h",
    "shell/task.h",
    "map/map_info.h",
    "actors/player.h",
    "screens/ready.h",
    "game/scene.h",
    "tests/support/harness.h",
    "tools/canvas.h",
    "bench/bench.h",
    "fuzz/fuzz.h",
    "shell/tests/limits.h",  # a folder of shell/ that happens to share a name
]

OK, BAD = "ok", "bad"

# (file that includes, include line, verdict)
CASES = [
    # Upwards, however the path is spelt.
    ("shell/a.cpp", '#include "game/scene.h"', BAD),
    ("shell/a.cpp", "#include <game/scene.h>", BAD),
    ("shell/a.cpp", '#include "../game/scene.h"', BAD),
    ("shell/a.cpp", '#include "shell/../actors/player.h"', BAD),
    ("shell/a.cpp", '#include "./../game//scene.h"', BAD),
    ("shell/a.cpp", '#include "..\\game\\scene.h"', BAD),
    ("shell/a.h", "  #  include <map/map_info.h>", BAD),
    ("shell/deep/a.cpp", '#include "../../game/scene.h"', BAD),
    ("platform/a.cpp", '#include "../shell/sound.h"', BAD),
    ("map/a.cpp", "#include <screens/ready.h>", BAD),
    ("actors/a.cpp", '#include "../game/scene.h"', BAD),
    # What tests, tools, benchmarks and fuzz targets hold is not the game's.
    ("actors/a.cpp", '#include "tests/support/harness.h"', BAD),
    ("game/a.cpp", "#include <tools/canvas.h>", BAD),
    ("map/a.cpp", '#include "../bench/bench.h"', BAD),
    ("screens/a.cpp", '#include "fuzz/fuzz.h"', BAD),
    ("platform/a.cpp", '#include "../tests/support/harness.h"', BAD),
    # Only platform/ sees the libraries.
    ("shell/a.cpp", "#include <libpng16/png.h>", BAD),
    ("shell/a.cpp", "#include <png.h>", BAD),
    ("map/a.cpp", "#include <pngconf.h>", BAD),
    ("shell/a.cpp", "#include <SDL2/SDL.h>", BAD),
    ("game/a.cpp", "#include <SDL.h>", BAD),
    ("screens/a.cpp", '#include "SDL_audio.h"', BAD),
    ("actors/a.cpp", "#include <vorbis/vorbisfile.h>", BAD),
    ("map/a.cpp", "#include <ogg/ogg.h>", BAD),
    ("game/a.cpp", "#include <X11/Xlib.h>", BAD),
    ("shell/a.cpp", "#include <zlib.h>", BAD),
    ("platform/a.cpp", "#include <libpng16/png.h>", OK),
    ("platform/a.cpp", "#include <SDL2/SDL.h>", OK),
    ("platform/a.cpp", "#include <X11/Xlib.h>", OK),
    # Downwards or within a layer.
    ("game/a.cpp", '#include "actors/player.h"', OK),
    ("game/a.cpp", "#include <shell/task.h>", OK),
    ("actors/a.cpp", '#include "screens/ready.h"', OK),
    ("screens/a.cpp", '#include "../actors/player.h"', OK),
    ("shell/a.cpp", '#include "sound.h"', OK),
    ("shell/a.cpp", '#include "../shell/sound.h"', OK),
    ("shell/deep/a.cpp", '#include "../task.h"', OK),
    ("shell/a.cpp", '#include "tests/limits.h"', OK),  # found beside the file first
    ("map/a.cpp", '#include "platform/platform.h"', OK),
    ("shell/a.cpp", "#include <cstdint>", OK),
    ("platform/a.cpp", "#include <map>", OK),
    ("shell/a.cpp", "#include <sys/stat.h>", OK),
    ("shell/a.cpp", "// #include <game/scene.h> in a comment", OK),
    # Tests, tools, benchmarks and fuzz targets may include anything.
    ("tests/a.cpp", '#include "game/scene.h"', OK),
    ("tools/a.cpp", "#include <libpng16/png.h>", OK),
    ("bench/a.cpp", "#include <SDL2/SDL.h>", OK),
    ("fuzz/a.cpp", '#include "../tests/support/harness.h"', OK),
]


def run_check(root: Path) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True, timeout=60
    )


class CheckLayers(unittest.TestCase):
    def make_tree(self, folder: Path) -> None:
        for header in HEADERS:
            path = folder / header
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("#pragma once\n")

    def test_each_planted_include_gets_its_verdict(self):
        for source, line, verdict in CASES:
            with self.subTest(f"{source}: {line}"), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                self.make_tree(root)
                path = root / source
                path.parent.mkdir(parents=True, exist_ok=True)
                # The include on line 3, so that the report must name it.
                path.write_text("// a file\n\n" + line + "\n")
                result = run_check(root)
                if verdict == BAD:
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(f"{source}:3: ", result.stdout)
                    self.assertEqual(len(result.stdout.strip().splitlines()), 1, result.stdout)
                else:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_every_include_against_the_layers_is_named_once(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            self.make_tree(root)
            (root / "shell" / "b.cpp").write_text(
                '#include "shell/task.h"\n#include <game/scene.h>\n#include <SDL.h>\n'
            )
            (root / "map" / "c.h").write_text('#include "../actors/player.h"\n')
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            named = sorted(line.split(": ")[0] for line in result.stdout.strip().splitlines())
            self.assertEqual(named, ["map/c.h:1", "shell/b.cpp:2", "shell/b.cpp:3"])

    def test_the_real_tree_keeps_its_layers(self):
        result = run_check(SCRIPT.parents[1])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
