"""Structured VTK sources read with VTK's own readers: a .pvd collection, numbered .vts / .vtr /
.vti files (and their parallel .pvts / .pvtr / .pvti forms), or legacy .vtk structured data."""

import os
import re

import numpy as np
from vtkmodules.util.numpy_support import vtk_to_numpy
from vtkmodules.vtkCommonCore import vtkLogger, vtkOutputWindow, vtkStringOutputWindow
from vtkmodules.vtkFiltersGeneral import vtkImageDataToPointSet, vtkRectilinearGridToPointSet
from vtkmodules.vtkIOLegacy import vtkDataSetReader
from vtkmodules.vtkIOXML import (vtkXMLImageDataReader, vtkXMLPImageDataReader, vtkXMLPRectilinearGridReader,
                                 vtkXMLPStructuredGridReader, vtkXMLRectilinearGridReader,
                                 vtkXMLStructuredGridReader)
from vtkmodules.vtkIOXMLParser import vtkXMLUtilities

import header_sizes
from array_choice import Catalogue
from native_dataset import ImportError_, check_source_file, ordered_times

READERS = {
    ".vts": vtkXMLStructuredGridReader, ".vtr": vtkXMLRectilinearGridReader, ".vti": vtkXMLImageDataReader,
    ".pvts": vtkXMLPStructuredGridReader, ".pvtr": vtkXMLPRectilinearGridReader,
    ".pvti": vtkXMLPImageDataReader, ".vtk": vtkDataSetReader,
}
POLYGONAL = {".vtp", ".pvtp"}

# VTK reports errors through its output window; they are collected here and turned into one line.
vtkLogger.SetStderrVerbosity(vtkLogger.VERBOSITY_OFF)
_messages = vtkStringOutputWindow()
vtkOutputWindow.SetInstance(_messages)
_consumed = 0  # characters of the window's text already looked at


def vtk_error():
    """The first error VTK reported since the last call, as one line, or None. A warning that
    says it could not read ("Error reading binary data!", which a legacy file cut short gives)
    counts as an error: the values it leaves behind are not the file's."""
    global _consumed
    whole = _messages.GetOutput()
    text = whole[_consumed:]
    _consumed = len(whole)
    reasons = []
    error = False
    kind = None
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        if re.match(r"^(ERROR|Warning|Generic Warning): In ", line):
            kind = line.split(":")[0]
            continue
        reason = re.sub(r"^\w+ \(0x[0-9a-f]+\): ", "", line)
        if kind == "ERROR" or "error" in reason.lower():
            error = True
            reasons.append(reason)
    if not error:
        return None
    return reasons[0] if reasons else "VTK could not read it"


def number_key(path):
    """Files sort by the numbers in their names (run_2 before run_10), then by name."""
    name = os.path.basename(path)
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def collection_extensions(path):
    """The file extensions of the parts a .pvd lists."""
    return {os.path.splitext(name)[1].lower() for _, _, name in _collection_parts(path)}


def _collection_parts(path):
    """(timestep, part, file) of every DataSet of a .pvd, as written, read with VTK's XML parser."""
    root = vtkXMLUtilities.ReadElementFromFile(path)
    error = vtk_error()
    if root is None or error:
        raise ImportError_("%s: not a readable .pvd collection (%s)" % (path, error or "no XML"))
    collection = root.FindNestedElementWithName("Collection")
    if root.GetAttribute("type") != "Collection" or collection is None:
        raise ImportError_("%s: the .pvd holds no Collection" % path)
    parts = []
    for k in range(collection.GetNumberOfNestedElements()):
        element = collection.GetNestedElement(k)
        if element.GetName() != "DataSet":
            continue
        name = element.GetAttribute("file")
        if not name:
            raise ImportError_("%s: a DataSet without a file" % path)
        parts.append((element.GetAttribute("timestep"), element.GetAttribute("part") or "0", name))
    return parts


def read_collection(path, extensions):
    """(time, file) of the parts of a .pvd whose files have one of `extensions`, in time order;
    one part per time step. Line parts (.vtp) beside the grids, as a scene export writes them,
    are passed over; a part of any other kind is refused."""
    base = os.path.dirname(path)
    entries = []
    for stamp, part, name in _collection_parts(path):
        extension = os.path.splitext(name)[1].lower()
        if extension in POLYGONAL:
            continue
        if extension not in extensions:
            raise ImportError_("%s: lists %s beside %s files; one kind of grid is imported at a time"
                               % (path, name, " or ".join(sorted(extensions))))
        try:
            time = float(stamp) if stamp is not None else float(len(entries))
        except ValueError:
            raise ImportError_("%s: the timestep '%s' is no number" % (path, stamp))
        entries.append((time, part, os.path.join(base, name)))
    if not entries:
        raise ImportError_("%s: the collection lists no %s file" % (path, " or ".join(sorted(extensions))))
    order = ordered_times([(t, os.path.basename(f)) for t, _, f in entries], path)
    return [(entries[k][0], entries[k][2]) for k in order]


