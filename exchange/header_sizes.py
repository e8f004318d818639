"""The sizes a file's header declares, checked against the file's length and the memory before a
reader allocates for them.

VTK's readers allocate what a header declares before they read the data that should follow it:
a header that declares more than the file holds, or more than the memory can take, would end
the importer with std::bad_alloc inside VTK, where no Python code can catch it. The headers are
therefore read here first, with Python's own XML parser (expat) and a scan of the legacy format's
keyword lines, and a declared size is refused with one line when
  - uncompressed data of that size cannot be in the file (each value takes at least one byte of
    ASCII text, or its own size in binary), or
  - the values would not fit the memory available now (MemAvailable).
Compressed data may be larger than its file; only the memory bounds it. Files this scan cannot
make sense of are left to VTK's reader, which reports its own errors.
"""

import os
import resource
import xml.parsers.expat

from native_dataset import ImportError_

# Bytes per value of the types the formats name.
XML_TYPE_SIZES = {"Int8": 1, "UInt8": 1, "Int16": 2, "UInt16": 2, "Int32": 4, "UInt32": 4, "Int64": 8,
                  "UInt64": 8, "Float32": 4, "Float64": 8}
LEGACY_TYPE_SIZES = {"bit": 1, "unsigned_char": 1, "char": 1, "short": 2, "unsigned_short": 2, "int": 4,
                     "unsigned_int": 4, "long": 8, "unsigned_long": 8, "vtktypeint64": 8, "vtktypeuint64": 8,
                     "float": 4, "double": 8, "vtkidtype": 8}
# Keywords of the legacy format that open a section: never the first word of a line of values.
LEGACY_KEYWORDS = {"DATASET", "DIMENSIONS", "SPACING", "ORIGIN", "POINTS", "X_COORDINATES", "Y_COORDINATES",
                   "Z_COORDINATES", "POINT_DATA", "CELL_DATA", "SCALARS", "LOOKUP_TABLE", "VECTORS", "NORMALS",
                   "TENSORS", "TENSORS6", "TEXTURE_COORDINATES", "COLOR_SCALARS", "FIELD", "CELLS", "CELL_TYPES",
                   "VERTICES", "LINES", "POLYGONS", "TRIANGLE_STRIPS", "METADATA", "OFFSETS", "CONNECTIVITY"}
# VTK's readers hold a value as a double or less, and the importer makes a copy or two of what it
# reads: a declared value is counted at this many bytes of memory.
BYTES_PER_VALUE_IN_MEMORY = 16
XML_EXTENSIONS = {".vts", ".vtr", ".vti", ".vtu", ".vtp", ".pvts", ".pvtr", ".pvti", ".pvtu", ".pvtp", ".vtm"}
# The depth of files that name other files (.vtm blocks, parallel pieces) followed at most.
MAX_NESTING = 4


def available_memory():
    """Bytes of memory the importer can take now: what the system has available (MemAvailable of
    /proc/meminfo, else the physical memory), and no more than its address-space limit (ulimit -v)
    leaves."""
    available = 1 << 62
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemAvailable:"):
                    available = int(line.split()[1]) * 1024
                    break
    except (OSError, ValueError, IndexError):
        try:
            available = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
        except (OSError, ValueError):
            pass
    limit = resource.getrlimit(resource.RLIMIT_AS)[0]
    if limit != resource.RLIM_INFINITY:
        used = 0
        try:
            with open("/proc/self/status") as f:
                for line in f:
                    if line.startswith("VmSize:"):
                        used = int(line.split()[1]) * 1024
                        break
        except (OSError, ValueError, IndexError):
            pass
        available = min(available, max(limit - used, 0))
    return available


def gigabytes(size):
    return "%.1f GB" % (size / 2.0**30)


def check_memory(size, what):
    """Refuses `what` (a phrase: "PATH: 3 arrays of 1e9 values") when `size` bytes would not fit."""
    available = available_memory()
    if size > available:
        raise ImportError_("%s need about %s of memory; %s are available" % (what, gigabytes(size),
                                                                             gigabytes(available)))


