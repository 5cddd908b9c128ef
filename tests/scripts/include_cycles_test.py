"""The include-cycle check on small source trees of its own."""

import contextlib
import io
import json
import os
import runpy
import sys
import tempfile
import types
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "scripts", "check-include-cycles.py")
check = types.SimpleNamespace(**runpy.run_path(SCRIPT))


class IncludeCycleCheck(unittest.TestCase):
    def tree(self, files, units):
        """Writes files {path: text} and a compile database of the units
        [(source, [-I folders])]; answers the check's exit code and output."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = folder.name
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        build = os.path.join(root, "build")
        os.makedirs(build, exist_ok=True)
        entries = [{"directory": build, "file": os.path.join(root, source),
                    "command": "c++ " + " ".join(f"-I{os.path.join(root, i)}" for i in folders)
                               + f" -c {os.path.join(root, source)}"}
                   for source, folders in units]
        database = os.path.join(build, "compile_commands.json")
        with open(database, "w") as f:
            json.dump(entries, f)
        output = io.StringIO()
        argv = sys.argv
        sys.argv = [SCRIPT, "--source", root, database]
        try:
            with contextlib.redirect_stdout(output):
                code = check.main()
        finally:
            sys.argv = argv
        return code, output.getvalue()

    def test_folders_that_include_each_other_transitively_are_named_with_the_lines(self):
        code, output = self.tree(
            {"a/x.cpp": '#include "y.h"\n', "b/y.h": '#include "z.h"\n', "c/z.h": '#include "w.h"\n',
             "a/w.h": "\n"},
            [("a/x.cpp", ["b", "c", "a"])])
        self.assertEqual(code, 1)
        self.assertIn("Include cycle between folders: a -> b -> c -> a", output)
        self.assertIn('c -> a: c/z.h:1 includes "w.h"', output)

    def test_one_direction_only_passes(self):
        code, output = self.tree(
            {"app/main.cpp": '#include "lib.h"\n#include <vector>\n', "lib/lib.h": '#include "base.h"\n',
             "base/base.h": "\n"},
            [("app/main.cpp", ["lib", "base"])])
        self.assertEqual(code, 0, output)
        self.assertIn("No include cycle", output)

    # A quoted name is found beside the including file before the -I folders,
    # as the compiler finds it: a header of the same name elsewhere is no edge.
    def test_quoted_names_resolve_beside_the_including_file_first(self):
        code, output = self.tree(
            {"app/main.cpp": '#include "lib.h"\n', "lib/lib.h": '#include "common.h"\n',
             "lib/common.h": "\n", "app/common.h": "\n"},
            [("app/main.cpp", ["app", "lib"])])
        self.assertEqual(code, 0, output)

    def test_generated_headers_in_the_build_folder_are_left_out(self):
        code, output = self.tree(
            {"a/x.cpp": '#include "gen.h"\n', "build/gen.h": '#include "x.h"\n', "a/x.h": "\n"},
            [("a/x.cpp", ["build", "a"])])
        self.assertEqual(code, 0, output)


if __name__ == "__main__":
    unittest.main()
