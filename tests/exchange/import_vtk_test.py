"""tarnix import of VTK files written here by VTK's own writers: structured, rectilinear and
image data, XML and legacy, numbered series and .pvd collections, and the files it must refuse."""

import os

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonCore import vtkPoints
from vtkmodules.vtkCommonDataModel import vtkImageData, vtkPolyData, vtkRectilinearGrid, vtkStructuredGrid
from vtkmodules.vtkIOLegacy import vtkDataSetWriter
from vtkmodules.vtkIOXML import (vtkXMLImageDataWriter, vtkXMLPolyDataWriter, vtkXMLRectilinearGridWriter,
                                 vtkXMLStructuredGridWriter)

from import_support import ImportTestCase, main


def add_array(data, name, values):
    array = numpy_to_vtk(np.ascontiguousarray(values, dtype=np.float32), deep=1)
    array.SetName(name)
    data.GetPointData().AddArray(array)


def structured(x, y, z=None):
    """A vtkStructuredGrid of the (nj, ni) coordinate arrays, one layer."""
    nj, ni = x.shape
    grid = vtkStructuredGrid()
    grid.SetDimensions(ni, nj, 1)
    z = np.zeros_like(x) if z is None else z
    points = vtkPoints()
    points.SetData(numpy_to_vtk(np.stack([x.ravel(), y.ravel(), z.ravel()], 1).astype(np.float32), deep=1))
    grid.SetPoints(points)
    return grid


def write(writer_class, data, path):
    writer = writer_class()
    writer.SetFileName(path)
    writer.SetInputData(data)
    if hasattr(writer, "SetDataModeToBinary"):
        writer.SetDataModeToBinary()
    if hasattr(writer, "SetFileTypeToBinary"):
        writer.SetFileTypeToBinary()
    assert writer.Write() == 1, path


def flow(t, x, y):
    """Values of step t at the points: velocity (u, v, w), pressure and temperature, all distinct."""
    return (x + 10 * t, -y + 0.5, 0.25 * x * y, x * x + y + t, np.sin(x + 3 * y) + 0.1 * t)


def flow_grid(t, x, y):
    grid = structured(x, y)
    u, v, w, p, temperature = flow(t, x, y)
    add_array(grid, "velocity", np.stack([u.ravel(), v.ravel(), w.ravel()], 1))
    add_array(grid, "p", p.ravel())
    add_array(grid, "T", temperature.ravel())
    return grid


def write_pvd(path, entries):
    """The collection index (VTK has no writer for it); the data files are VTK's."""
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n')
        for time, part, name in entries:
            f.write('<DataSet timestep="%s" part="%d" file="%s"/>\n' % (time, part, name))
        f.write("</Collection>\n</VTKFile>\n")


