#!/usr/bin/env python3
"""Checks that every #include "..." in src/, lib/ and games/ points to the
including file's own layer or a lower one, and that the tests keep to the
layer of the folder they mirror.

The layers are the table in src/LAYERS.md: rows "| <rank> | <name> | <paths> |",
lowest rank first, the paths in backticks. A rank is a whole number or one
with a fraction ("5.5"), which puts a layer between two others. Every path
is a folder and ends in "/": a file belongs to the layer of the longest
folder holding it, so a subfolder can sit in another layer than its parent.
A path that is not a folder, or a folder named in two layers, is an error,
and so is a file no folder covers: a new folder has to be placed in the
table.

The build makes each layer a library from the library table of the same
file: rows "| `<library>` | <rank> | <links> |", the links in backticks.
A library must link only libraries of lower ranks; one that links its own
rank or a higher one, an unknown library, or a rank with no layer is an
error.

The tests: tests/<folder>/ holds the tests of <folder> in src/, lib/ or the
top (games/), so a test takes the layer of the source folder it mirrors, the
nearest one that exists going up (tests/components/ai/ mirrors
src/components/ai/). A test includes the layers up to its own and the
application, which drives the frames of most fixtures, and tests/common/,
the shared support, but never the editor or the game above them: it reaches
those through the kernel's services, as the code under test does. The shared
support, which every test may include, keeps to the application's layer
itself. A test folder that mirrors no source folder is an error unless it is
listed below.

    scripts/check-layers.py              fail (exit 1) on upward includes
    scripts/check-layers.py --count      upward includes per pair of layers,
                                         the exceptions below included
    scripts/check-layers.py --self-test  checks the checker on fixture trees
"""

import argparse
import collections
import io
import os
import re
import sys
import tempfile
import unittest

SOURCE_ROOTS = ("src", "lib", "games")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
TABLE_FILE = "src/LAYERS.md"

# Upward includes allowed for now: (including file, included file, reason).
# Each one is a debt; the aim is an empty list.
EXCEPTIONS = [
]

# Left after the kernel services and the scene participants; each needs a
# hook of its own.
PENDING_EXCEPTIONS = [
]

TESTS = "tests"
# The shared support, which any test may include: it mirrors no source
# folder and keeps to the application's layer, the highest every test uses.
SHARED_TEST_FOLDER = "tests/common/"
# Test folders that mirror no source folder: (folder, why). Their files are
# not checked.
UNMIRRORED_TEST_FOLDERS = [
    ("tests/fuzz/", "replays the fuzz harnesses (fuzz/), which run the game"),
    ("tests/support/", "tests of the shared support itself"),
    ("tests/linkcheck/", "the link check's scratch kernel source, which calls upwards on purpose"),
]
# The highest layer every test may use: the application, whose own frame
# step the fixtures play (tests/common/FrameDriver.h).
TEST_CEILING_FOLDER = "src/Korrin/"

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ROW = re.compile(r"^\|\s*(\d+(?:\.\d+)?)\s*\|\s*([^|]+?)\s*\|(.*)\|\s*$")
LIBRARY_ROW = re.compile(r"^\|\s*`([A-Za-z0-9_]+)`\s*\|\s*(\d+(?:\.\d+)?)\s*\|(.*)\|\s*$")


