"""tarnix import of unstructured meshes written here by VTK itself: triangles with a hole in
the domain, resampled with VTK's probe onto a regular grid."""

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonCore import vtkPoints
from vtkmodules.vtkCommonDataModel import VTK_TRIANGLE, vtkUnstructuredGrid
from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridWriter

from import_support import ImportTestCase, main

# The mesh: an 11 x 7 lattice of points on 0..5 x 0..3, each square cut into two triangles,
# without the squares of the hole 1.5..3 x 1..2.
XS, YS = np.linspace(0, 5, 11), np.linspace(0, 3, 7)


def in_hole(x, y):
    return (1.5 < x) & (x < 3.0) & (1.0 < y) & (y < 2.0)


def fields(t, x, y):
    """Linear in x and y, so that the interpolation inside a triangle is exact."""
    return x + 2 * y + t, 3 - x + 0.5 * y, 0.25 * x - y + 0 * t, 2 * x + y


def write_mesh(path, t):
    x, y = np.meshgrid(XS, YS)
    mesh = vtkUnstructuredGrid()
    points = vtkPoints()
    points.SetData(numpy_to_vtk(np.stack([x.ravel(), y.ravel(), np.zeros(x.size)], 1), deep=1))
    mesh.SetPoints(points)
    ni = len(XS)
    for j in range(len(YS) - 1):
        for i in range(ni - 1):
            if in_hole(XS[i] + 0.25, YS[j] + 0.25):
                continue
            a, b, c, d = j * ni + i, j * ni + i + 1, (j + 1) * ni + i + 1, (j + 1) * ni + i
            mesh.InsertNextCell(VTK_TRIANGLE, 3, [a, b, c])
            mesh.InsertNextCell(VTK_TRIANGLE, 3, [a, c, d])
    u, v, p, temperature = fields(t, x.ravel(), y.ravel())
    for name, values in [("U", np.stack([u, v, np.zeros_like(u)], 1)), ("p", p), ("T", temperature)]:
        array = numpy_to_vtk(np.ascontiguousarray(values, dtype=np.float32), deep=1)
        array.SetName(name)
        mesh.GetPointData().AddArray(array)
    writer = vtkXMLUnstructuredGridWriter()
    writer.SetFileName(path)
    writer.SetInputData(mesh)
    assert writer.Write() == 1


class UnstructuredImport(ImportTestCase):
    def setUp(self):
        super().setUp()
        for t in range(2):
            write_mesh(self.path("mesh_%d.vtu" % (t + 1)), t)

    def test_vertices_of_the_mesh_keep_their_values_and_the_hole_is_nan(self):
        run = self.assert_imports("mesh_2.vtu", "mesh_1.vtu", "--as", "mesh", "--resolution", "11x7")
        self.assertIn("resampled from a mesh of", run.out)
        dataset = self.imported("mesh")
        self.assertEqual((dataset.size_i, dataset.size_j, dataset.step_count), (11, 7, 2))
        x, y = np.meshgrid(XS.astype(np.float32), YS.astype(np.float32))
        np.testing.assert_array_equal(dataset.vertices[..., 0], x)
        np.testing.assert_array_equal(dataset.vertices[..., 1], y)
        hole = in_hole(x, y)
        self.assertEqual(np.count_nonzero(hole), 2)  # (2, 1.5) and (2.5, 1.5): no cell holds them
        for t in range(2):
            expected = fields(t, x, y)
            for k, column in [(0, expected[0]), (1, expected[1]), (3, expected[2]), (4, expected[3])]:
                values = dataset.column(t, k)
                self.assertTrue(np.all(np.isnan(values[hole])), "step %d column %d" % (t, k))
                np.testing.assert_array_equal(values[~hole], column[~hole].astype(np.float32))

    def test_pvd_of_meshes_in_the_order_of_its_times(self):
        with open(self.path("run.pvd"), "w") as f:
            f.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n'
                    '<DataSet timestep="7.5" file="mesh_2.vtu"/>\n<DataSet timestep="2.5" file="mesh_1.vtu"/>\n'
                    '</Collection>\n</VTKFile>\n')
        self.assert_imports("run.pvd", "--as", "series", "--resolution", "11x7")
        dataset = self.imported("series")
        x, y = np.meshgrid(XS.astype(np.float32), YS.astype(np.float32))
        hole = in_hole(x, y)
        for t in range(2):
            np.testing.assert_array_equal(dataset.column(t, 0)[~hole], fields(t, x, y)[0][~hole])
        with open(self.path("dat/series/import.txt")) as f:
            self.assertIn("times: 2.5 7.5", f.read())

    def test_points_between_vertices_are_interpolated_linearly(self):
        self.assert_imports("mesh_1.vtu", "--as", "fine", "--resolution", "21x13")
        dataset = self.imported("fine")
        x, y = dataset.vertices[..., 0], dataset.vertices[..., 1]
        # Points on the hole's edge belong to the cells around it.
        hole = in_hole(x, y)
        expected = fields(0, x.astype(float), y.astype(float))
        for k, column in [(0, expected[0]), (1, expected[1]), (3, expected[2]), (4, expected[3])]:
            values = dataset.column(0, k)
            self.assertTrue(np.all(np.isnan(values[hole])))
            self.assertFalse(np.any(np.isnan(values[~hole])))
            np.testing.assert_allclose(values[~hole], column[~hole], rtol=1e-5, atol=1e-5)

    def test_default_resolution_follows_the_mesh_and_temperature_may_be_missing(self):
        run = self.assert_imports("mesh_1.vtu", "--as", "plain", "--temperature", "none")
        dataset = self.imported("plain")
        self.assertEqual((dataset.size_i, dataset.size_j), (11, 7))
        np.testing.assert_array_equal(dataset.column(0, 4), np.zeros((7, 11), np.float32))
        self.assertIn("temperature zeros", run.out)

    def test_bad_meshes_are_refused_with_one_line_and_dat_unchanged(self):
        with open(self.path("mesh_1.vtu"), "rb") as f:
            whole = f.read()
        with open(self.path("cut.vtu"), "wb") as f:
            f.write(whole[:len(whole) // 2])
        with open(self.path("bad.vtm.series"), "w") as f:
            f.write('{"file-series-version": "1.0", "files": [')
        cases = [
            ("truncated file", ["cut.vtu"], "cut.vtu: "),
            ("broken series", ["bad.vtm.series"], "not a readable .series file"),
            ("missing array", ["mesh_1.vtu", "--pressure", "rho"], "no pressure array found (tried 'rho')"),
        ]
        for label, arguments, reason in cases:
            with self.subTest(label):
                self.assert_refused(arguments + ["--as", "bad"], reason)
        # A command-line mistake: status 2, as for every option the importer refuses.
        self.assert_refused(["mesh_1.vtu", "--as", "bad", "--resolution", "1x5"], "2 to 20000 points a side", 2)


if __name__ == "__main__":
    main()
