"""What tarnix import leaves in dat/ when its writing goes wrong: a file system that takes no more
bytes, a second import of the same name at the same time, an interrupt between the steps of
--replace, an import killed outright, and a signal while the importer is still starting. dat/
holds one whole dataset or the one before, never a part, and nothing hidden stays behind."""

import os
import resource
import signal
import subprocess
import time

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonDataModel import vtkImageData
from vtkmodules.vtkIOXML import vtkXMLImageDataWriter

from import_support import IMPORTER, PYTHON, SOURCE_DIR, ImportTestCase, main, run_command, tree

# Runs the importer with os.rename made to interrupt the process right after it has moved the
# dataset dat/NAME out of the way: the moment between the two renames of a replacement. With
# "plain" as its first argument the importer may not exchange the two directories in one step.
INTERRUPTING_RUNNER = """
import os, signal, sys
sys.path.insert(0, os.path.join(sys.argv[1], "exchange"))
plain = sys.argv[2] == "plain"
import native_dataset
if plain:
    native_dataset._renameat2 = None
rename = os.rename
def interrupting_rename(source, target):
    rename(source, target)
    if os.path.normpath(source) == os.path.join("dat", "flow"):
        os.kill(os.getpid(), signal.SIGINT)
os.rename = interrupting_rename
sys.argv = [os.path.join(sys.argv[1], "exchange", "tarnix_import.py")] + sys.argv[3:]
import runpy
runpy.run_path(sys.argv[0], run_name="__main__")
"""


# Runs the importer so that it stops itself (SIGSTOP) once it has written its first time step:
# a moment in the middle of an import, met on any machine.
PAUSING_RUNNER = """
import os, signal, sys
sys.path.insert(0, os.path.join(sys.argv[1], "exchange"))
import native_dataset
write_step = native_dataset.DatasetWriter.write_step
def pausing_write_step(self, index, columns):
    write_step(self, index, columns)
    if index == 0:
        os.kill(os.getpid(), signal.SIGSTOP)
native_dataset.DatasetWriter.write_step = pausing_write_step
sys.argv = [os.path.join(sys.argv[1], "exchange", "tarnix_import.py")] + sys.argv[2:]
import runpy
runpy.run_path(sys.argv[0], run_name="__main__")
"""


def write_steps(directory, steps, size=(20, 10)):
    """`steps` image files step_K.vti of a flow whose x velocity is the step's number."""
    names = []
    for t in range(steps):
        data = vtkImageData()
        data.SetDimensions(size[0], size[1], 1)
        count = size[0] * size[1]
        for name, values in [("velocity", np.tile([t, 1.0, 0.0], (count, 1))), ("p", np.arange(count)),
                             ("T", np.zeros(count))]:
            array = numpy_to_vtk(np.ascontiguousarray(values, dtype=np.float32), deep=1)
            array.SetName(name)
            data.GetPointData().AddArray(array)
        names.append(os.path.join(directory, "step_%d.vti" % t))
        writer = vtkXMLImageDataWriter()
        writer.SetFileName(names[-1])
        writer.SetInputData(data)
        assert writer.Write() == 1
    return [os.path.basename(n) for n in names]