def check_file(path):
    """Checks the header of a VTK file (XML or legacy) and of the files it names."""
    extension = os.path.splitext(path)[1].lower()
    if extension == ".vtk":
        _check_legacy(path)
    elif extension in XML_EXTENSIONS:
        _check_xml(path, 0)


def _whole_numbers(path, name, text, count):
    try:
        numbers = [int(word) for word in text.split()]
    except ValueError:
        numbers = []
    if len(numbers) != count:
        raise ImportError_("%s: the header's %s '%s' is not %s" % (
            path, name, text[:40], "a whole number" if count == 1 else "%d whole numbers" % count))
    return numbers


def _size(path, name, text):
    """A count the header declares: a whole number, not negative."""
    value = _whole_numbers(path, name, text, 1)[0]
    if value < 0:
        raise ImportError_("%s: the header's %s is negative (%d)" % (path, name, value))
    return value


def _extent_points(path, name, text):
    x0, x1, y0, y1, z0, z1 = _whole_numbers(path, name, text, 6)
    return max(x1 - x0 + 1, 0) * max(y1 - y0 + 1, 0) * max(z1 - z0 + 1, 0)


class _Stop(Exception):
    """The appended data begins: the header is read."""


def _check_xml(path, depth):
    try:
        length = os.path.getsize(path)
        f = open(path, "rb")
    except OSError:
        return  # the reader says why it cannot read it
    header = _XmlHeader(path)
    parser = xml.parsers.expat.ParserCreate()
    parser.StartElementHandler = header.start
    parser.EndElementHandler = header.end
    with f:
        try:
            while True:
                block = f.read(1 << 16)
                parser.Parse(block, not block)
                if not block:
                    break
        except _Stop:
            pass
        except xml.parsers.expat.ExpatError:
            pass  # the reader says what is wrong with it; what was declared before is checked
    total = 0
    for name, values, in_file in header.arrays:
        if not header.compressor and in_file and values * in_file > length:
            raise ImportError_("%s: the array '%s' declares %d values, more than the file of %d bytes holds "
                               "(cut short or a broken header)" % (path, name, values, length))
        total += values
    points = max(header.whole, sum(header.points))
    check_memory((total + 3 * points) * BYTES_PER_VALUE_IN_MEMORY,
                 "%s: the header declares %d points and %d values; they" % (path, points, total))
    if depth < MAX_NESTING:
        for name in header.files:
            _check_xml(os.path.join(os.path.dirname(path), name), depth + 1)


