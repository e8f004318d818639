"""tarnix --export-scene and tarnix import run as a user runs them: a demo dataset written by
make_demo_data, its scene read back with VTK's own readers and compared with the dataset and
with the legacy streamline export, then imported again, bit for bit."""

import glob
import os
import subprocess

import numpy as np
from vtkmodules.util.numpy_support import vtk_to_numpy
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkIOXML import vtkXMLPolyDataReader, vtkXMLStructuredGridReader
from vtkmodules.vtkIOXMLParser import vtkXMLUtilities

from import_support import ImportTestCase, NativeDataset, main, run_command, tree

TARNIX = os.environ["TARNIX_BINARY"]
MAKE_DEMO_DATA = os.environ["TARNIX_MAKE_DEMO_DATA"]


def read_xml(reader_class, path):
    reader = reader_class()
    reader.SetFileName(path)
    reader.Update()
    return reader.GetOutput()


def point_arrays(data):
    arrays = {}
    for k in range(data.GetPointData().GetNumberOfArrays()):
        array = data.GetPointData().GetArray(k)
        arrays[array.GetName()] = (array.GetDataTypeAsString(), vtk_to_numpy(array))
    return arrays


def polylines(data):
    """The lines of polydata as lists of points, with their cell arrays."""
    points = vtk_to_numpy(data.GetPoints().GetData()) if data.GetNumberOfPoints() else np.zeros((0, 3))
    lines = data.GetLines()
    offsets = vtk_to_numpy(lines.GetOffsetsArray())
    connectivity = vtk_to_numpy(lines.GetConnectivityArray())
    result = [points[connectivity[offsets[k]:offsets[k + 1]]] for k in range(len(offsets) - 1)]
    cells = {}
    for k in range(data.GetCellData().GetNumberOfArrays()):
        array = data.GetCellData().GetArray(k)
        cells[array.GetName()] = vtk_to_numpy(array)
    return result, cells


