"""The native dataset format as the loader reads it, and the checks the loader would fail on.

A dataset directory holds one grid file NAME.gri (a 40-byte ASCII header "SN4DB sizeI sizeJ 1
channels steps 0.0" padded with NUL bytes, then sizeI * sizeJ vertices of three little-endian
float32, i running fastest) and one file NAME.NNNNN.dat per time step (per vertex, in the same
order: velocity x, y, z, then the scalar channels, little-endian float32).

The loader keeps at most 200 time steps, refuses a third size other than 1, and reads a grid
as transposed ("flipped") when the last vertex of its first row lies above the middle of the
y range of its first and last vertex. An imported grid is therefore turned so that i runs
along +x and j along +y before anything is written.
"""

import os
import shutil
import tempfile

import numpy as np

MAX_TIME_STEPS = 200
MAX_VERTICES = 2**31 - 1
HEADER_SIZE = 40
# "dat/" + name + "/" and its terminating NUL fit the loader's 255-character path buffer.
MAX_NAME_LENGTH = 255 - len("dat//") - 1


class ImportError_(Exception):
    """A reason the import cannot go on, as one line for the user."""


def check_name(name):
    if not name:
        raise ImportError_("--as needs a dataset name")
    if "/" in name or name.startswith(".") or ".ini" in name:
        raise ImportError_("the dataset name '%s' must not contain '/' or '.ini' nor start with '.'" % name)
    if any(ord(c) < 32 for c in name):
        raise ImportError_("the dataset name must not contain control characters")
    if len(name) > MAX_NAME_LENGTH:
        raise ImportError_("the dataset name has %d characters; at most %d fit" % (len(name), MAX_NAME_LENGTH))


class Orientation:
    """How a grid of shape (nj, ni) is turned so that i runs along +x and j along +y."""

    def __init__(self, transpose=False, reverse_i=False, reverse_j=False):
        self.transpose = transpose
        self.reverse_i = reverse_i
        self.reverse_j = reverse_j

    def apply(self, array):
        """array has the grid's two axes first: (nj, ni) or (nj, ni, components)."""
        if self.transpose:
            array = np.swapaxes(array, 0, 1)
        if self.reverse_i:
            array = array[:, ::-1]
        if self.reverse_j:
            array = array[::-1, :]
        return np.ascontiguousarray(array)

    def describe(self):
        turns = []
        if self.transpose:
            turns.append("rows and columns swapped")
        if self.reverse_i:
            turns.append("x reversed")
        if self.reverse_j:
            turns.append("y reversed")
        return ", ".join(turns)


def _direction(points, along_i):
    """Mean step (dx, dy) along the i or the j index, over the finite points."""
    step = np.diff(points[..., :2], axis=1 if along_i else 0)
    step = step[np.all(np.isfinite(step), axis=-1)]
    return step.mean(axis=0) if len(step) else np.zeros(2)


def orient(points):
    """The Orientation that puts i along +x and j along +y for points of shape (nj, ni, 3)."""
    nj, ni = points.shape[:2]
    if ni < 2 or nj < 2:
        raise ImportError_("the grid has %d x %d vertices; both sizes must be at least 2" % (ni, nj))
    if ni * nj > MAX_VERTICES:
        raise ImportError_("the grid has %d x %d vertices, more than the loader can hold" % (ni, nj))
    if not np.all(np.isfinite(points)):
        raise ImportError_("the grid has coordinates that are NaN or infinite")
    di = _direction(points, True)
    dj = _direction(points, False)
    transpose = abs(di[1]) > abs(di[0]) and abs(dj[0]) > abs(dj[1])
    if transpose:
        di, dj = dj, di
    orientation = Orientation(transpose, di[0] < 0, dj[1] < 0)
    turned = orientation.apply(points)
    x, y = turned[..., 0], turned[..., 1]
    if np.ptp(x) == 0 or np.ptp(y) == 0:
        raise ImportError_("the grid has no extent along %s" % ("x" if np.ptp(x) == 0 else "y"))
    # The loader's own test: the last vertex of the first row must not lie above the middle.
    first, row_end, last = turned[0, 0], turned[0, -1], turned[-1, -1]
    if row_end[1] > (first[1] + last[1]) * 0.5:
        raise ImportError_("the grid's first row rises above the middle of its y range; the loader would "
                           "read it as transposed (a grid this sheared cannot be loaded)")
    return orientation