class _XmlHeader:
    """What the elements before <AppendedData> declare: the whole extent, the points of each piece,
    each array's value count, the files a .vtm or a parallel file names, and whether the data is
    compressed."""

    def __init__(self, path):
        self.path = path
        self.compressor = ""
        self.whole = 0     # points of the whole extent (structured data)
        self.points = []   # points of every piece
        self.arrays = []   # (name, values, bytes a value takes at least in the file; 0: not in this file)
        self.files = []    # files named by DataSet (.vtm) and Piece Source (parallel files)
        self.piece_points = 0
        self.piece_cells = 0
        self.extent = None  # (nx, ny, nz) of the current piece
        self.section = []

    def _extent(self, text):
        x0, x1, y0, y1, z0, z1 = _whole_numbers(self.path, "extent", text, 6)
        return max(x1 - x0 + 1, 0), max(y1 - y0 + 1, 0), max(z1 - z0 + 1, 0)

    def start(self, name, attributes):
        if name == "AppendedData":
            raise _Stop()
        if name == "VTKFile":
            self.compressor = attributes.get("compressor", "")
        elif "WholeExtent" in attributes:
            nx, ny, nz = self._extent(attributes["WholeExtent"])
            self.whole = nx * ny * nz
        elif name == "Piece" and "Source" in attributes:
            self.files.append(attributes["Source"])
        elif name == "Piece":
            self.piece_points = self.piece_cells = 0
            self.extent = None
            if "Extent" in attributes:
                self.extent = self._extent(attributes["Extent"])
                self.piece_points = self.extent[0] * self.extent[1] * self.extent[2]
                self.piece_cells = 1
                for n in self.extent:
                    self.piece_cells *= max(n - 1, 1)
            if "NumberOfPoints" in attributes:
                self.piece_points = _size(self.path, "NumberOfPoints", attributes["NumberOfPoints"])
            for key in ("NumberOfCells", "NumberOfVerts", "NumberOfLines", "NumberOfStrips", "NumberOfPolys"):
                if key in attributes:
                    self.piece_cells += _size(self.path, key, attributes[key])
            self.points.append(self.piece_points)
        elif name == "DataSet" and "file" in attributes:
            self.files.append(attributes["file"])
        elif name in ("DataArray", "PDataArray"):
            self._array(name, attributes)
        self.section.append(name)

    def end(self, name):
        if self.section and self.section[-1] == name:
            self.section.pop()

    def _tuples(self):
        """Tuples an array of the current section has, as far as the header says; None when it does not."""
        inside = self.section[-1] if self.section else ""
        if inside in ("PointData", "Points"):
            return self.piece_points
        if inside in ("CellData",):
            return self.piece_cells
        if inside in ("PPointData", "PPoints"):
            return self.whole
        if inside == "Coordinates" and self.extent is not None:
            return max(self.extent)
        return None

    def _array(self, element, attributes):
        name = attributes.get("Name", "") or "points"
        components = _size(self.path, "NumberOfComponents of '%s'" % name, attributes.get("NumberOfComponents", "1"))
        if "NumberOfTuples" in attributes:
            tuples = _size(self.path, "NumberOfTuples of '%s'" % name, attributes["NumberOfTuples"])
        else:
            tuples = self._tuples()
        if tuples is None:
            return  # connectivity and the like: the header does not say how long they are
        if element == "PDataArray":
            # A parallel file's values are in its pieces: only the memory bounds them here.
            self.arrays.append((name, tuples * components, 0))
            return
        size = XML_TYPE_SIZES.get(attributes.get("type", ""), 1)
        self.arrays.append((name, tuples * components, 1 if attributes.get("format", "") == "ascii" else size))
def _check_legacy(path):
    try:
        length = os.path.getsize(path)
        f = open(path, "rb")
    except OSError:
        return
    with f:
        _LegacyScan(path, f, length).run()


