"""tarnix import of files that are broken, hostile or careless: cut short, with sizes in their
headers that neither the file nor the memory can hold, with times that do not order, collections
of two kinds, coordinates that scaling breaks, names longer in bytes than in letters, and paths
that are no files. Each is refused with one "tarnix import:" line and leaves dat/ as it was
(hidden files included); a mesh one cell thick imports whatever its depth."""

import os
import re
import resource

import netCDF4
import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonCore import vtkPoints
from vtkmodules.vtkCommonDataModel import VTK_HEXAHEDRON, vtkImageData, vtkStructuredGrid, vtkUnstructuredGrid
from vtkmodules.vtkIOLegacy import vtkDataSetWriter
from vtkmodules.vtkIOXML import vtkXMLImageDataWriter, vtkXMLStructuredGridWriter, vtkXMLUnstructuredGridWriter

from import_support import PYTHON, IMPORTER, ImportTestCase, main, run_command, tree

NI, NJ = 20, 10
# The importer's address space in the tests of the memory checks: what the machine has does not
# decide whether a size fits.
ADDRESS_SPACE = 2 << 30


def add_array(data, name, values):
    array = numpy_to_vtk(np.ascontiguousarray(values, dtype=np.float32), deep=1)
    array.SetName(name)
    data.GetPointData().AddArray(array)


def image(t=0, ni=NI, nj=NJ):
    """A flow on an ni x nj image: velocity (106.8 + t, 1, 0), pressure and temperature the index."""
    data = vtkImageData()
    data.SetDimensions(ni, nj, 1)
    velocity = np.zeros((ni * nj, 3))
    velocity[:, 0] = 106.8 + t
    velocity[:, 1] = 1
    add_array(data, "velocity", velocity)
    add_array(data, "p", np.arange(ni * nj))
    add_array(data, "T", np.arange(ni * nj))
    return data


def write(writer_class, data, path, binary=True, compressed=False):
    writer = writer_class()
    writer.SetFileName(path)
    writer.SetInputData(data)
    if hasattr(writer, "SetCompressorTypeToNone") and not compressed:
        writer.SetCompressorTypeToNone()
    if binary and hasattr(writer, "SetFileTypeToBinary"):
        writer.SetFileTypeToBinary()
    if hasattr(writer, "SetDataModeToAscii") and not binary:
        writer.SetDataModeToAscii()
    assert writer.Write() == 1, path


def cut(path, target, share):
    with open(path, "rb") as f:
        whole = f.read()
    with open(target, "wb") as f:
        f.write(whole[:int(len(whole) * share)])


def edit(path, target, pattern, replacement):
    """A copy of `path` with the first match of `pattern` in its XML or text header replaced."""
    with open(path, "rb") as f:
        whole = f.read()
    changed, count = re.subn(pattern.encode(), replacement.encode(), whole, count=1)
    assert count == 1, (path, pattern)
    with open(target, "wb") as f:
        f.write(changed)


def write_pvd(path, entries):
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n')
        for time, name in entries:
            f.write('<DataSet timestep="%s" part="0" file="%s"/>\n' % (time, name))
        f.write("</Collection>\n</VTKFile>\n")


def write_series(path, entries):
    with open(path, "w") as f:
        f.write('{"file-series-version": "1.0", "files": [%s]}'
                % ", ".join('{"name": "%s", "time": %s}' % (name, time) for time, name in entries))


def write_netcdf(path, times, unlimited=True):
    with netCDF4.Dataset(path, "w") as nc:
        nc.createDimension("time", None if unlimited else len(times))
        nc.createDimension("y", 3)
        nc.createDimension("x", 4)
        time = nc.createVariable("time", "f8", ("time",))
        time.units = "seconds"
        for name in ("u", "v", "p", "T"):
            variable = nc.createVariable(name, "f4", ("time", "y", "x"))
            for k in range(len(times)):
                variable[k] = np.full((3, 4), k, np.float32)
        for k, value in enumerate(times):
            time[k] = value


def hexahedra(path, layers_z):
    """A mesh of 6 x 3 hexahedra over 0..6 x 0..3 in x and y with its points at the z values
    `layers_z` (two planes: one cell thick), point arrays U, p and T."""
    xs, ys, zs = np.arange(7.0), np.arange(4.0), np.asarray(layers_z, dtype=float)
    z, y, x = np.meshgrid(zs, ys, xs, indexing="ij")
    mesh = vtkUnstructuredGrid()
    points = vtkPoints()
    points.SetData(numpy_to_vtk(np.stack([x.ravel(), y.ravel(), z.ravel()], 1), deep=1))
    mesh.SetPoints(points)

    def index(i, j, k):
        return (k * len(ys) + j) * len(xs) + i
    for k in range(len(zs) - 1):
        for j in range(len(ys) - 1):
            for i in range(len(xs) - 1):
                mesh.InsertNextCell(VTK_HEXAHEDRON, 8, [index(i, j, k), index(i + 1, j, k), index(i + 1, j + 1, k),
                                                        index(i, j + 1, k), index(i, j, k + 1), index(i + 1, j, k + 1),
                                                        index(i + 1, j + 1, k + 1), index(i, j + 1, k + 1)])
    u = np.stack([x.ravel() + 1, y.ravel(), np.zeros(x.size)], 1)
    add_array(mesh, "U", u)
    add_array(mesh, "p", x.ravel() * 2)
    add_array(mesh, "T", y.ravel())
    writer = vtkXMLUnstructuredGridWriter()
    writer.SetFileName(path)
    writer.SetInputData(mesh)
    writer.SetCompressorTypeToNone()
    assert writer.Write() == 1


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


