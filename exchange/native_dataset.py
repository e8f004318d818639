"""The native dataset format as the loader reads it, and the checks the loader would fail on.

A dataset directory holds one grid file NAME.gri (a 40-byte ASCII header "SN4DB sizeI sizeJ 1
channels steps 0.0" padded with NUL bytes, then sizeI * sizeJ vertices of three little-endian
float32, i running fastest) and one file NAME.NNNNN.dat per time step (per vertex, in the same
order: velocity x, y, z, then the scalar channels, little-endian float32).

The loader refuses a third size other than 1, and reads a grid
as transposed ("flipped") when the last vertex of its first row lies above the middle of the
y range of its first and last vertex. An imported grid is therefore turned so that i runs
along +x and j along +y before anything is written.
"""

import ctypes
import errno
import fcntl
import glob
import hashlib
import math
import os
import stat
import shutil
import signal
import tempfile

import numpy as np

MAX_VERTICES = 2**31 - 1
HEADER_SIZE = 40
# "dat/" + name + "/" and its terminating NUL fit the loader's 255-byte path buffer.
MAX_NAME_BYTES = 255 - len("dat//") - 1
# The longest file name most file systems take, in bytes.
MAX_FILE_NAME_BYTES = 255
STEP_SUFFIX = ".00000.dat"


class ImportError_(Exception):
    """A reason the import cannot go on, as one line for the user."""


def check_name(name):
    if not name:
        raise ImportError_("--as needs a dataset name")
    if "/" in name or name.startswith(".") or ".ini" in name:
        raise ImportError_("the dataset name '%s' must not contain '/' or '.ini' nor start with '.'" % name)
    if any(ord(c) < 32 for c in name):
        raise ImportError_("the dataset name must not contain control characters")
    # Paths and file names are limited in bytes: a name of accented letters takes two a letter.
    size = len(os.fsencode(name))
    if size > MAX_NAME_BYTES:
        raise ImportError_("the dataset name takes %d bytes; at most %d fit" % (size, MAX_NAME_BYTES))


def check_source_file(path):
    """A source file must be a regular file that can be opened: one line names what it is else."""
    try:
        info = os.stat(path)
    except OSError as e:
        if e.errno == errno.ENOENT:
            raise ImportError_("%s: no such file" % path)
        raise ImportError_("%s: %s" % (path, e.strerror))
    if stat.S_ISDIR(info.st_mode):
        raise ImportError_("%s: is a folder, not a file" % path)
    if not stat.S_ISREG(info.st_mode):
        raise ImportError_("%s: is not a regular file" % path)
    if not os.access(path, os.R_OK):
        raise ImportError_("%s: %s" % (path, os.strerror(errno.EACCES)))


def ordered_times(entries, where):
    """The order of the steps by time: entries are (time, label). A time that is not a finite
    number, or that two steps share, is refused with one line naming the steps."""
    for time, label in entries:
        if not math.isfinite(time):
            raise ImportError_("%s: the time of %s is %s; each time step needs a finite time" % (where, label, time))
    order = sorted(range(len(entries)), key=lambda k: entries[k][0])
    for a, b in zip(order, order[1:]):
        if entries[a][0] == entries[b][0]:
            raise ImportError_("%s: time %g has two grids (%s and %s); one grid per time step is supported"
                               % (where, entries[a][0], entries[a][1], entries[b][1]))
    return order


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


def scale_vertices(vertices, scale):
    """The vertices times `scale`, as float32, checked as orient checks the grid: every coordinate
    finite, an extent along x and y, and no two neighbouring vertices that were apart made one."""
    with np.errstate(over="ignore", under="ignore", invalid="ignore"):
        scaled = (vertices.astype(np.float64) * scale).astype(np.float32)
    if not np.all(np.isfinite(scaled)):
        raise ImportError_("--scale %g makes coordinates too large for float32 (infinite)" % scale)
    x, y = scaled[..., 0], scaled[..., 1]
    if np.ptp(x) == 0 or np.ptp(y) == 0:
        raise ImportError_("--scale %g leaves the grid no extent along %s" % (scale, "x" if np.ptp(x) == 0 else "y"))
    for axis in (0, 1):
        before = np.all(np.diff(vertices, axis=axis) == 0, axis=-1)
        after = np.all(np.diff(scaled, axis=axis) == 0, axis=-1)
        if np.any(after & ~before):
            raise ImportError_("--scale %g makes neighbouring vertices coincide (too small for float32)" % scale)
    return scaled