def header_bytes(size_i, size_j, channels, steps):
    text = ("SN4DB %d %d 1 %d %d 0.0" % (size_i, size_j, channels, steps)).encode("ascii")
    if len(text) > HEADER_SIZE:
        raise ImportError_("the grid header does not fit its 40 bytes")
    return text + b"\0" * (HEADER_SIZE - len(text))


def base_name(name):
    """The grid file's base name: the dataset's name when it has no dot (the loader cuts there)."""
    return name if "." not in name else "data"


class DatasetWriter:
    """Writes dat/NAME/ through a hidden temporary directory inside dat/, renamed at the end.

    The temporary name contains ".ini", which the panel's dataset list skips, so a half-written
    import is never offered for loading; on failure it is removed and dat/ is as it was.
    """

    def __init__(self, dat, name, replace):
        self.dat = dat
        self.name = name
        self.target = os.path.join(dat, name)
        self.replace = replace
        self.created_dat = False
        self.temp = None
        if os.path.lexists(self.target) and not replace:
            raise ImportError_("%s exists already; choose another name or add --replace" % self.target)
        if os.path.lexists(self.target) and not os.path.isdir(self.target):
            raise ImportError_("%s exists and is not a directory" % self.target)

    def open(self, size_i, size_j, vertices, steps, channels=2):
        if not os.path.isdir(self.dat):
            try:
                os.makedirs(self.dat)
            except OSError as e:
                raise ImportError_("cannot create %s: %s" % (self.dat, e.strerror))
            self.created_dat = True
        try:
            self.temp = tempfile.mkdtemp(prefix="." + self.name[:40] + ".import-", suffix=".ini", dir=self.dat)
        except OSError as e:
            raise ImportError_("cannot write into %s: %s" % (self.dat, e.strerror))
        # mkdtemp makes the directory private; the dataset gets the permissions of a new directory.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(self.temp, 0o777 & ~umask)
        self.base = os.path.join(self.temp, base_name(self.name))
        self.size_i, self.size_j, self.channels = size_i, size_j, channels
        self.records = 3 + channels
        with open(self.base + ".gri", "wb") as f:
            f.write(header_bytes(size_i, size_j, channels, steps))
            f.write(np.ascontiguousarray(vertices, dtype="<f4").tobytes())

    def write_step(self, index, columns):
        """columns: 3 + channels arrays of shape (size_j, size_i), written interleaved per vertex."""
        assert len(columns) == self.records
        record = np.empty((self.size_j, self.size_i, self.records), dtype="<f4")
        for k, column in enumerate(columns):
            record[..., k] = column
        with open("%s.%05d.dat" % (self.base, index), "wb") as f:
            f.write(record.tobytes())

    def write_note(self, name, text):
        with open(os.path.join(self.temp, name), "w") as f:
            f.write(text)

    def commit(self):
        old = None
        if os.path.lexists(self.target):
            old = tempfile.mkdtemp(prefix="." + self.name[:40] + ".replaced-", suffix=".ini", dir=self.dat)
            os.rename(self.target, os.path.join(old, "previous"))
        try:
            os.rename(self.temp, self.target)
        except OSError:
            # The dataset that was there goes back, so that nothing is lost.
            if old is not None:
                os.rename(os.path.join(old, "previous"), self.target)
                os.rmdir(old)
            raise
        self.temp = None
        if old is not None:
            shutil.rmtree(old, ignore_errors=True)

    def abandon(self):
        if self.temp is not None:
            shutil.rmtree(self.temp, ignore_errors=True)
            self.temp = None
        if self.created_dat:
            try:
                os.rmdir(self.dat)
            except OSError:
                pass