class ImportFiles(ImportTestCase):
    def refuse(self, arguments, reason, limited=False):
        """As assert_refused, with the importer's address space limited where asked; the one line
        must also not name a hidden file of dat/."""
        before = tree(self.path("dat"))
        run = run_command([PYTHON, IMPORTER] + arguments, self.dir, limit_address_space if limited else None)
        self.assertEqual(run.status, 1, run.out + run.err)
        lines = run.err.splitlines()
        self.assertEqual(len(lines), 1, run.err)
        self.assertTrue(lines[0].startswith("tarnix import: "), lines[0])
        self.assertIn(reason, lines[0])
        self.assertNotIn("/.", lines[0])
        self.assertEqual(tree(self.path("dat")), before)

    def test_files_that_would_import_wrong_data_are_refused(self):
        write(vtkDataSetWriter, image(), self.path("ascii.vtk"), binary=False)
        write(vtkDataSetWriter, image(), self.path("binary.vtk"))
        cut(self.path("ascii.vtk"), self.path("cut_ascii.vtk"), 0.97)
        cut(self.path("binary.vtk"), self.path("cut_binary.vtk"), 0.97)
        # The velocity has 150 tuples where the grid has 200 points.
        with open(self.path("short_vector.vtk"), "w") as f:
            f.write("# vtk DataFile Version 3.0\nshort\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS 20 10 1\n"
                    "SPACING 1 1 1\nORIGIN 0 0 0\nPOINT_DATA 200\nVECTORS velocity float\n%s\n"
                    "SCALARS p float 1\nLOOKUP_TABLE default\n%s\n"
                    % (" ".join(["106.8 1 0"] * 150), " ".join(str(k) for k in range(200))))
        for t in range(3):
            write(vtkXMLImageDataWriter, image(t), self.path("step%d.vti" % t))
        write_pvd(self.path("nan.pvd"), [(2, "step0.vti"), ("nan", "step1.vti"), (1, "step2.vti")])
        write_series(self.path("nan.vtu.series"), [(2, "a.vtu"), ('"nan"', "b.vtu")])
        hexahedra(self.path("a.vtu"), [0, 1])
        hexahedra(self.path("b.vtu"), [0, 1])
        write_series(self.path("twice.vtu.series"), [(1, "a.vtu"), (1, "b.vtu")])
        write_netcdf(self.path("twice.nc"), [0, 1, 1])
        write_netcdf(self.path("run.nc"), [0, 1])
        write_netcdf(self.path("nan.nc"), [2, np.nan, 1])
        write_netcdf(self.path("empty.nc"), [])
        write_pvd(self.path("mixed.pvd"), [(0, "step0.vti"), (1, "a.vtu")])
        # A mesh with points between its faces: three planes.
        hexahedra(self.path("thick.vtu"), [0, 0.5, 1])
        cases = [
            ("legacy ASCII cut at 97 %", ["cut_ascii.vtk"], "cut short"),
            ("legacy binary cut at 97 %", ["cut_binary.vtk"], "cut short"),
            ("a vector shorter than the grid", ["short_vector.vtk", "--temperature", "none"],
             "VECTORS velocity declares 600 values but holds 450"),
            ("a NaN time in a .pvd", ["nan.pvd"], "the time of step1.vti is nan"),
            ("a NaN time in a .series", ["nan.vtu.series"], "the time of b.vtu is nan"),
            ("a NaN time in NetCDF", ["nan.nc"], "the time of nan.nc step 2 is nan"),
            ("a time twice in a .series", ["twice.vtu.series"], "time 1 has two grids (a.vtu and b.vtu)"),
            ("a time twice in NetCDF", ["twice.nc"], "time 1 has two grids (twice.nc step 2 and twice.nc step 3)"),
            ("the same NetCDF file twice", ["run.nc", "./run.nc"], "is given twice"),
            ("an empty unlimited time in NetCDF", ["empty.nc"], "the time dimension 'time' is empty"),
            ("a .pvd of grids and meshes", ["mixed.pvd"], "mixes structured (.vti) and unstructured (.vtu) files"),
            ("a mesh three points deep", ["thick.vtu"], "is 3-D data"),
            ("--scale overflowing float32", ["step0.vti", "--scale", "1e308"], "--scale 1e+308 makes coordinates"),
            ("--scale below float32", ["step0.vti", "--scale", "1e-300"], "--scale 1e-300 leaves the grid no extent"),
            ("--scale merging vertices", ["step0.vti", "--scale", "1e-45"], "makes neighbouring vertices coincide"),
        ]
        for label, arguments, reason in cases:
            with self.subTest(label):
                self.refuse(arguments + ["--as", "bad"], reason)

    def test_headers_declaring_more_than_the_file_or_the_memory_holds_are_refused(self):
        write(vtkXMLImageDataWriter, image(), self.path("good.vti"))
        write(vtkXMLImageDataWriter, image(1), self.path("good_1.vti"), compressed=True)
        # Compressed data may be larger than its file: only the memory bounds it.
        write(vtkXMLImageDataWriter, image(), self.path("zlib.vti"), compressed=True)
        edit(self.path("zlib.vti"), self.path("huge_extent.vti"), 'WholeExtent="[^"]*"',
             'WholeExtent="0 99999 0 99999 0 0"')
        edit(self.path("good.vti"), self.path("huge_piece.vti"), 'Piece Extent="0 19 0 9 0 0"',
             'Piece Extent="0 99999 0 99999 0 0"')
        edit(self.path("good.vti"), self.path("components.vti"), 'NumberOfComponents="3"',
             'NumberOfComponents="2000000000"')
        hexahedra(self.path("mesh.vtu"), [0, 1])
        edit(self.path("mesh.vtu"), self.path("points.vtu"), 'NumberOfPoints="[0-9]*"',
             'NumberOfPoints="2000000000"')
        grid = vtkStructuredGrid()
        grid.SetDimensions(NI, NJ, 1)
        points = vtkPoints()
        for j in range(NJ):
            for i in range(NI):
                points.InsertNextPoint(i, j, 0)
        grid.SetPoints(points)
        write(vtkDataSetWriter, grid, self.path("grid.vtk"))
        edit(self.path("grid.vtk"), self.path("points.vtk"), "POINTS 200", "POINTS 2000000000")
        # The same bad header as a later step: what the first step wrote must go.
        edit(self.path("good_1.vti"), self.path("later_2.vti"), 'WholeExtent="[^"]*"',
             'WholeExtent="0 99999 0 99999 0 0"')
        write(vtkXMLImageDataWriter, image(), self.path("later_1.vti"))
        cases = [
            ("a whole extent of 100000 x 100000", ["huge_extent.vti"], "need about", True),
            ("a piece of 100000 x 100000", ["huge_piece.vti"], "more than the file of", False),
            ("2e9 components", ["components.vti"], "'velocity' declares 400000000000 values", False),
            ("2e9 points of a mesh", ["points.vtu", "--resolution", "4x4"], "declares 6000000000 values, more than the file",
             False),
            ("2e9 points of a legacy grid", ["points.vtk", "--velocity", "U"], "POINTS declares 6000000000 values",
             False),
            ("a bad header in a later step", ["later_1.vti", "later_2.vti"], "later_2.vti: ", True),
            ("a lattice of 20000 x 20000", ["mesh.vtu", "--resolution", "20000x20000"],
             "--resolution 20000x20000: a lattice of 20000 x 20000 points and its values need about", True),
        ]
        for label, arguments, reason, limited in cases:
            with self.subTest(label):
                self.refuse(arguments + ["--as", "bad"], reason, limited)

    def test_names_and_paths_are_judged_as_the_file_system_does(self):
        write(vtkXMLImageDataWriter, image(), self.path("good.vti"))
        os.symlink("loop_b.vti", self.path("loop_a.vti"))
        os.symlink("loop_a.vti", self.path("loop_b.vti"))
        os.makedirs(self.path("folder.vti"))
        cases = [
            ("125 two-byte letters", ["good.vti", "--as", "\u00e9" * 125], "the dataset name takes 250 bytes"),
            ("a symbolic link loop", ["loop_a.vti", "--as", "bad"], "Too many levels of symbolic links"),
            ("a folder", ["folder.vti", "--as", "bad"], "folder.vti: is a folder"),
            ("a device", ["/dev/null", "--as", "bad"], "/dev/null: is not a regular file"),
            ("a missing file", ["nothere.vti", "--as", "bad"], "nothere.vti: no such file"),
        ]
        for label, arguments, reason in cases:
            with self.subTest(label):
                self.refuse(arguments, reason)
        # The longest name that fits, in two-byte letters, imports and loads by its name.
        name = "\u00e9" * 124
        self.assert_imports("good.vti", "--as", name)
        self.assertEqual(self.imported(name).step_count, 1)

    def test_a_mesh_one_cell_thick_imports_whatever_its_depth(self):
        # 6 x 3 in the plane and 5 deep: far from thin, yet every point lies on one of two planes.
        hexahedra(self.path("deep.vtu"), [-2.5, 2.5])
        run = self.assert_imports("deep.vtu", "--as", "deep", "--resolution", "7x4")
        self.assertIn("in the plane z = 0", run.out)
        dataset = self.imported("deep")
        x, y = np.meshgrid(np.arange(7, dtype=np.float32), np.arange(4, dtype=np.float32))
        np.testing.assert_array_equal(dataset.vertices[..., 0], x)
        np.testing.assert_array_equal(dataset.column(0, 0), x + 1)
        np.testing.assert_array_equal(dataset.column(0, 3), 2 * x)
        np.testing.assert_array_equal(dataset.column(0, 4), y)


if __name__ == "__main__":
    main()