def header_bytes(size_i, size_j, channels, steps):
    text = ("SN4DB %d %d 1 %d %d 0.0" % (size_i, size_j, channels, steps)).encode("ascii")
    if len(text) > HEADER_SIZE:
        raise ImportError_("the grid header does not fit its 40 bytes")
    return text + b"\0" * (HEADER_SIZE - len(text))


def base_name(name):
    """The grid file's base name: the dataset's name when it has no dot (the loader cuts there) and
    its time-step files' names fit the file system, else "data"."""
    if "." in name or len(os.fsencode(name + STEP_SUFFIX)) > MAX_FILE_NAME_BYTES:
        return "data"
    return name


# glibc's renameat2: an exchange of two paths, or a rename that never replaces, each in one step.
# A file system without them answers EINVAL; the writer then falls back to plain renames.
_AT_FDCWD = -100
_RENAME_NOREPLACE = 1
_RENAME_EXCHANGE = 2
try:
    _renameat2 = ctypes.CDLL(None, use_errno=True).renameat2
    _renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
    _renameat2.restype = ctypes.c_int
except (OSError, AttributeError):
    _renameat2 = None


def _rename2(source, target, flags):
    """True when renameat2 did it, False when the system or the file system lacks it."""
    if _renameat2 is None:
        return False
    if _renameat2(_AT_FDCWD, os.fsencode(source), _AT_FDCWD, os.fsencode(target), flags) == 0:
        return True
    number = ctypes.get_errno()
    if number in (errno.EINVAL, errno.ENOSYS, errno.ENOTSUP):
        return False
    raise OSError(number, os.strerror(number), target)


def hidden_prefix(name):
    """The start of the hidden names an import of NAME uses inside dat/: its lock file and its
    temporary directories. A digest of the whole name keeps names with a common start apart."""
    return ".%s.%s" % (name[:40], hashlib.sha1(os.fsencode(name)).hexdigest()[:10])


