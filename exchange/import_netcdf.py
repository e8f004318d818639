"""NetCDF sources read with the NetCDF library (python3-netcdf4): one file or several,
concatenated along time, with a time dimension and two spatial dimensions. Coordinates come from
1-D coordinate variables or from 2-D (curvilinear) ones named by the CF "coordinates" attribute;
CF attributes (axis, standard_name, units, _FillValue, missing_value, valid ranges, scale_factor,
add_offset) are honoured where present. Masked values become NaN."""

import os

import netCDF4
import numpy as np

import header_sizes
from array_choice import Catalogue
from native_dataset import ImportError_, check_source_file, ordered_times

TIME_NAMES = {"time", "t", "times", "ocean_time", "xtime", "valid_time"}
X_NAMES = {"x", "lon", "longitude", "nx", "xc", "x_rho", "xt", "i", "west_east", "rlon"}
Y_NAMES = {"y", "lat", "latitude", "ny", "yc", "y_rho", "yt", "j", "south_north", "rlat"}


def _attribute(variable, name):
    try:
        value = variable.getncattr(name)
    except (AttributeError, KeyError):
        return ""
    return value if isinstance(value, str) else ""


def _axis_of(variable, name):
    """"X", "Y", "T" or "" for a coordinate variable (or a dimension name when there is none)."""
    if variable is not None:
        axis = _attribute(variable, "axis").upper()
        if axis in ("X", "Y", "T"):
            return axis
        standard = _attribute(variable, "standard_name")
        units = _attribute(variable, "units").lower()
        if standard in ("longitude", "projection_x_coordinate", "grid_longitude") or units.startswith("degrees_e") \
                or units == "degree_east":
            return "X"
        if standard in ("latitude", "projection_y_coordinate", "grid_latitude") or units.startswith("degrees_n") \
                or units == "degree_north":
            return "Y"
        if standard == "time" or " since " in units:
            return "T"
    lower = name.lower()
    if lower in TIME_NAMES:
        return "T"
    if lower in X_NAMES:
        return "X"
    if lower in Y_NAMES:
        return "Y"
    return ""


def _open(path):
    check_source_file(path)
    try:
        return netCDF4.Dataset(path, "r")
    except (OSError, RuntimeError, ValueError) as e:
        raise ImportError_("%s: not a readable NetCDF file (%s)" % (path, str(e).splitlines()[0]))


class _File:
    """One NetCDF file: its data variables on a time dimension and two spatial dimensions."""

    def __init__(self, path):
        self.path = path
        self.nc = _open(path)
        variables = self.nc.variables
        self.data = {}
        self._grids = {}
        for name, variable in variables.items():
            if name in self.nc.dimensions or variable.ndim < 2 or variable.dtype.kind not in "fiu":
                continue
            self.data[name] = variable

    def coordinate(self, dim):
        variable = self.nc.variables.get(dim)
        return variable if variable is not None and variable.dimensions == (dim,) else None

    def time_dim(self, variable):
        for dim in variable.dimensions:
            if _axis_of(self.coordinate(dim), dim) == "T" or self.nc.dimensions[dim].isunlimited():
                return dim
        return None

    def layout(self, name):
        """(time dim or None, y dim, x dim, singleton dims) of data variable `name`."""
        variable = self.data[name]
        time = self.time_dim(variable)
        spatial = [d for d in variable.dimensions if d != time and len(self.nc.dimensions[d]) > 1]
        if len(spatial) > 2:
            raise ImportError_("%s: '%s' is 3-D data (dimensions %s); two spatial dimensions are supported"
                               % (self.path, name, ", ".join(variable.dimensions)))
        if len(spatial) < 2:
            raise ImportError_("%s: '%s' has fewer than two spatial dimensions (%s)"
                               % (self.path, name, ", ".join(variable.dimensions)))
        first, second = spatial
        # CF order is (T, Z, Y, X): the last dimension runs along x unless the metadata say otherwise.
        if _axis_of(self.coordinate(first), first) == "X" or _axis_of(self.coordinate(second), second) == "Y":
            first, second = second, first
        return time, first, second

    def steps(self, name):
        time = self.layout(name)[0]
        return len(self.nc.dimensions[time]) if time else 1

    def times(self, name, reference):
        """Time values of the steps in the units of `reference` (units, calendar) when both are dates."""
        time = self.layout(name)[0]
        variable = self.coordinate(time) if time else None
        if variable is None:
            return None, reference
        # A time left unwritten (masked) is no time at all: NaN, which the ordering refuses.
        values = np.ma.filled(np.ma.asarray(variable[:]).astype(float), np.nan)
        units = _attribute(variable, "units")
        calendar = _attribute(variable, "calendar") or "standard"
        if " since " not in units:
            return values, reference
        if reference is None:
            return values, (units, calendar)
        dates = netCDF4.num2date(values, units, calendar)
        return np.asarray(netCDF4.date2num(dates, reference[0], reference[1]), dtype=float), reference

    def read(self, name, step):
        """Values of `name` at time index `step` as an (ny, nx) float32 array, masked values NaN."""
        variable = self.data[name]
        time, ydim, xdim = self.layout(name)
        index = tuple(step if d == time else slice(None) if d in (ydim, xdim) else 0 for d in variable.dimensions)
        values = len(self.nc.dimensions[ydim]) * len(self.nc.dimensions[xdim])
        header_sizes.check_memory(values * header_sizes.BYTES_PER_VALUE_IN_MEMORY,
                                  "%s: '%s' declares %d values a step; they" % (self.path, name, values))
        try:
            values = variable[index]
        except (OSError, RuntimeError, IndexError) as e:
            raise ImportError_("%s: '%s' cannot be read (%s)" % (self.path, name, str(e).splitlines()[0]))
        kept = [d for d in variable.dimensions if d in (ydim, xdim)]
        values = np.ma.filled(np.ma.asarray(values).astype(np.float32), np.nan)
        if kept != [ydim, xdim]:
            values = values.T
        return np.ascontiguousarray(values)

    def grid(self, name):
        """(ny, nx, 3) vertices: from 2-D coordinates named by the variable, else from the 1-D axes."""
        if name not in self._grids:
            self._grids[name] = self._read_grid(name)
        return self._grids[name]

    def _read_grid(self, name):
        _, ydim, xdim = self.layout(name)
        ny, nx = len(self.nc.dimensions[ydim]), len(self.nc.dimensions[xdim])
        x, y = self._curvilinear(name, ydim, xdim)
        if x is None:
            xs, ys = self.coordinate(xdim), self.coordinate(ydim)
            xs = np.asarray(xs[:], dtype=np.float32) if xs is not None else np.arange(nx, dtype=np.float32)
            ys = np.asarray(ys[:], dtype=np.float32) if ys is not None else np.arange(ny, dtype=np.float32)
            x, y = np.meshgrid(xs, ys)
        points = np.zeros((ny, nx, 3), dtype=np.float32)
        points[..., 0] = x
        points[..., 1] = y
        return points

    def _curvilinear(self, name, ydim, xdim):
        names = _attribute(self.data[name], "coordinates").split()
        if not names:
            names = [n for n in self.nc.variables if n.lower() in X_NAMES | Y_NAMES]
        x = y = None
        for candidate in names:
            variable = self.nc.variables.get(candidate)
            if variable is None or set(variable.dimensions) != {ydim, xdim} or variable.ndim != 2:
                continue
            values = np.ma.filled(np.ma.asarray(variable[:]).astype(np.float32), np.nan)
            if variable.dimensions != (ydim, xdim):
                values = values.T
            axis = _axis_of(variable, candidate)
            if axis == "X" and x is None:
                x = values
            elif axis == "Y" and y is None:
                y = values
        return (x, y) if x is not None and y is not None else (None, None)