class VtkImport(ImportTestCase):
    def expect_flow(self, dataset, steps, x, y):
        """The imported dataset holds the grid and `flow` at every step, i along x, j along y."""
        self.assertEqual(dataset.step_count, steps)
        self.assertEqual(dataset.channels, 2)
        np.testing.assert_array_equal(dataset.vertices[..., 0], x.astype(np.float32))
        np.testing.assert_array_equal(dataset.vertices[..., 1], y.astype(np.float32))
        for t, expected in enumerate(steps_of(steps, x, y)):
            for k in range(5):
                np.testing.assert_array_equal(dataset.column(t, k), expected[k].astype(np.float32),
                                              "step %d column %d" % (t, k))

    def test_numbered_structured_grids_in_the_order_of_their_numbers(self):
        # A curvilinear grid; run_10 comes after run_2 although it sorts before it by name.
        x, y = np.meshgrid(np.linspace(0, 4, 9), np.linspace(-1, 1, 5))
        x = x + 0.1 * y * y
        names = []
        for t, number in enumerate([1, 2, 10]):
            names.append(self.path("run_%d.vts" % number))
            write(vtkXMLStructuredGridWriter, flow_grid(t, x, y), names[-1])
        run = self.assert_imports(names[2], names[0], names[1], "--as", "series")
        self.assertIn("velocity velocity, pressure p, temperature T", run.out)
        self.expect_flow(self.imported("series"), 3, x, y)
        # Numbered files carry no times: the steps are stepTime apart.
        self.assertFalse(os.path.exists(self.path("dat/series/times.txt")))

    def test_pvd_in_the_order_of_its_times_passing_over_line_parts(self):
        x, y = np.meshgrid(np.linspace(0, 2, 4), np.linspace(0, 1, 3))
        for t in range(3):
            write(vtkXMLStructuredGridWriter, flow_grid(t, x, y), self.path("step%d.vts" % t))
        os.makedirs(self.path("lines"))
        write_pvd(self.path("scene.pvd"), [(0.5, 0, "step1.vts"), (0.5, 1, "lines/l1.vtp"), (0.25, 0, "step0.vts"),
                                           (2.0, 0, "step2.vts")])
        self.assert_imports("scene.pvd", "--as", "collection")
        self.expect_flow(self.imported("collection"), 3, x, y)
        with open(self.path("dat/collection/import.txt")) as f:
            self.assertIn("times: 0.25 0.5 2", f.read())
        with open(self.path("dat/collection/times.txt")) as f:
            self.assertEqual(f.read(), "0.25\n0.5\n2.0\n")

    def test_rectilinear_image_and_legacy_data_in_every_orientation(self):
        # Each writes the same field; a grid stored with x running down, with y first, or in the
        # x-z plane comes out with i along +x and j along +y.
        xs, ys = np.linspace(0, 3, 7), np.linspace(0, 2, 5)
        x, y = np.meshgrid(xs, ys)
        u, v, w, p, temperature = flow(0, x, y)

        def arrays(data, order):
            add_array(data, "u", order(u))
            add_array(data, "v", order(v))
            add_array(data, "w", order(w))
            add_array(data, "pressure", order(p))
            add_array(data, "temperature", order(temperature))
            return data

        def rectilinear(x_values, order):
            grid = vtkRectilinearGrid()
            grid.SetDimensions(len(x_values), len(ys), 1)
            grid.SetXCoordinates(numpy_to_vtk(x_values))
            grid.SetYCoordinates(numpy_to_vtk(ys))
            grid.SetZCoordinates(numpy_to_vtk(np.zeros(1)))
            return arrays(grid, order)

        def image(dims, spacing):
            data = vtkImageData()
            data.SetDimensions(*dims)
            data.SetSpacing(*spacing)
            return data

        transposed = structured(x.T.copy(), y.T.copy())  # i runs along y
        arrays(transposed, lambda a: a.T.ravel())
        # The x-z plane: the dataset's y is the file's z, its velocity (u, w_file, v_file).
        xz = image((7, 1, 5), (0.5, 1.0, 0.5))
        xz_arrays = {"u": u, "v": w, "w": v, "pressure": p, "temperature": temperature}
        for name, values in xz_arrays.items():
            add_array(xz, name, values.ravel())
        cases = [
            ("rectilinear", vtkXMLRectilinearGridWriter, "a.vtr", rectilinear(xs, lambda a: a.ravel())),
            ("x decreasing", vtkXMLRectilinearGridWriter, "b.vtr", rectilinear(xs[::-1].copy(),
                                                                                lambda a: a[:, ::-1].ravel())),
            ("image", vtkXMLImageDataWriter, "c.vti", arrays(image((7, 5, 1), (0.5, 0.5, 1)), lambda a: a.ravel())),
            ("legacy structured points", vtkDataSetWriter, "d.vtk",
             arrays(image((7, 5, 1), (0.5, 0.5, 1)), lambda a: a.ravel())),
            ("legacy rectilinear", vtkDataSetWriter, "e.vtk", rectilinear(xs, lambda a: a.ravel())),
            ("transposed curvilinear", vtkXMLStructuredGridWriter, "f.vts", transposed),
            ("x-z plane", vtkXMLImageDataWriter, "g.vti", xz),
        ]
        for label, writer, name, data in cases:
            with self.subTest(label):
                write(writer, data, self.path(name))
                dataset_name = name.replace(".", "_")
                self.assert_imports(name, "--as", dataset_name)
                self.expect_flow(self.imported(dataset_name), 1, x, y)

    def test_nan_values_stay_nan(self):
        x, y = np.meshgrid(np.linspace(0, 1, 4), np.linspace(0, 1, 4))
        grid = flow_grid(0, x, y)
        pressure = x.ravel().copy()
        pressure[5] = np.nan
        add_array(grid, "pressure", pressure)
        write(vtkXMLStructuredGridWriter, grid, self.path("nan.vts"))
        self.assert_imports("nan.vts", "--as", "nan", "--pressure", "pressure", "--temperature", "none")
        dataset = self.imported("nan")
        self.assertTrue(np.isnan(dataset.column(0, 3).ravel()[5]))
        self.assertEqual(np.count_nonzero(np.isnan(dataset.column(0, 3))), 1)
        np.testing.assert_array_equal(dataset.column(0, 4), np.zeros((4, 4), np.float32))

    def test_list_shows_the_arrays_without_importing(self):
        x, y = np.meshgrid(np.linspace(0, 1, 3), np.linspace(0, 1, 3))
        write(vtkXMLStructuredGridWriter, flow_grid(0, x, y), self.path("a.vts"))
        run = self.assert_imports("a.vts", "--list")
        self.assertIn("VTK source, 1 time steps; arrays: velocity (3 components); p; T", run.out)
        self.assertEqual(os.listdir(self.path("dat")), ["existing"])

    def test_replace_swaps_the_dataset_whole(self):
        x, y = np.meshgrid(np.linspace(0, 1, 3), np.linspace(0, 1, 3))
        write(vtkXMLStructuredGridWriter, flow_grid(0, x, y), self.path("a.vts"))
        write(vtkXMLStructuredGridWriter, flow_grid(1, x, y), self.path("b.vts"))
        self.assert_imports("a.vts", "b.vts", "--as", "twice")
        self.assert_refused(["a.vts", "--as", "twice"], "dat/twice exists already")
        self.assert_imports("a.vts", "--as", "twice", "--replace")
        self.assertEqual(self.imported("twice").step_count, 1)
        self.assertEqual(sorted(os.listdir(self.path("dat"))), ["existing", "twice"])

    def test_bad_files_are_refused_with_one_line_and_dat_unchanged(self):
        x, y = np.meshgrid(np.linspace(0, 1, 4), np.linspace(0, 1, 3))
        write(vtkXMLStructuredGridWriter, flow_grid(0, x, y), self.path("good_0.vts"))
        # No velocity: only the scalars.
        scalars = structured(x, y)
        add_array(scalars, "p", x.ravel())
        add_array(scalars, "T", y.ravel())
        write(vtkXMLStructuredGridWriter, scalars, self.path("novelocity.vts"))
        # 3-D data.
        cube = vtkImageData()
        cube.SetDimensions(3, 3, 3)
        add_array(cube, "velocity", np.zeros((27, 3)))
        write(vtkXMLImageDataWriter, cube, self.path("cube.vti"))
        # Rows that climb so steeply that the loader would take the grid for a transposed one.
        sheared = flow_grid(0, x, y * 0.2 + 3 * x)
        write(vtkXMLStructuredGridWriter, sheared, self.path("sheared.vts"))
        # A second step on a different grid.
        x2, y2 = np.meshgrid(np.linspace(0, 1, 5), np.linspace(0, 1, 3))
        write(vtkXMLStructuredGridWriter, flow_grid(1, x2, y2), self.path("good_1.vts"))
        # Cut short in its appended data.
        with open(self.path("good_0.vts"), "rb") as f:
            whole = f.read()
        with open(self.path("cut.vts"), "wb") as f:
            f.write(whole[:len(whole) - 200])
        # Polygonal data: lines, no grid.
        lines = vtkPolyData()
        points = vtkPoints()
        for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0)]:
            points.InsertNextPoint(p)
        lines.SetPoints(points)
        write(vtkXMLPolyDataWriter, lines, self.path("lines.vtp"))
        # More steps than the loader keeps.
        tiny = vtkImageData()
        tiny.SetDimensions(2, 2, 1)
        add_array(tiny, "velocity", np.zeros((4, 3)))
        add_array(tiny, "p", np.zeros(4))
        add_array(tiny, "T", np.zeros(4))
        many = []
        for t in range(201):
            many.append("many_%03d.vti" % t)
            write(vtkXMLImageDataWriter, tiny, self.path(many[-1]))
        cases = [
            ("missing array", ["novelocity.vts"], "no velocity array found"),
            ("listing of what the file holds", ["novelocity.vts"], "the source holds: p; T"),
            ("missing named array", ["good_0.vts", "--pressure", "rho"], "no pressure array found (tried 'rho')"),
            ("3-D data", ["cube.vti"], "is 3-D data (3 x 3 x 3 points)"),
            ("sheared grid", ["sheared.vts"], "the grid's first row rises above the middle of its y range"),
            ("mismatched sizes", ["good_0.vts", "good_1.vts"], "the grid differs from the first time step's"),
            ("truncated file", ["cut.vts"], "cut.vts: "),
            ("polygonal", ["lines.vtp"], "lines.vtp: polygonal VTK data"),
            ("missing file", ["nothere.vts"], "no such file"),
            ("bad name", ["good_0.vts", "--as", "a/b"], "must not contain '/'"),
        ]
        for label, arguments, reason in cases:
            with self.subTest(label):
                if "--as" not in arguments:
                    arguments = arguments + ["--as", "bad"]
                self.assert_refused(arguments, reason)
        # More steps than the loader once kept are imported whole.
        self.assert_imports(*many, "--as", "many")
        self.assertEqual(self.imported("many").step_count, 201)


def steps_of(count, x, y):
    return [flow(t, x, y) for t in range(count)]


if __name__ == "__main__":
    main()
