"""Helpers of the importer tests: a scratch working directory with dat/, the importer run as a
user runs it, the native dataset files read back, and the state of dat/ to compare."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

SOURCE_DIR = os.environ.get("TARNIX_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
IMPORTER = os.path.join(SOURCE_DIR, "exchange", "tarnix_import.py")
# The Debian interpreter that python3-vtk9 and python3-netcdf4 are installed for.
PYTHON = "/usr/bin/python3"


class Run:
    def __init__(self, completed):
        self.status = completed.returncode
        self.out = completed.stdout
        self.err = completed.stderr


def run_command(command, cwd, preexec_fn=None):
    """Runs `command` in `cwd`; `preexec_fn` runs in the child before it starts (limits)."""
    completed = subprocess.run(command, cwd=cwd, capture_output=True, encoding="utf-8",
                               errors="replace", timeout=600, preexec_fn=preexec_fn)
    return Run(completed)


class NativeDataset:
    """A dataset directory as the loader reads it."""

    def __init__(self, directory):
        grids = glob.glob(os.path.join(directory, "*.gri"))
        assert len(grids) == 1, grids
        with open(grids[0], "rb") as f:
            self.header = f.read(40)
            words = self.header.rstrip(b"\0").split()
            assert words[0] == b"SN4DB", self.header
            self.size_i, self.size_j, size_k, self.channels, self.step_count = map(int, words[1:6])
            assert size_k == 1
            self.vertices = np.frombuffer(f.read(), dtype="<f4").reshape(self.size_j, self.size_i, 3)
        base = grids[0][:-4]
        self.steps = []
        for t in range(self.step_count):
            records = np.fromfile("%s.%05d.dat" % (base, t), dtype="<f4")
            self.steps.append(records.reshape(self.size_j, self.size_i, 3 + self.channels))
        assert not os.path.exists("%s.%05d.dat" % (base, self.step_count))

    def column(self, t, k):
        return self.steps[t][..., k]


def tree(directory):
    """Every path below `directory` with its size: what must stay unchanged after a failure."""
    listing = {}
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            listing[os.path.relpath(path, directory)] = os.path.getsize(path) if name in files else -1
    return listing


class ImportTestCase(unittest.TestCase):
    """A fresh working directory with a dat/ that already holds one dataset."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarnix-import-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.makedirs(os.path.join(self.dir, "dat", "existing"))
        with open(os.path.join(self.dir, "dat", "existing", "keep.txt"), "w") as f:
            f.write("untouched")

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_import(self, *arguments):
        return run_command([PYTHON, IMPORTER] + list(arguments), self.dir)

    def imported(self, name):
        return NativeDataset(self.path(os.path.join("dat", name)))

    def assert_imports(self, *arguments):
        run = self.run_import(*arguments)
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(run.err, "")
        return run

    def assert_refused(self, arguments, reason, status=1):
        """The import fails with one line naming `reason`, and dat/ is exactly as it was."""
        before = tree(self.path("dat"))
        run = self.run_import(*arguments)
        self.assertEqual(run.status, status, run.out + run.err)
        lines = run.err.splitlines()
        self.assertEqual(len(lines), 1, run.err)
        self.assertTrue(lines[0].startswith("tarnix import: "), lines[0])
        self.assertIn(reason, lines[0])
        self.assertEqual(tree(self.path("dat")), before)


def main():
    unittest.main(argv=[sys.argv[0]], verbosity=2)