class NetcdfSource:
    kind = "NetCDF"

    def __init__(self, paths):
        for k, path in enumerate(paths):
            check_source_file(path)
            for earlier in paths[:k]:
                if os.path.samefile(earlier, path):
                    raise ImportError_("%s is given twice (as %s and %s)" % (path, earlier, path))
        self.files = [_File(p) for p in paths]
        first = self.files[0]
        if not first.data:
            raise ImportError_("%s: holds no variable on two or more dimensions" % first.path)
        standard = {n: _attribute(v, "standard_name") for n, v in first.data.items()}
        dims = {n: v.dimensions for n, v in first.data.items()}
        self.catalogue = Catalogue({n: 1 for n in first.data}, standard, dims)
        self.steps = None

    def use(self, names):
        """Fixes the variables read; checks they share one grid in every file and orders the steps."""
        names = [n for n in names if n]
        entries = []
        reference = None
        shape = None
        for f in self.files:
            for name in names:
                if name not in f.data:
                    raise ImportError_("%s: has no variable '%s'" % (f.path, name))
                time, ydim, xdim = f.layout(name)
                here = (f.steps(name), len(f.nc.dimensions[ydim]), len(f.nc.dimensions[xdim]))
                if shape is None:
                    shape, shape_of = here, (f.path, name)
                elif here[1:] != shape[1:] or (f is self.files[0] and here[0] != shape[0]):
                    raise ImportError_("%s: '%s' has %d steps of %d x %d values but %s has %d of %d x %d; the arrays "
                                       "must share one grid and one time axis"
                                       % (f.path, name, here[0], here[2], here[1], shape_of[1],
                                          shape[0], shape[2], shape[1]))
            count = f.steps(names[0])
            if count == 0:
                time = f.layout(names[0])[0]
                raise ImportError_("%s: the time dimension '%s' is empty: the file has no time step" % (f.path, time))
            times, reference = f.times(names[0], reference)
            for k in range(count):
                entries.append((times[k] if times is not None else None, f, k))
        if all(t is not None for t, _, _ in entries):
            labels = ["%s step %d" % (os.path.basename(f.path), k + 1) for _, f, k in entries]
            where = self.files[0].path if len(self.files) == 1 else "the NetCDF files"
            order = ordered_times([(t, label) for (t, _, _), label in zip(entries, labels)], where)
            entries = [entries[k] for k in order]
            self.times = [t for t, _, _ in entries]
        else:
            self.times = None
        self.steps = [(f, k) for _, f, k in entries]
        self.step_count = len(self.steps)
        self.names = names

    def step_label(self, k):
        f, index = self.steps[k]
        return "%s step %d" % (os.path.basename(f.path), index + 1)

    def grid(self, k):
        return self.steps[k][0].grid(self.names[0])

    def components_order(self):
        return (0, 1, 2)

    def read(self, k, name):
        f, index = self.steps[k]
        return f.read(name, index)