class DatasetWriter:
    """Writes dat/NAME/ through a hidden temporary directory inside dat/, put in place at the end.

    One import into dat/NAME at a time: the writer holds an exclusive lock on a hidden file of
    that name from its creation to abandon(). The hidden names contain ".ini", which the panel's
    dataset list skips, so a half-written import is never offered for loading; on failure
    everything is removed and dat/ is as it was. With --replace the new directory and the old one
    are exchanged in one step (renameat2), so dat/NAME is always one whole dataset or the other;
    where the file system cannot exchange, the old one steps aside under a hidden name and comes
    back if the new one cannot take its place. SIGINT and SIGTERM are ignored from the start of
    that exchange: once begun, the import completes.
    """

    def __init__(self, dat, name, replace):
        self.dat = dat
        self.name = name
        self.target = os.path.join(dat, name)
        self.replace = replace
        self.hidden = hidden_prefix(name)
        self.created_dat = False
        self.temp = None
        self.lock_fd = None
        self.lock_path = None
        try:
            self._make_dat()
            self._lock()
            self._clear_leftovers()
            if os.path.lexists(self.target) and not replace:
                raise ImportError_("%s exists already; choose another name or add --replace" % self.target)
            if os.path.lexists(self.target) and not os.path.isdir(self.target):
                raise ImportError_("%s exists and is not a directory" % self.target)
        except BaseException:
            self.abandon()
            raise

    def _make_dat(self):
        if os.path.isdir(self.dat):
            return
        try:
            os.makedirs(self.dat)
        except OSError as e:
            raise ImportError_("cannot create %s: %s" % (self.dat, e.strerror))
        self.created_dat = True

    def _lock(self):
        path = os.path.join(self.dat, self.hidden + ".lock.ini")
        while True:
            try:
                fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
            except OSError as e:
                raise ImportError_("cannot write into %s: %s" % (self.dat, e.strerror))
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                os.close(fd)
                raise ImportError_("another import into %s is running; try again when it has ended" % self.target)
            # The import that held the lock before removes its file when it ends: the lock counts
            # only on the file that is still in place.
            try:
                current = os.stat(path)
            except FileNotFoundError:
                current = None
            if current is not None and os.path.samestat(os.fstat(fd), current):
                self.lock_fd, self.lock_path = fd, path
                return
            os.close(fd)

    def _clear_leftovers(self):
        """What an import of NAME killed before it could clean up left behind (the lock says no other
        import of NAME runs): its temporary directory goes; a dataset it had moved aside to replace
        it comes back if dat/NAME is missing."""
        pattern = glob.escape(os.path.join(self.dat, self.hidden))
        for stale in glob.glob(pattern + ".import-*.ini"):
            shutil.rmtree(stale, ignore_errors=True)
        for stale in glob.glob(pattern + ".replaced-*.ini"):
            previous = os.path.join(stale, "previous")
            if not os.path.lexists(self.target) and os.path.isdir(previous):
                os.rename(previous, self.target)
                print("- %s put back: a replacement of it had been cut short" % self.target)
            shutil.rmtree(stale, ignore_errors=True)

    def _write(self, name, data):
        """Writes file `name` of the new dataset; a failure names the file as it will be and the reason."""
        try:
            with open(os.path.join(self.temp, name), "wb") as f:
                f.write(data)
        except OSError as e:
            raise ImportError_("cannot write %s: %s" % (os.path.join(self.target, name), e.strerror or e))

    def open(self, size_i, size_j, vertices, steps, channels=2):
        try:
            self.temp = tempfile.mkdtemp(prefix=self.hidden + ".import-", suffix=".ini", dir=self.dat)
        except OSError as e:
            raise ImportError_("cannot write into %s: %s" % (self.dat, e.strerror))
        # mkdtemp makes the directory private; the dataset gets the permissions of a new directory.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(self.temp, 0o777 & ~umask)
        self.base = base_name(self.name)
        self.size_i, self.size_j, self.channels = size_i, size_j, channels
        self.records = 3 + channels
        self._write(self.base + ".gri", header_bytes(size_i, size_j, channels, steps) +
                    np.ascontiguousarray(vertices, dtype="<f4").tobytes())

    def write_step(self, index, columns):
        """columns: 3 + channels arrays of shape (size_j, size_i), written interleaved per vertex."""
        assert len(columns) == self.records
        record = np.empty((self.size_j, self.size_i, self.records), dtype="<f4")
        for k, column in enumerate(columns):
            record[..., k] = column
        self._write("%s.%05d.dat" % (self.base, index), record.tobytes())

    def write_note(self, name, text):
        self._write(name, text.encode("utf-8"))

    def commit(self):
        # From here on the import completes or fails whole: a signal could only cut it in two.
        for number in (signal.SIGINT, signal.SIGTERM):
            signal.signal(number, signal.SIG_IGN)
        try:
            if os.path.lexists(self.target):
                self._exchange()
            elif not _rename2(self.temp, self.target, _RENAME_NOREPLACE):
                os.rename(self.temp, self.target)
        except OSError as e:
            raise ImportError_("cannot put %s in place: %s" % (self.target, e.strerror or e))
        self.temp = None

    def _exchange(self):
        """dat/NAME (with --replace) becomes the new dataset; the old one is removed."""
        if _rename2(self.temp, self.target, _RENAME_EXCHANGE):
            old, self.temp = self.temp, None
            shutil.rmtree(old, ignore_errors=True)
            return
        old = tempfile.mkdtemp(prefix=self.hidden + ".replaced-", suffix=".ini", dir=self.dat)
        previous = os.path.join(old, "previous")
        os.rename(self.target, previous)
        try:
            os.rename(self.temp, self.target)
        except OSError:
            # The dataset that was there goes back, so that nothing is lost.
            os.rename(previous, self.target)
            os.rmdir(old)
            raise
        self.temp = None
        shutil.rmtree(old, ignore_errors=True)

    def abandon(self):
        """Removes what was not put in place, releases the lock, and removes dat/ if this import
        created it and it is empty again."""
        if self.temp is not None:
            shutil.rmtree(self.temp, ignore_errors=True)
            self.temp = None
        if self.lock_fd is not None:
            try:
                os.unlink(self.lock_path)
            except OSError:
                pass
            os.close(self.lock_fd)
            self.lock_fd = None
        if self.created_dat:
            try:
                os.rmdir(self.dat)
            except OSError:
                pass
            self.created_dat = False
