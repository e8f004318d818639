"""tarnix --export-pathlines, --export-streaklines and --export-ftle run as a user runs them on
small datasets with known flows, their files read back with VTK's own readers; every refusal is
one line with status 2 and leaves the file's name as it was."""

import os
import sys

import numpy as np
from vtkmodules.util.numpy_support import vtk_to_numpy
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkIOXML import vtkXMLStructuredGridReader

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "exchange"))
from import_support import ImportTestCase, main, run_command  # noqa: E402

TARNIX = os.environ["TARNIX_BINARY"]


def write_dataset(directory, size, times, velocity, times_text=None):
    """size x size vertices on 0..10 x 0..10, one step per time, velocity(x, y, t) -> (u, v);
    times.txt holds `times_text`, or the times."""
    os.makedirs(directory)
    name = os.path.basename(directory)
    xs = np.linspace(0.0, 10.0, size)
    x, y = np.meshgrid(xs, xs)
    header = ("SN4DB %d %d 1 2 %d 0.0" % (size, size, len(times))).encode()
    with open(os.path.join(directory, name + ".gri"), "wb") as f:
        f.write(header + b"\0" * (40 - len(header)))
        f.write(np.stack([x, y, np.zeros_like(x)], axis=-1).astype("<f4").tobytes())
    for k, t in enumerate(times):
        u, v = velocity(x, y, t)
        record = np.stack([u, v, np.zeros_like(x), x, y], axis=-1).astype("<f4")
        with open(os.path.join(directory, "%s.%05d.dat" % (name, k)), "wb") as f:
            f.write(record.tobytes())
    with open(os.path.join(directory, "times.txt"), "w") as f:
        f.write(times_text if times_text is not None else "\n".join(repr(t) for t in times) + "\n")


def uniform(x, y, t):
    return np.ones_like(x), 0.5 * np.ones_like(x)


def read_lines(path):
    reader = vtkPolyDataReader()
    reader.SetFileName(path)
    reader.Update()
    data = reader.GetOutput()
    points = vtk_to_numpy(data.GetPoints().GetData())
    lines = data.GetLines()
    offsets = vtk_to_numpy(lines.GetOffsetsArray())
    connectivity = vtk_to_numpy(lines.GetConnectivityArray())
    cells = [connectivity[offsets[k]:offsets[k + 1]] for k in range(len(offsets) - 1)]
    point_data = {data.GetPointData().GetArrayName(k): vtk_to_numpy(data.GetPointData().GetArray(k))
                  for k in range(data.GetPointData().GetNumberOfArrays())}
    cell_data = {data.GetCellData().GetArrayName(k): vtk_to_numpy(data.GetCellData().GetArray(k))
                 for k in range(data.GetCellData().GetNumberOfArrays())}
    return points, cells, point_data, cell_data