class Layers:
    """The table: ranks, names and the path entries that map files to them."""

    def __init__(self, rows):
        self.rows = rows  # [(rank, name, [paths])]
        self.names = {rank: name for rank, name, _ in rows}
        self.folders = {}  # folder -> rank
        self.errors = []
        for rank, _, paths in rows:
            for path in paths:
                if not path.endswith("/"):
                    self.errors.append(f"`{path}` in layer {self.label(rank)} is not a folder: "
                                       f"the table names folders only, each ending in /")
                elif path in self.folders and self.folders[path] != rank:
                    self.errors.append(f"`{path}` is in two layers, {self.label(self.folders[path])} "
                                       f"and {self.label(rank)}")
                else:
                    self.folders[path] = rank

    @staticmethod
    def rank(text):
        """5 stays an int, so labels read "5 graphics"; 5.5 is a float."""
        return float(text) if "." in text else int(text)

    @staticmethod
    def parse(text):
        rows = []
        libraries = []
        for line in text.splitlines():
            m = ROW.match(line.strip())
            if m:
                rows.append((Layers.rank(m.group(1)), m.group(2).strip(), re.findall(r"`([^`]+)`", m.group(3))))
                continue
            m = LIBRARY_ROW.match(line.strip())
            if m:
                libraries.append((m.group(1), Layers.rank(m.group(2)), re.findall(r"`([^`]+)`", m.group(3))))
        layers = Layers(rows)
        layers.check_libraries(libraries)
        return layers

    def check_libraries(self, libraries):
        """Every library of a known rank, linking known libraries of lower ranks."""
        self.libraries = {name: rank for name, rank, _ in libraries}
        for name, rank, links in libraries:
            if rank not in self.names:
                self.errors.append(f"library `{name}` is of rank {rank}, which is no layer")
                continue
            for link in links:
                if link not in self.libraries:
                    self.errors.append(f"library `{name}` links `{link}`, which is no library of the table")
                elif self.libraries[link] not in self.names:
                    continue
                elif self.libraries[link] >= rank:
                    self.errors.append(f"library `{name}` of layer {self.label(rank)} links `{link}` of the "
                                       f"{'same' if self.libraries[link] == rank else 'higher'} layer "
                                       f"{self.label(self.libraries[link])}")

    def rank_of(self, path):
        """The rank of the longest folder holding the file, or None."""
        folder = os.path.dirname(path)
        while folder:
            rank = self.folders.get(folder + "/")
            if rank is not None:
                return rank
            folder = os.path.dirname(folder)
        return None

    def label(self, rank):
        return f"{rank} {self.names[rank]}"


def source_files(root, tops=SOURCE_ROOTS):
    files = []
    for top in tops:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return files


