"""Unstructured VTK results resampled onto a regular grid with VTK's own probe filter: a .pvd or
a ParaView .series of .vtu / .pvtu / .vtm files, or numbered such files (foamToVTK writes a
.vtm.series whose blocks are the internal mesh and the boundary patches).

The internal mesh (the block named "internal", else the unstructured block with the most cells)
is probed on a regular lattice in its plane: a flat mesh in its own plane, a 3-D mesh one cell
thick (all its points on two parallel planes, as a 2-D solver writes it) in its middle plane. vtkProbeFilter interpolates linearly inside each cell; a lattice
point outside every cell (a body, a curved wall) gets NaN in every array."""

import json
import math
import os

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk, vtk_to_numpy
from vtkmodules.vtkCommonCore import vtkPoints, vtkSMPTools
from vtkmodules.vtkCommonDataModel import vtkPolyData
from vtkmodules.vtkFiltersCore import vtkCellDataToPointData, vtkProbeFilter
from vtkmodules.vtkIOXML import (vtkXMLMultiBlockDataReader, vtkXMLPUnstructuredGridReader,
                                 vtkXMLUnstructuredGridReader)

import header_sizes
from array_choice import Catalogue
from import_vtk import number_key, read_collection, vtk_error
from native_dataset import ImportError_, check_source_file, ordered_times

# The probe looks for the cell of each lattice point starting from the cell of the point before
# it; on threads, which point comes before depends on how the lattice was split. A point on a
# face shared by two cells then takes its value from either, which differs in the last bits: run
# sequentially, the same files give the same dataset to the bit every time.
vtkSMPTools.SetBackend("Sequential")

READERS = {".vtu": vtkXMLUnstructuredGridReader, ".pvtu": vtkXMLPUnstructuredGridReader,
           ".vtm": vtkXMLMultiBlockDataReader}


def _extension(path):
    return os.path.splitext(path)[1].lower()


def is_unstructured(paths):
    """True for sources this module reads (a .pvd is decided by its parts: see the caller)."""
    return all(_extension(p) in READERS or p.lower().endswith((".vtm.series", ".vtu.series", ".pvtu.series"))
               for p in paths)


def _read_series(path):
    """(time, file) of a ParaView .series file (JSON: "files": [{"name", "time"}])."""
    try:
        with open(path) as f:
            series = json.load(f)
        files = series["files"]
        entries = [(float(entry["time"]), os.path.join(os.path.dirname(path), entry["name"])) for entry in files]
    except (OSError, ValueError, KeyError, TypeError) as e:
        raise ImportError_("%s: not a readable .series file (%s)" % (path, e))
    if not entries:
        raise ImportError_("%s: the series lists no file" % path)
    order = ordered_times([(t, os.path.basename(f)) for t, f in entries], path)
    return [entries[k] for k in order]


def _internal_mesh(data, path):
    """The block of a multiblock dataset that fills the domain."""
    if not data.IsA("vtkMultiBlockDataSet"):
        return data
    iterator = data.NewTreeIterator()
    iterator.VisitOnlyLeavesOn()
    iterator.InitTraversal()
    best = None
    while not iterator.IsDoneWithTraversal():
        leaf = iterator.GetCurrentDataObject()
        meta = iterator.GetCurrentMetaData()
        name = meta.Get(data.NAME()) if meta is not None and meta.Has(data.NAME()) else ""
        if leaf is not None and leaf.IsA("vtkUnstructuredGrid"):
            if name == "internal":
                return leaf
            if best is None or leaf.GetNumberOfCells() > best.GetNumberOfCells():
                best = leaf
        iterator.GoToNextItem()
    if best is None:
        raise ImportError_("%s: the multiblock file holds no unstructured grid" % path)
    return best


# Bytes a lattice point takes while it is probed: its position in float32 and float64, VTK's copy,
# the valid mask, and per value component the probed value and its float32 copies.
LATTICE_POINT_BYTES = 64
LATTICE_VALUE_BYTES = 16


def plane_normal(points, bounds):
    """(axis, points on the first plane) for a mesh whose points all lie on one plane or on two
    parallel planes normal to a coordinate axis (a mesh one cell thick), the thinnest such axis
    first; None for a mesh with points between (3-D data)."""
    extent = bounds[:, 1] - bounds[:, 0]
    tolerance = 1e-6 * max(float(extent.max()), 1e-30)
    for axis in np.argsort(extent, kind="stable"):
        values = points[:, axis]
        on_low = np.abs(values - bounds[axis, 0]) <= tolerance
        if np.all(on_low | (np.abs(values - bounds[axis, 1]) <= tolerance)):
            return int(axis), int(np.count_nonzero(on_low))
    return None