class VtkSource:
    kind = "VTK"

    def __init__(self, paths):
        collections = [p for p in paths if p.lower().endswith(".pvd")]
        if collections and len(paths) > 1:
            raise ImportError_("a .pvd collection is imported on its own, not with other files")
        if collections:
            entries = read_collection(collections[0], set(READERS))
            self.times = [t for t, _ in entries]
            self.files = [f for _, f in entries]
        else:
            self.files = sorted(paths, key=number_key)
            self.times = None
        for f in self.files:
            extension = os.path.splitext(f)[1].lower()
            if extension in POLYGONAL:
                raise ImportError_("%s: polygonal VTK data (lines or surfaces); grids and meshes are imported" % f)
            if extension not in READERS:
                raise ImportError_("%s: not a structured VTK file (.vts, .vtr, .vti, .vtk)" % f)
            check_source_file(f)
        self.step_count = len(self.files)
        self._cached = None
        self._layout = None
        self._dims = None
        first = self._load(0)
        self.catalogue = Catalogue(first["components"])

    def step_label(self, k):
        return os.path.basename(self.files[k])

    def _load(self, k):
        if self._cached is not None and self._cached["step"] == k:
            return self._cached
        path = self.files[k]
        # What the header declares must fit the file and the memory before VTK allocates it.
        header_sizes.check_file(path)
        reader = READERS[os.path.splitext(path)[1].lower()]()
        reader.SetFileName(path)
        if isinstance(reader, vtkDataSetReader):
            reader.ReadAllScalarsOn()
            reader.ReadAllVectorsOn()
            reader.ReadAllFieldsOn()
        vtk_error()
        reader.Update()
        error = vtk_error()
        data = reader.GetOutput()
        if error:
            raise ImportError_("%s: %s" % (path, error))
        if data is None or data.GetNumberOfPoints() == 0:
            raise ImportError_("%s: holds no points (empty or cut short)" % path)
        kind = data.GetClassName()
        if kind in ("vtkImageData", "vtkStructuredPoints"):
            flat = vtkImageDataToPointSet()
        elif kind == "vtkRectilinearGrid":
            flat = vtkRectilinearGridToPointSet()
        elif kind == "vtkStructuredGrid":
            flat = None
        else:
            raise ImportError_("%s: holds %s data; structured, rectilinear or image data is supported"
                               % (path, kind[3:]))
        dims = data.GetDimensions()
        if flat is not None:
            flat.SetInputData(data)
            flat.Update()
            points_data = flat.GetOutput()
        else:
            points_data = data
        points = vtk_to_numpy(points_data.GetPoints().GetData())
        if len(points) != dims[0] * dims[1] * dims[2]:
            raise ImportError_("%s: holds %d points for a grid of %d x %d x %d (cut short?)"
                               % ((path, len(points)) + tuple(dims)))
        # The first step fixes how the layer lies; later steps must have the same dimensions.
        if self._layout is None:
            self._layout = _plane_layout(path, dims, points)
        elif tuple(dims) != self._dims:
            raise ImportError_("%s: the grid differs from the first time step's (%d x %d x %d points, not %d x %d x "
                               "%d); one grid for all steps is supported" % ((path,) + tuple(dims) + self._dims))
        self._dims = tuple(dims)
        layout = self._layout
        point_data = data.GetPointData()
        components = {}
        arrays = {}
        for a in range(point_data.GetNumberOfArrays()):
            array = point_data.GetArray(a)
            if array is None or not array.GetName():
                continue
            components[array.GetName()] = array.GetNumberOfComponents()
            arrays[array.GetName()] = array
        if not components and data.GetCellData().GetNumberOfArrays() > 0:
            raise ImportError_("%s: holds cell data only; point data is needed" % path)
        self._cached = {"step": k, "components": components, "arrays": arrays, "layout": layout, "data": data,
                        "points": layout.take(points)[..., list(layout.axes)]}
        return self._cached

    def grid(self, k):
        return self._load(k)["points"]

    def components_order(self):
        """The vector components that become x, y and z of the dataset's plane."""
        return self._layout.axes

    def read(self, k, name):
        step = self._load(k)
        if name not in step["arrays"]:
            raise ImportError_("%s: has no point array '%s' (it has: %s)"
                               % (self.files[k], name, ", ".join(step["components"]) or "none"))
        array = step["arrays"][name]
        # A reader fills an array it could not read to its end with whatever the memory held.
        points = step["data"].GetNumberOfPoints()
        if array.GetNumberOfTuples() != points:
            raise ImportError_("%s: the point array '%s' has %d values for %d points (cut short?)"
                               % (self.files[k], name, array.GetNumberOfTuples(), points))
        values = vtk_to_numpy(array).astype(np.float32)
        return step["layout"].take(values)


class _PlaneLayout:
    """How the points of a one-layer structured grid become an (nj, ni) plane."""

    def __init__(self, shape, squeeze_axis, axes):
        self.shape = shape                # (nz, ny, nx): point order x fastest
        self.squeeze_axis = squeeze_axis  # the axis of `shape` that has one layer
        self.axes = axes                  # coordinate components that become x, y, z

    def take(self, values):
        columns = values.shape[1:] if values.ndim > 1 else ()
        return np.squeeze(values.reshape(self.shape + columns), axis=self.squeeze_axis)


def _plane_layout(path, dims, points):
    nx, ny, nz = dims
    layers = [n for n in dims if n > 1]
    if len(layers) == 3:
        raise ImportError_("%s: is 3-D data (%d x %d x %d points); one layer of points is supported"
                           % (path, nx, ny, nz))
    if len(layers) < 2:
        raise ImportError_("%s: the grid (%d x %d x %d points) is no plane" % (path, nx, ny, nz))
    squeeze_axis = 2 - dims.index(1)
    spread = np.ptp(points, axis=0) if len(points) else np.zeros(3)
    normal = int(np.argmin(spread))
    if spread[normal] > 1e-6 * max(spread.max(), 1e-30):
        raise ImportError_("%s: the points of the layer do not lie in a plane of the coordinate axes" % path)
    in_plane = tuple(a for a in range(3) if a != normal)
    return _PlaneLayout((nz, ny, nx), squeeze_axis, in_plane + (normal,))