class FlowExportE2E(ImportTestCase):
    def setUp(self):
        super().setUp()
        # Uniform flow (1, 0.5); the steps at uneven times.
        write_dataset(self.path("dat/stream"), 11, [0.0, 0.5, 2.0, 3.0], uniform)
        with open(self.path("seeds.txt"), "w") as f:
            f.write("# x y\n1 1\n5 2\n9.5 5   # leaves through the right side\n20 20\n")

    def tarnix(self, *arguments):
        return run_command([TARNIX] + list(arguments), self.dir)

    def test_pathlines_follow_the_flow_from_each_seed_in_the_files_order(self):
        run = self.tarnix("--load", "stream", "--export-pathlines", "paths.vtk", "--seeds", "seeds.txt")
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("4 pathlines", run.out)
        self.assertIn("2 left the domain", run.out)  # one through the border, one seed outside
        points, cells, point_data, cell_data = read_lines(self.path("paths.vtk"))
        self.assertEqual(len(cells), 4)
        time = point_data["time"]
        seeds = [(1, 1), (5, 2), (9.5, 5), (20, 20)]
        for k, cell in enumerate(cells):
            self.assertAlmostEqual(points[cell[0]][0], seeds[k][0], places=5)
            self.assertAlmostEqual(points[cell[0]][1], seeds[k][1], places=5)
            self.assertEqual(time[cell[0]], 0.0)
            # Every point lies on the closed form x0 + t, y0 + t / 2.
            for index in cell:
                self.assertAlmostEqual(points[index][0], seeds[k][0] + time[index] * (k != 3), places=4)
                self.assertAlmostEqual(points[index][1], seeds[k][1] + 0.5 * time[index] * (k != 3), places=4)
        self.assertEqual(list(cell_data["seed"]), [0, 1, 2, 3])
        self.assertEqual(list(cell_data["end"]), [0, 0, 1, 1])
        self.assertEqual(time[cells[0][-1]], 3.0)
        self.assertAlmostEqual(points[cells[2][-1]][0], 10.0, places=5)  # stopped at the border
        self.assertAlmostEqual(time[cells[2][-1]], 0.5, places=5)
        self.assertEqual(len(cells[3]), 1)  # outside: the seed alone, never dropped

        # Backwards, from the last step's time to a time between steps.
        run = self.tarnix("--load", "stream", "--export-pathlines", "back.vtk", "--seeds", "seeds.txt",
                          "--set", "pathStart=3", "--set", "pathEnd=0.7")
        self.assertEqual(run.status, 0, run.err)
        points, cells, point_data, _ = read_lines(self.path("back.vtk"))
        self.assertAlmostEqual(points[cells[1][-1]][0], 5 - 2.3, places=4)
        self.assertAlmostEqual(point_data["time"][cells[1][-1]], 0.7, places=6)

    def test_streaklines_hold_the_particles_released_from_each_seed(self):
        run = self.tarnix("--load", "stream", "--export-streaklines", "streaks.vtk", "--seeds", "seeds.txt",
                          "--set", "releaseInterval=1")
        self.assertEqual(run.status, 0, run.err)
        points, cells, point_data, cell_data = read_lines(self.path("streaks.vtk"))
        self.assertEqual(len(cells), 4)
        released = point_data["releaseTime"]
        self.assertEqual(list(released[cells[0]]), [0.0, 1.0, 2.0, 3.0])
        for index, t in zip(cells[0], [0.0, 1.0, 2.0, 3.0]):
            self.assertAlmostEqual(points[index][0], 1 + (3 - t), places=4)
            self.assertAlmostEqual(points[index][1], 1 + 0.5 * (3 - t), places=4)
        # From x = 9.5 the particles released before t = 2.5 stop at the border.
        self.assertEqual(list(point_data["end"][cells[2]]), [1, 1, 1, 0])
        self.assertEqual(list(cell_data["seed"]), [0, 1, 2, 3])

    def test_ftle_is_written_on_the_lattice_with_nan_where_there_is_no_data(self):
        # The left fifth has no velocity.
        write_dataset(self.path("dat/holes"), 11, [0.0, 1.0, 2.0],
                      lambda x, y, t: (np.where(x < 1.5, np.nan, 0.2), np.zeros_like(x)))
        run = self.tarnix("--load", "holes", "--export-ftle", "ftle.vts", "--set", "ftleResolution=41x21",
                          "--set", "ftleDuration=1")
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("Forward FTLE on 41 x 21 points from t = 0 over 1", run.out)
        reader = vtkXMLStructuredGridReader()
        reader.SetFileName(self.path("ftle.vts"))
        reader.Update()
        grid = reader.GetOutput()
        self.assertEqual(grid.GetDimensions(), (41, 21, 1))
        ftle = vtk_to_numpy(grid.GetPointData().GetArray("ftle")).reshape(21, 41)
        points = vtk_to_numpy(grid.GetPoints().GetData()).reshape(21, 41, 3)
        self.assertAlmostEqual(points[20, 40, 0], 10.0)
        self.assertAlmostEqual(points[20, 40, 1], 10.0)
        x = points[0, :, 0]
        self.assertTrue(np.all(np.isnan(ftle[:, x < 2.0])))
        inside = (x > 2.0) & (x < 9.0)
        self.assertTrue(np.allclose(ftle[:, inside], 0.0, atol=1e-4), ftle[:, inside])

    def test_times_txt_that_cannot_be_used_is_named_and_step_time_takes_over(self):
        write_dataset(self.path("dat/badtimes"), 11, [0.0, 1.0, 2.0], uniform, times_text="0\n0.5\nlater\n")
        run = self.tarnix("--load", "badtimes", "--export-pathlines", "p.vtk", "--seeds", "seeds.txt",
                          "--set", "stepTime=0.25")
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("badtimes/times.txt, line 3: 'later' is not a number; the time steps are 0.25 apart instead.",
                      run.err)
        _, cells, point_data, _ = read_lines(self.path("p.vtk"))
        self.assertEqual(point_data["time"][cells[0][-1]], 0.5)  # the last step: 2 x 0.25

    def test_refusals_are_one_line_with_status_2_and_write_nothing(self):
        with open(self.path("comments.txt"), "w") as f:
            f.write("# no seed here\n\n")
        with open(self.path("out.vtk"), "w") as f:
            f.write("an earlier file")
        with open(self.path("out.vts"), "w") as f:
            f.write("an earlier file")
        cases = [
            ("a seed file without coordinates", ["--export-pathlines", "out.vtk", "--seeds", "comments.txt"],
             "holds no seed"),
            ("a seed line of one number", ["--export-streaklines", "out.vtk", "--seeds", "one.txt"], "line 2: one number"),
            ("a start after the data", ["--export-pathlines", "out.vtk", "--seeds", "seeds.txt", "--set", "pathStart=4"],
             "pathStart 4 lies outside the data's time range 0 to 3"),
            ("an end before the data", ["--export-streaklines", "out.vtk", "--seeds", "seeds.txt", "--set",
                                        "pathEnd=-1"], "pathEnd -1 lies outside"),
            ("a zero path duration", ["--export-pathlines", "out.vtk", "--seeds", "seeds.txt", "--set", "pathStart=2",
                                      "--set", "pathEnd=2"], "a zero duration"),
            ("a zero FTLE duration", ["--export-ftle", "out.vts", "--set", "ftleDuration=0"], "a zero duration"),
            ("an FTLE past the data", ["--export-ftle", "out.vts", "--set", "ftleStart=2", "--set", "ftleDuration=5"],
             "lies outside the data's time range"),
            ("a lattice below 2 x 2", ["--export-ftle", "out.vts", "--set", "ftleResolution=1x1"],
             "ftleResolution takes NIxNJ"),
            ("a release interval of 0", ["--export-streaklines", "out.vtk", "--seeds", "seeds.txt", "--set",
                                         "releaseInterval=0"], "releaseInterval must be above 0"),
        ]
        with open(self.path("one.txt"), "w") as f:
            f.write("1 2\n3\n")
        for name, arguments, reason in cases:
            with self.subTest(name):
                run = self.tarnix("--load", "stream", *arguments)
                self.assertEqual(run.status, 2, run.out + run.err)
                lines = run.err.strip().splitlines()
                self.assertTrue(lines[-1].startswith("tarnix: "), run.err)
                self.assertIn(reason, lines[-1])
                for output in ("out.vtk", "out.vts"):
                    with open(self.path(output)) as f:
                        self.assertEqual(f.read(), "an earlier file")
                self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".")), [])
        # A folder that is not there: status 1, and no file.
        run = self.tarnix("--load", "stream", "--export-ftle", "missing/f.vts")
        self.assertEqual(run.status, 1, run.err)
        self.assertIn("cannot write 'missing/f.vts'", run.err)

    def test_help_lists_the_flow_exports(self):
        run = self.tarnix("--help")
        for text in ("--export-pathlines FILE.vtk --seeds SEEDS.txt", "--export-streaklines FILE.vtk",
                     "--export-ftle FILE.vts", "ftleResolution"):
            self.assertIn(text, run.out)


if __name__ == "__main__":
    main()