class Lattice:
    """The regular sampling lattice in the mesh's plane: ni x nj points over its bounds."""

    def __init__(self, mesh, path, resolution, components):
        bounds = np.array(mesh.GetBounds()).reshape(3, 2)
        extent = bounds[:, 1] - bounds[:, 0]
        points = vtk_to_numpy(mesh.GetPoints().GetData())
        # 2-D is decided by the mesh, not by its proportions: a case one cell thick may be deep.
        found = plane_normal(points, bounds)
        if found is None:
            raise ImportError_("%s: is 3-D data (extent %g x %g x %g with points between its faces along every "
                               "axis); a flat mesh or one a cell thick is supported" % ((path,) + tuple(extent)))
        normal, layer = found
        self.axes = tuple(a for a in range(3) if a != normal) + (normal,)
        a, b = self.axes[0], self.axes[1]
        if extent[a] <= 0 or extent[b] <= 0:
            raise ImportError_("%s: the mesh has no extent in a plane" % path)
        self.middle = 0.5 * (bounds[normal, 0] + bounds[normal, 1])
        if resolution:
            ni, nj = resolution
        else:
            # About as many lattice points as the mesh has in one layer, in the plane's proportions.
            ni = max(2, int(round(math.sqrt(layer * extent[a] / extent[b]))))
            nj = max(2, int(round(layer / ni)))
        header_sizes.check_memory(ni * nj * (LATTICE_POINT_BYTES + LATTICE_VALUE_BYTES * components),
                                  "%s: a lattice of %d x %d points and its values"
                                  % ("--resolution %dx%d" % (ni, nj) if resolution else path, ni, nj))
        self.ni, self.nj = ni, nj
        xs = np.linspace(bounds[a, 0], bounds[a, 1], ni).astype(np.float32)
        ys = np.linspace(bounds[b, 0], bounds[b, 1], nj).astype(np.float32)
        x, y = np.meshgrid(xs, ys)
        # The lattice in the dataset's x, y, z (the plane's axes, then the normal), as stored.
        self.points = np.stack([x, y, np.full_like(x, np.float32(self.middle))], axis=-1)
        probe = np.empty((nj * ni, 3), dtype=np.float64)
        for column, axis in enumerate(self.axes):
            probe[:, axis] = self.points[..., column].ravel()
        vtk_points = vtkPoints()
        vtk_points.SetData(numpy_to_vtk(probe, deep=1))
        self.probe_input = vtkPolyData()
        self.probe_input.SetPoints(vtk_points)


class UnstructuredSource:
    kind = "unstructured VTK"

    def __init__(self, paths, resolution=None):
        self.times = None
        if len(paths) == 1 and paths[0].lower().endswith(".series"):
            entries = _read_series(paths[0])
            self.times = [t for t, _ in entries]
            self.files = [f for _, f in entries]
        elif len(paths) == 1 and _extension(paths[0]) == ".pvd":
            entries = read_collection(paths[0], set(READERS))
            self.times = [t for t, _ in entries]
            self.files = [f for _, f in entries]
        else:
            self.files = sorted(paths, key=number_key)
        for f in self.files:
            if _extension(f) not in READERS:
                raise ImportError_("%s: not an unstructured VTK file (.vtu, .pvtu, .vtm)" % f)
            check_source_file(f)
        self.step_count = len(self.files)
        self._cached = None
        mesh = self._mesh(0)
        self.cells = mesh.GetNumberOfCells()
        components = {}
        for data in (mesh.GetPointData(), mesh.GetCellData()):
            for k in range(data.GetNumberOfArrays()):
                array = data.GetArray(k)
                if array is not None and array.GetName() and array.GetName() != "vtkValidPointMask":
                    components.setdefault(array.GetName(), array.GetNumberOfComponents())
        self.lattice = Lattice(mesh, self.files[0], resolution, sum(components.values()))
        self.catalogue = Catalogue(components)
        self.temperature_fallback = True

    def step_label(self, k):
        return os.path.basename(self.files[k])

    def describe_sampling(self):
        return "resampled from a mesh of %d cells in the plane %s = %g" % (
            self.cells, "xyz"[self.lattice.axes[2]], self.lattice.middle)

    def _mesh(self, k):
        path = self.files[k]
        header_sizes.check_file(path)
        reader = READERS[_extension(path)]()
        reader.SetFileName(path)
        vtk_error()
        reader.Update()
        error = vtk_error()
        if error:
            raise ImportError_("%s: %s" % (path, error))
        mesh = _internal_mesh(reader.GetOutput(), path)
        if mesh is None or mesh.GetNumberOfCells() == 0:
            raise ImportError_("%s: holds no cells (empty or cut short)" % path)
        return mesh

    def _load(self, k):
        if self._cached is not None and self._cached[0] == k:
            return self._cached[1]
        mesh = self._mesh(k)
        if mesh.GetPointData().GetNumberOfArrays() == 0 and mesh.GetCellData().GetNumberOfArrays() > 0:
            # Cell values only: VTK averages them to the points first.
            to_points = vtkCellDataToPointData()
            to_points.SetInputData(mesh)
            to_points.Update()
            mesh = to_points.GetOutput()
        # The probe would also sample the cell arrays, under the same names as the point arrays
        # foamToVTK writes beside them: only the point arrays are interpolated.
        points_only = mesh.NewInstance()
        points_only.ShallowCopy(mesh)
        points_only.GetCellData().Initialize()
        mesh = points_only
        probe = vtkProbeFilter()
        probe.SetInputData(self.lattice.probe_input)
        probe.SetSourceData(mesh)
        probe.Update()
        if vtk_error():
            raise ImportError_("%s: the probe of the mesh failed" % self.files[k])
        sampled = probe.GetOutput()
        valid = vtk_to_numpy(sampled.GetPointData().GetArray(probe.GetValidPointMaskArrayName())).astype(bool)
        arrays = {}
        point_data = sampled.GetPointData()
        for a in range(point_data.GetNumberOfArrays()):
            array = point_data.GetArray(a)
            if array is None or array.GetName() == probe.GetValidPointMaskArrayName():
                continue
            values = vtk_to_numpy(array).astype(np.float32)
            values[~valid] = np.nan
            arrays[array.GetName()] = values.reshape((self.lattice.nj, self.lattice.ni) + values.shape[1:])
        self._cached = (k, arrays)
        return arrays

    def grid(self, k):
        return self.lattice.points

    def components_order(self):
        return self.lattice.axes

    def read(self, k, name):
        arrays = self._load(k)
        if name not in arrays:
            raise ImportError_("%s: has no point array '%s'" % (self.files[k], name))
        return arrays[name]