def includes(root, files, known=None, tops=SOURCE_ROOTS):
    """Yields (file, line, included file) for every quoted include that
    resolves to a file of the tree, the way the build resolves it: the
    including file's folder first, then the include roots."""
    known = set(files) if known is None else known
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                name = m.group(1)
                candidates = [os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")]
                candidates += [f"{top}/{name}" for top in tops]
                target = next((c for c in candidates if c in known), None)
                if target:
                    yield path, number, target


def unmirrored(path):
    """The listed folder without a source folder that holds the test, or None."""
    return next((folder for folder, _ in UNMIRRORED_TEST_FOLDERS if path.startswith(folder)), None)


def mirrored_rank(root, layers, path):
    """The rank of the source folder a file below tests/ mirrors: the nearest
    existing one going up, in src/, lib/ or the top; None for none."""
    folder = os.path.dirname(path)[len(TESTS) + 1:]
    while folder:
        for top in ("src", "lib", ""):
            source = f"{top}/{folder}" if top else folder
            if os.path.isdir(os.path.join(root, source)):
                rank = layers.rank_of(source + "/")
                if rank is not None:
                    return rank
        folder = os.path.dirname(folder)
    return None


def scan_tests(root, layers, files):
    """Returns (test files that mirror no folder, tests that include above
    their ceiling as (file, line, target, own rank, target rank, ceiling))."""
    ceiling_of_all = layers.folders.get(TEST_CEILING_FOLDER)
    tests = source_files(root, (TESTS,))
    orphans, upward = [], []
    ranks = {}
    for path in tests:
        if path.startswith(SHARED_TEST_FOLDER):
            if ceiling_of_all is not None:
                ranks[path] = ceiling_of_all
            continue
        if unmirrored(path):
            continue
        ranks[path] = mirrored_rank(root, layers, path)
        if ranks[path] is None:
            orphans.append(path)
    # Test headers first, so "gameflow/LevelFixture.h" is the fixture in tests/.
    for path, line, target in includes(root, [p for p in ranks if ranks[p] is not None],
                                       known=set(files) | set(tests), tops=(TESTS,) + SOURCE_ROOTS):
        if unmirrored(target) or target.startswith(SHARED_TEST_FOLDER):
            continue
        own = ranks[path]
        high = ranks.get(target) if target.startswith(TESTS + "/") else layers.rank_of(target)
        ceiling = max(own, ceiling_of_all) if ceiling_of_all is not None else own
        if high is not None and high > ceiling:
            upward.append((path, line, target, own, high, ceiling))
    return orphans, upward


def scan(root):
    """Returns (layers, unmapped files, upward includes as
    (file, line, target, from rank, to rank))."""
    with open(os.path.join(root, TABLE_FILE), encoding="utf-8") as f:
        layers = Layers.parse(f.read())
    files = source_files(root)
    unmapped = [p for p in files if layers.rank_of(p) is None]
    upward = []
    for path, line, target in includes(root, files):
        low, high = layers.rank_of(path), layers.rank_of(target)
        if low is not None and high is not None and high > low:
            upward.append((path, line, target, low, high))
    return layers, unmapped, upward


def check(root, exceptions, out=sys.stdout):
    """Prints every fault; returns the exit code."""
    layers, unmapped, upward = scan(root)
    allowed = {(a, b) for a, b, _ in exceptions}
    used = set()
    faults = 0
    if not layers.rows:
        print(f"{TABLE_FILE}: no layer table found", file=out)
        return 1
    for error in layers.errors:
        print(f"{TABLE_FILE}: {error}", file=out)
        faults += 1
    for path in unmapped:
        print(f"{path}: in no layer of {TABLE_FILE}", file=out)
        faults += 1
    for path, line, target, low, high in upward:
        if (path, target) in allowed:
            used.add((path, target))
            continue
        print(f"{path}:{line}: includes {target}: layer {layers.label(low)} uses the higher layer "
              f"{layers.label(high)}", file=out)
        faults += 1
    for a, b, _ in exceptions:
        if (a, b) not in used:
            print(f"note: the exception {a} -> {b} is no longer needed", file=out)
    orphans, test_upward = scan_tests(root, layers, source_files(root))
    for path in orphans:
        print(f"{path}: mirrors no source folder; tests/<folder>/ holds the tests of <folder>", file=out)
        faults += 1
    for path, line, target, own, high, ceiling in test_upward:
        who = "the shared test support" if path.startswith(SHARED_TEST_FOLDER) else "a test"
        print(f"{path}:{line}: includes {target}: {who} of layer {layers.label(own)} uses the higher layer "
              f"{layers.label(high)} (a test uses up to {layers.label(ceiling)}; reach the rest through the "
              f"kernel's services)", file=out)
        faults += 1
    if faults:
        print(f"{faults} layering fault(s); see {TABLE_FILE}", file=out)
        return 1
    return 0


def count(root, out=sys.stdout):
    layers, unmapped, upward = scan(root)
    for error in layers.errors:
        print(f"{TABLE_FILE}: {error}", file=out)
    if layers.errors:
        return 1
    pairs = collections.Counter((low, high) for _, _, _, low, high in upward)
    for (low, high), n in sorted(pairs.items()):
        print(f"{n:5d}  {layers.label(low)} -> {layers.label(high)}", file=out)
    print(f"{sum(pairs.values()):5d}  upward includes in all", file=out)
    if unmapped:
        print(f"{len(unmapped):5d}  files in no layer", file=out)
    return 0


class SelfTest(unittest.TestCase):
    TABLE = (
        "# Layers\n\n"
        "| rank | layer | paths |\n"
        "|---|---|---|\n"
        "| 1 | base | `src/math/` `src/utils/` `src/core/small/` |\n"
        "| 2 | kernel | `src/core/` |\n"
        "| 3 | physics | `src/physics/` `src/utils/ray/` |\n"
        "| 3.5 | application | `src/Korrin/` |\n"
        "| 4 | game | `games/` |\n"
    )

    def tree(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        files = dict(files)
        files.setdefault(TABLE_FILE, self.TABLE)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(folder.name, path)), exist_ok=True)
            with open(os.path.join(folder.name, path), "w", encoding="utf-8") as f:
                f.write(text)
        return folder.name

    CLEAN = {
        "src/math/Vec.h": "#pragma once\n#include <cmath>\n",
        "src/core/small/Small.h": '#include "math/Vec.h"\n',
        "src/core/Node.h": '#include "core/small/Small.h"\n#include "math/Vec.h"\n',
        "src/core/Node.cpp": '#include "Node.h"\n#include "generated/Missing.h"\n',
        "src/core/scene/Scene.h": '#include "core/Node.h"\n',
        "src/physics/Body.h": '#include "core/scene/Scene.h"\n',
        "src/utils/ray/Ray.cpp": '#include "physics/Body.h"\n',
        "games/Demo/Main.cpp": '#include "physics/Body.h"\n#include "Demo/Main.h"\n',
        "games/Demo/Main.h": "",
        "src/Korrin/App.h": '#include "physics/Body.h"\n',
    }

    # Tests beside the folders they mirror; tests/common and tests/fuzz
    # mirror none.
    TESTS = {
        "tests/common/Support.h": '#include "Korrin/App.h"\n',
        "tests/fuzz/Replay.cpp": '#include "Demo/Main.h"\n',
        "tests/core/NodeFixture.h": '#include "core/Node.h"\n',
        "tests/core/scene/SceneTest.cpp": ('#include "core/NodeFixture.h"\n#include "common/Support.h"\n'
                                           '#include "physics/Body.h"\n#include "Korrin/App.h"\n'),
        "tests/physics/BodyTest.cpp": '#include "../core/NodeFixture.h"\n#include "physics/Body.h"\n',
        "tests/games/Demo/levels/DemoTest.cpp": '#include "Demo/Main.h"\n#include "physics/BodyFixture.h"\n',
        "tests/physics/BodyFixture.h": '#include "core/NodeFixture.h"\n',
    }

    def run_check(self, root, exceptions=()):
        lines = []

        class Sink:
            def write(self, text):
                lines.append(text)

        return check(root, list(exceptions), out=Sink()), "".join(lines)

    def test_clean_tree_passes(self):
        code, text = self.run_check(self.tree(self.CLEAN))
        self.assertEqual(code, 0, text)

    def test_planted_upward_include_fails_with_file_line_and_layers(self):
        files = dict(self.CLEAN)
        files["src/math/Vec.h"] = '#pragma once\n\n#include "core/Node.h"\n'
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn("src/math/Vec.h:3: includes src/core/Node.h: layer 1 base uses the higher layer 2 kernel", text)

    def test_include_relative_to_the_including_folder_is_resolved(self):
        files = dict(self.CLEAN)
        files["src/core/small/Small.cpp"] = '#include "../Node.h"\n'
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn("src/core/small/Small.cpp:1: includes src/core/Node.h", text)

    def test_file_belongs_to_the_longest_folder_holding_it(self):
        # (file, rank it must get): a subfolder of a listed folder takes the
        # folder's layer unless it is listed itself; a name that only starts
        # like a folder is not in it.
        layers = Layers.parse(self.TABLE)
        for path, rank in [
            ("src/core/Node.h", 2),
            ("src/core/scene/deep/Part.h", 2),
            ("src/core/small/Small.h", 1),
            ("src/core/small/inner/Tiny.h", 1),
            ("src/utils/Str.cpp", 1),
            ("src/utils/ray/Ray.cpp", 3),
            ("src/utils/rays/Beam.cpp", 1),
            ("src/coreish/Other.h", None),
            ("src/Loose.h", None),
        ]:
            with self.subTest(path=path):
                self.assertEqual(layers.rank_of(path), rank)

    def test_subfolder_in_a_higher_layer_than_its_parent_is_checked(self):
        files = dict(self.CLEAN)
        files["src/utils/Str.cpp"] = '#include "utils/ray/Ray.cpp"\n'
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn("src/utils/Str.cpp:1: includes src/utils/ray/Ray.cpp: layer 1 base uses the higher layer "
                      "3 physics", text)

    def test_table_entry_that_is_no_folder_fails(self):
        for entry, shown in [("`src/core/Node.*`", "`src/core/Node.*`"),
                             ("`src/core/Node.h`", "`src/core/Node.h`"),
                             ("`src/core`", "`src/core`")]:
            with self.subTest(entry=entry):
                files = dict(self.CLEAN)
                files[TABLE_FILE] = self.TABLE.replace("`src/core/small/` |", f"`src/core/small/` {entry} |")
                code, text = self.run_check(self.tree(files))
                self.assertEqual(code, 1)
                self.assertIn(f"{TABLE_FILE}: {shown} in layer 1 base is not a folder", text)
                self.assertEqual(count(self.tree(files), out=io.StringIO()), 1)

    def test_folder_in_two_layers_fails(self):
        files = dict(self.CLEAN)
        files[TABLE_FILE] = self.TABLE.replace("`src/utils/ray/` |", "`src/utils/ray/` `src/core/` |")
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn(f"{TABLE_FILE}: `src/core/` is in two layers, 2 kernel and 3 physics", text)

    def test_fractional_rank_sits_between_its_neighbours(self):
        table = self.TABLE.replace("| 3 | physics |", "| 2.5 | tools | `src/tools/` |\n| 3 | physics |")
        files = dict(self.CLEAN)
        files[TABLE_FILE] = table
        files["src/tools/Probe.h"] = '#include "core/Node.h"\n'
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 0, text)
        files["src/tools/Probe.h"] = '#include "physics/Body.h"\n'
        files["src/core/Node.cpp"] = '#include "tools/Probe.h"\n'
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn("src/tools/Probe.h:1: includes src/physics/Body.h: layer 2.5 tools uses the higher layer 3 physics",
                      text)
        self.assertIn("src/core/Node.cpp:1: includes src/tools/Probe.h: layer 2 kernel uses the higher layer 2.5 tools",
                      text)

    LIBRARIES = (
        "\n| library | rank | links |\n"
        "|---|---:|---|\n"
        "| `lib_base` | 1 | |\n"
        "| `lib_kernel` | 2 | `lib_base` |\n"
        "| `lib_physics` | 3 | `lib_kernel` `lib_base` |\n"
        "| `lib_game` | 4 | `lib_physics` |\n"
    )

    def test_library_table_links_only_lower_libraries(self):
        # (row replaced, replacement, message or None for a pass)
        for old, new, message in [
            ("", "", None),
            ("| `lib_kernel` | 2 | `lib_base` |", "| `lib_kernel` | 2 | `lib_base` `lib_physics` |",
             "library `lib_kernel` of layer 2 kernel links `lib_physics` of the higher layer 3 physics"),
            ("| `lib_base` | 1 | |", "| `lib_base` | 1 | `lib_game` |",
             "library `lib_base` of layer 1 base links `lib_game` of the higher layer 4 game"),
            ("| `lib_game` | 4 | `lib_physics` |", "| `lib_game` | 4 | `lib_game` |",
             "library `lib_game` of layer 4 game links `lib_game` of the same layer 4 game"),
            ("| `lib_game` | 4 | `lib_physics` |", "| `lib_game` | 4 | `lib_editor` |",
             "library `lib_game` links `lib_editor`, which is no library of the table"),
            ("| `lib_game` | 4 |", "| `lib_game` | 5 |", "library `lib_game` is of rank 5, which is no layer"),
        ]:
            with self.subTest(new=new):
                files = dict(self.CLEAN)
                files[TABLE_FILE] = self.TABLE + self.LIBRARIES.replace(old, new)
                code, text = self.run_check(self.tree(files))
                if message is None:
                    self.assertEqual(code, 0, text)
                else:
                    self.assertEqual(code, 1)
                    self.assertIn(f"{TABLE_FILE}: {message}", text)

    def test_listed_exception_passes(self):
        files = dict(self.CLEAN)
        files["src/math/Vec.h"] = '#include "core/Node.h"\n'
        code, text = self.run_check(self.tree(files), [("src/math/Vec.h", "src/core/Node.h", "why")])
        self.assertEqual(code, 0, text)

    def test_unneeded_exception_is_reported_without_failing(self):
        code, text = self.run_check(self.tree(self.CLEAN), [("src/math/Vec.h", "src/core/Node.h", "why")])
        self.assertEqual(code, 0)
        self.assertIn("no longer needed", text)

    def test_file_in_no_layer_fails(self):
        files = dict(self.CLEAN)
        files["src/audio/Sound.h"] = ""
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn("src/audio/Sound.h: in no layer", text)

    def test_clean_tests_pass_up_to_the_application_and_the_shared_support(self):
        code, text = self.run_check(self.tree({**self.CLEAN, **self.TESTS}))
        self.assertEqual(code, 0, text)

    def test_a_test_above_its_layer_and_the_application_fails(self):
        # (test file, its text, the fault): a game header from a kernel test,
        # a game test's fixture from a physics test, relative or by root.
        for path, text, fault in [
            ("tests/core/scene/SceneTest.cpp", '#include "core/Node.h"\n#include "Demo/Main.h"\n',
             "tests/core/scene/SceneTest.cpp:2: includes games/Demo/Main.h: a test of layer 2 kernel uses the "
             "higher layer 4 game"),
            ("tests/physics/BodyTest.cpp", '#include "games/Demo/levels/DemoFixture.h"\n',
             "tests/physics/BodyTest.cpp:1: includes tests/games/Demo/levels/DemoFixture.h: a test of layer 3 "
             "physics uses the higher layer 4 game"),
            ("tests/physics/BodyTest.cpp", '#include "../games/Demo/levels/DemoFixture.h"\n',
             "tests/physics/BodyTest.cpp:1: includes tests/games/Demo/levels/DemoFixture.h"),
            # The shared support, which every test includes, stays below the game.
            ("tests/common/Support.h", '#include "Korrin/App.h"\n#include "Demo/Main.h"\n',
             "tests/common/Support.h:2: includes games/Demo/Main.h: the shared test support of layer "
             "3.5 application uses the higher layer 4 game"),
            ("tests/common/Support.h", '#include "games/Demo/levels/DemoFixture.h"\n',
             "tests/common/Support.h:1: includes tests/games/Demo/levels/DemoFixture.h: the shared test "
             "support of layer 3.5 application uses the higher layer 4 game"),
        ]:
            with self.subTest(path=path, text=text):
                files = {**self.CLEAN, **self.TESTS, "tests/games/Demo/levels/DemoFixture.h": "", path: text}
                code, out = self.run_check(self.tree(files))
                self.assertEqual(code, 1)
                self.assertIn(fault, out)

    def test_a_test_folder_that_mirrors_no_source_folder_fails_unless_listed(self):
        files = {**self.CLEAN, **self.TESTS, "tests/tools/ProbeTest.cpp": '#include "core/Node.h"\n'}
        code, text = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn("tests/tools/ProbeTest.cpp: mirrors no source folder", text)
        self.assertNotIn("tests/fuzz/", text)
        self.assertNotIn("tests/common/", text)

    def test_count_ignores_exceptions(self):
        files = dict(self.CLEAN)
        files["src/math/Vec.h"] = '#include "core/Node.h"\n#include "physics/Body.h"\n'
        files["src/utils/A.h"] = '#include "core/Node.h"\n'
        lines = []

        class Sink:
            def write(self, text):
                lines.append(text)

        count(self.tree(files), out=Sink())
        text = "".join(lines)
        self.assertIn("    2  1 base -> 2 kernel", text)
        self.assertIn("    1  1 base -> 3 physics", text)
        self.assertIn("    3  upward includes in all", text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", action="store_true", help="print upward includes per pair of layers")
    parser.add_argument("--self-test", action="store_true", help="check the checker on fixture trees")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the repository (default: the one holding this script)")
    args = parser.parse_args()
    if args.self_test:
        result = unittest.TextTestRunner(verbosity=1).run(unittest.defaultTestLoader.loadTestsFromTestCase(SelfTest))
        return 0 if result.wasSuccessful() else 1
    root = os.path.abspath(args.root)
    if args.count:
        return count(root)
    return check(root, EXCEPTIONS + PENDING_EXCEPTIONS)


if __name__ == "__main__":
    sys.exit(main())