class SceneE2E(ImportTestCase):
    def tarnix(self, *arguments):
        return run_command([TARNIX] + list(arguments), self.dir)

    def test_help_lists_import_and_the_scene_export(self):
        run = self.tarnix("--help")
        self.assertEqual(run.status, 0)
        self.assertIn("tarnix import SOURCE... --as NAME [options]", run.out)
        self.assertIn("tarnix --load NAME --export-scene DIR", run.out)
        run = self.tarnix("import", "--help")
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("--velocity", run.out)
        self.assertIn("--temperature", run.out)

    def test_demo_dataset_exported_and_imported_again_bit_for_bit(self):
        subprocess.run([MAKE_DEMO_DATA, self.path("dat")], check=True, capture_output=True)
        name = "channel"  # not square, so rows and columns cannot be confused
        original = NativeDataset(self.path("dat/" + name))
        run = self.tarnix("--load", name, "--export-scene", "scene")
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("written to 'scene/channel.pvd'", run.out)
        run = self.tarnix("--load", name, "--export-streamlines", "legacy.vtk")
        self.assertEqual(run.status, 0, run.err)
        legacy_lines, legacy_cells = polylines(read_xml(vtkPolyDataReader, self.path("legacy.vtk")))

        root = vtkXMLUtilities.ReadElementFromFile(self.path("scene/channel.pvd"))
        collection = root.FindNestedElementWithName("Collection")
        entries = [collection.GetNestedElement(k) for k in range(collection.GetNumberOfNestedElements())]
        self.assertEqual(len(entries), 2 * original.step_count)
        total_lines = 0
        for t in range(original.step_count):
            grid_entry, lines_entry = entries[2 * t], entries[2 * t + 1]
            self.assertEqual((grid_entry.GetAttribute("timestep"), grid_entry.GetAttribute("part")), (str(t + 1), "0"))
            self.assertEqual((lines_entry.GetAttribute("timestep"), lines_entry.GetAttribute("part")), (str(t + 1), "1"))
            grid_path = self.path("scene/" + grid_entry.GetAttribute("file"))
            with open(grid_path, "rb") as f:
                text = f.read()
            self.assertIn(b'<AppendedData encoding="raw">', text)
            self.assertNotIn(b'format="ascii"', text)
            grid = read_xml(vtkXMLStructuredGridReader, grid_path)
            self.assertEqual(grid.GetDimensions(), (original.size_i, original.size_j, 1))
            np.testing.assert_array_equal(vtk_to_numpy(grid.GetPoints().GetData()), original.vertices.reshape(-1, 3))
            arrays = point_arrays(grid)
            self.assertEqual(sorted(arrays), ["pressure", "speed", "temperature", "velocity"])
            self.assertTrue(all(kind == "float" for kind, _ in arrays.values()))
            records = original.steps[t].reshape(-1, 5)
            np.testing.assert_array_equal(arrays["velocity"][1], records[:, 0:3])
            np.testing.assert_array_equal(arrays["pressure"][1], records[:, 3])
            np.testing.assert_array_equal(arrays["temperature"][1], records[:, 4])
            np.testing.assert_allclose(arrays["speed"][1], np.linalg.norm(records[:, 0:3].astype(float), axis=1),
                                       rtol=1e-6)

            lines, cells = polylines(read_xml(vtkXMLPolyDataReader, self.path("scene/" + lines_entry.GetAttribute(
                "file"))))
            self.assertEqual(sorted(cells), ["line", "method", "timestep"])
            mine = legacy_cells["timestep"] == t + 1
            self.assertGreater(len(lines), 0)
            self.assertEqual(len(lines), np.count_nonzero(mine))
            for key in cells:
                np.testing.assert_array_equal(cells[key], legacy_cells[key][mine])
            for line, expected in zip(lines, [legacy_lines[k] for k in np.flatnonzero(mine)]):
                np.testing.assert_array_equal(line, expected)
            total_lines += len(lines)
        self.assertEqual(total_lines, len(legacy_lines))

        run = self.tarnix("import", "scene/channel.pvd", "--as", "again")
        self.assertEqual(run.status, 0, run.err)
        for mine, theirs in [("again/again.gri", "channel/channel.gri")] + [
                ("again/again.%05d.dat" % t, "channel/channel.%05d.dat" % t) for t in range(original.step_count)]:
            with open(self.path("dat/" + mine), "rb") as a, open(self.path("dat/" + theirs), "rb") as b:
                self.assertTrue(a.read() == b.read(), mine)

    def test_exports_under_a_small_memory_budget_stream_and_equal_the_ones_in_memory(self):
        # The channel demo (32 steps, 9 MB in memory) under a budget of 2 MB: the steps stream from
        # disk one at a time, and the scene and the streamline export are the same, byte for byte.
        subprocess.run([MAKE_DEMO_DATA, self.path("dat")], check=True, capture_output=True)
        def scene(out):
            root = self.path(out)
            paths = sorted(glob.glob(root + "/**", recursive=True)) + [root + ".pvd"]
            return {os.path.relpath(p, root): p for p in paths if os.path.isfile(p)}

        for label, arguments, outputs in [
                ("scene", ["--export-scene", "{}"], scene),
                ("streamlines", ["--export-streamlines", "{}.vtk"], lambda out: {"lines": self.path(out + ".vtk")})]:
            with self.subTest(label):
                files = {}
                for out, budget in [("whole", []), ("streamed", ["--set", "memoryBudget=2"])]:
                    run = self.tarnix("--load", "channel", *[a.format(out) for a in arguments], *budget)
                    self.assertEqual(run.status, 0, run.err)
                    self.assertEqual("read from disk as they are shown" in run.err, out == "streamed", run.err)
                    files[out] = outputs(out)
                self.assertEqual(sorted(files["whole"]), sorted(files["streamed"]))
                self.assertEqual(len(files["whole"]), 1 if label == "streamlines" else 2 * 32 + 1)
                for name, whole in files["whole"].items():
                    with open(whole, "rb") as a, open(files["streamed"][name], "rb") as b:
                        self.assertTrue(a.read().replace(b"whole", b"X") == b.read().replace(b"streamed", b"X"), name)

    def test_arguments_reach_the_importer_as_they_are(self):
        # A file name that a shell would split and run: it must arrive as one argument.
        odd = "a b;touch pwned.vts"
        subprocess.run([MAKE_DEMO_DATA, self.path("dat")], check=True, capture_output=True)
        run = self.tarnix("--load", "channel", "--export-scene", odd)
        self.assertEqual(run.status, 0, run.err)
        run = self.tarnix("import", os.path.join(odd, "channel.pvd"), "--as", "odd name")
        self.assertEqual(run.status, 0, run.err)
        self.assertFalse(os.path.exists(self.path("pwned.vts")))
        self.assertEqual(NativeDataset(self.path("dat/odd name")).step_count, 32)

    def test_failures_say_one_line_and_leave_everything_as_it_was(self):
        subprocess.run([MAKE_DEMO_DATA, self.path("dat")], check=True, capture_output=True)
        with open(self.path("occupied"), "w") as f:
            f.write("a file where the scene directory would go")
        with open(self.path("broken.vts"), "w") as f:
            f.write("<VTKFile type=\"StructuredGrid\"")
        before = tree(self.path("dat"))
        cases = [
            ("scene directory is a file", ["--load", "channel", "--export-scene", "occupied"], "occupied"),
            ("no such dataset", ["--load", "nothing", "--export-scene", "out"], "no dataset 'nothing'"),
            ("broken import", ["import", "broken.vts", "--as", "broken"], "broken.vts: "),
            ("import without a name", ["import", "broken.vts"], "--as"),
        ]
        for label, arguments, reason in cases:
            with self.subTest(label):
                run = self.tarnix(*arguments)
                self.assertNotEqual(run.status, 0)
                # The load's progress lines may come first (the log goes to standard error
                # without a panel); the error is one line, the last.
                errors = [line for line in run.err.splitlines() if line.startswith("tarnix")]
                self.assertEqual(len(errors), 1, run.err)
                self.assertEqual(run.err.splitlines()[-1], errors[0])
                self.assertIn(reason, errors[0])
                self.assertEqual(tree(self.path("dat")), before)
        self.assertEqual(glob.glob(self.path("out*")), [])


if __name__ == "__main__":
    main()