class _LegacyScan:
    """The keyword lines of a legacy .vtk file and the data each declares: binary data is skipped
    by its declared size, ASCII data value by value (which also finds a file cut short)."""

    def __init__(self, path, f, length):
        self.path = path
        self.f = f
        self.length = length
        self.tuples = 0
        self.total = 0
        self.binary = False
        self.pending = []  # ASCII words read past the end of the last data

    def line(self):
        if self.pending:
            words, self.pending = self.pending, []
            return " ".join(words)
        text = self.f.readline(1 << 16)
        return text.decode("latin-1").strip() if text else None

    def run(self):
        first = self.line()
        if first is None or not first.startswith("# vtk DataFile"):
            return  # VTK's reader says what it is
        self.line()  # the title
        self.binary = (self.line() or "").upper() == "BINARY"
        while True:
            text = self.line()
            if text is None:
                break
            words = text.split()
            if not words or not words[0][:1].isalpha():
                continue
            if not self.keyword(words[0].upper(), words[1:]):
                break
        check_memory(self.total * BYTES_PER_VALUE_IN_MEMORY,
                     "%s: the header declares %d values; they" % (self.path, self.total))

    def count(self, words, k):
        return _size(self.path, "size on a keyword line", words[k] if k < len(words) else "")

    def skip_lookup_table_line(self):
        """The "LOOKUP_TABLE name" line between a SCALARS line and its data."""
        if self.pending:
            return
        at = self.f.tell()
        text = self.f.readline(1 << 16)
        if not text.strip().upper().startswith(b"LOOKUP_TABLE"):
            self.f.seek(at)

    def data(self, values, type_name, what):
        """Passes over `values` values of `type_name`; False when they cannot be skipped (a binary
        type of unknown size), which ends the scan."""
        size = LEGACY_TYPE_SIZES.get(type_name.lower())
        left = self.length - self.f.tell()
        if values * ((size or 1) if self.binary else 1) > left:
            raise ImportError_("%s: %s declares %d values, more than the %d bytes left in the file hold "
                               "(cut short or a broken header)" % (self.path, what, values, left))
        self.total += values
        if self.binary:
            if size is None or type_name.lower() == "bit":
                return False
            self.f.seek(values * size, os.SEEK_CUR)
            return True
        seen = 0
        while seen < values:
            text = self.f.readline(1 << 16)
            if not text:
                raise ImportError_("%s: %s declares %d values but the file ends after %d (cut short)"
                                   % (self.path, what, values, seen))
            words = text.split()
            if words and words[0][:1].isalpha() and words[0].decode("latin-1").upper() in LEGACY_KEYWORDS:
                raise ImportError_("%s: %s declares %d values but holds %d (cut short or a broken header)"
                                   % (self.path, what, values, seen))
            seen += len(words)
        if seen > values:
            self.pending = [w.decode("latin-1") for w in words[len(words) - (seen - values):]]
        return True

    def keyword(self, key, words):
        if key == "POINTS":
            return self.data(3 * self.count(words, 0), words[1] if len(words) > 1 else "", "POINTS")
        if key in ("X_COORDINATES", "Y_COORDINATES", "Z_COORDINATES"):
            return self.data(self.count(words, 0), words[1] if len(words) > 1 else "", key)
        if key in ("POINT_DATA", "CELL_DATA"):
            self.tuples = self.count(words, 0)
            return True
        if key == "SCALARS":
            components = self.count(words, 2) if len(words) > 2 else 1
            self.skip_lookup_table_line()
            return self.data(self.tuples * components, words[1] if len(words) > 1 else "", "SCALARS " + words[0])
        if key in ("VECTORS", "NORMALS"):
            return self.data(3 * self.tuples, words[1] if len(words) > 1 else "", key + " " + words[0])
        if key in ("TENSORS", "TENSORS6"):
            return self.data((9 if key == "TENSORS" else 6) * self.tuples, words[1] if len(words) > 1 else "",
                             key + " " + words[0])
        if key == "TEXTURE_COORDINATES":
            return self.data(self.count(words, 1) * self.tuples, words[2] if len(words) > 2 else "", key)
        if key == "COLOR_SCALARS":
            return self.data(self.count(words, 1) * self.tuples, "unsigned_char", key)
        if key == "LOOKUP_TABLE" and len(words) > 1:
            return self.data(4 * self.count(words, 1), "float" if not self.binary else "unsigned_char", key)
        if key == "FIELD":
            for _ in range(self.count(words, 1)):
                text = self.line()
                while text is not None and not text:
                    text = self.line()
                parts = (text or "").split()
                if len(parts) < 4:
                    return False
                if not self.data(self.count(parts, 1) * self.count(parts, 2), parts[3], "the field array " + parts[0]):
                    return False
            return True
        if key in ("CELLS", "VERTICES", "LINES", "POLYGONS", "TRIANGLE_STRIPS"):
            # "CELLS n size" and size integers (or, since version 5, OFFSETS and CONNECTIVITY
            # sections with a type each): the size is checked, and a binary file is not followed
            # further (grids, which the importer reads, have no cells).
            return self.data(self.count(words, 1), "int", key) and self.binary is False
        if key == "CELL_TYPES":
            return self.data(self.count(words, 0), "int", key)
        return True