def file_size_limit(size):
    """A file system that takes no file beyond `size` bytes: writes past it fail (EFBIG)."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


def hidden(directory):
    return sorted(name for name in os.listdir(directory) if name.startswith("."))


class ImportOutput(ImportTestCase):
    def start(self, *arguments):
        return subprocess.Popen([PYTHON, IMPORTER] + list(arguments), cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def start_paused(self, *arguments):
        """An import that has written its first time step and stands still there."""
        runner = self.path("pausing_runner.py")
        with open(runner, "w") as f:
            f.write(PAUSING_RUNNER)
        process = subprocess.Popen([PYTHON, runner, SOURCE_DIR] + list(arguments), cwd=self.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        _, status = os.waitpid(process.pid, os.WUNTRACED)
        self.assertTrue(os.WIFSTOPPED(status), "the importer ended before its first step")
        return process

    def test_a_failed_write_names_its_reason_and_leaves_dat_as_it_was(self):
        steps = write_steps(self.dir, 2)
        self.assert_imports(steps[0], "--as", "flow")
        cases = [
            # The grid file of 20 x 10 vertices takes 2440 bytes, a time step 4000.
            ("the grid file", 1000, ["--as", "other"], "cannot write dat/other/other.gri: File too large"),
            ("a time step", 3000, ["--as", "other"], "cannot write dat/other/other.00000.dat: File too large"),
            ("a replacement", 3000, ["--as", "flow", "--replace"],
             "cannot write dat/flow/flow.00000.dat: File too large"),
        ]
        for label, limit, arguments, reason in cases:
            with self.subTest(label):
                before = tree(self.path("dat"))
                run = run_command([PYTHON, IMPORTER] + steps + arguments, self.dir, file_size_limit(limit))
                self.assertEqual(run.status, 1, run.out + run.err)
                self.assertEqual(run.err, "tarnix import: %s\n" % reason)
                self.assertEqual(tree(self.path("dat")), before)
        self.assertEqual(self.imported("flow").step_count, 1)

    def test_one_import_per_name_at_a_time(self):
        steps = write_steps(self.dir, 3)
        first = self.start_paused(*(steps + ["--as", "flow"]))
        try:
            for arguments in (["--as", "flow"], ["--as", "flow", "--replace"]):
                with self.subTest(" ".join(arguments)):
                    run = self.run_import(steps[0], *arguments)
                    self.assertEqual(run.status, 1, run.out + run.err)
                    self.assertEqual(run.err, "tarnix import: another import into dat/flow is running; try again "
                                              "when it has ended\n")
            # Another name is not held up.
            self.assert_imports(steps[0], "--as", "beside")
        finally:
            first.send_signal(signal.SIGCONT)
        out, err = first.communicate(timeout=300)
        self.assertEqual(first.returncode, 0, err)
        self.assertEqual(self.imported("flow").step_count, 3)
        self.assertEqual(hidden(self.path("dat")), [])
        # Once it has ended, the name is free for a replacement.
        self.assert_imports(steps[0], "--as", "flow", "--replace")
        self.assertEqual(self.imported("flow").step_count, 1)

    def test_an_interrupt_inside_a_replacement_never_loses_the_dataset(self):
        steps = write_steps(self.dir, 2)
        runner = self.path("runner.py")
        with open(runner, "w") as f:
            f.write(INTERRUPTING_RUNNER)
        for label in ("exchange", "plain"):
            with self.subTest(label):
                self.assert_imports(steps[0], "--as", "flow", "--replace")
                run = run_command([PYTHON, runner, SOURCE_DIR, label] + steps + ["--as", "flow", "--replace"],
                                  self.dir)
                # Once the dataset moves, the import completes: the interrupt came too late to stop it.
                self.assertEqual(run.status, 0, run.err)
                self.assertIn("- Imported into dat/flow", run.out)
                self.assertEqual(self.imported("flow").step_count, 2)
                self.assertEqual(hidden(self.path("dat")), [])

    def test_what_a_killed_import_left_goes_with_the_next_import_of_its_name(self):
        steps = write_steps(self.dir, 3)
        killed = self.start_paused(*(steps + ["--as", "flow"]))
        killed.kill()
        killed.communicate(timeout=60)
        self.assertNotEqual(hidden(self.path("dat")), [])
        self.assertFalse(os.path.exists(self.path("dat/flow")))
        self.assert_imports(steps[0], "--as", "flow")
        self.assertEqual(self.imported("flow").step_count, 1)
        self.assertEqual(hidden(self.path("dat")), [])

    def test_a_signal_while_the_importer_starts_gives_its_one_line(self):
        steps = write_steps(self.dir, 1)
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal.Signals(number).name):
                process = self.start(steps[0], "--as", "flow")
                # The importer takes its signals before it loads numpy: once numpy is being loaded,
                # a signal must end it with its line, not with a traceback.
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    with open("/proc/%d/maps" % process.pid) as f:
                        if "numpy" in f.read():
                            break
                    time.sleep(0.001)
                process.send_signal(number)
                out, err = process.communicate(timeout=120)
                self.assertEqual(process.returncode, 128 + number, out + err)
                self.assertEqual(err, "tarnix import: stopped; dat/ is as it was\n")
                self.assertEqual(tree(self.path("dat")), {"existing": -1, "existing/keep.txt": 9})


if __name__ == "__main__":
    main()
