"""The importer's reading of VTK headers (exchange/header_sizes.py) on files broken at random:
whatever the bytes, it accepts the file or refuses it with its one-line reason, and never fails
in any other way. Seeded, so every run tries the same inputs; valid files are always accepted."""

import os
import random
import shutil
import sys
import tempfile
import unittest

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonCore import vtkPoints
from vtkmodules.vtkCommonDataModel import VTK_QUAD, vtkImageData, vtkUnstructuredGrid
from vtkmodules.vtkIOLegacy import vtkDataSetWriter
from vtkmodules.vtkIOXML import vtkXMLImageDataWriter, vtkXMLUnstructuredGridWriter

from import_support import SOURCE_DIR, main

sys.path.insert(0, os.path.join(SOURCE_DIR, "exchange"))
import header_sizes  # noqa: E402
from native_dataset import ImportError_  # noqa: E402

MUTATIONS_PER_FILE = 400


def with_arrays(data, count):
    for name, components in (("velocity", 3), ("p", 1)):
        array = numpy_to_vtk(np.arange(count * components, dtype=np.float32).reshape(count, components), deep=1)
        array.SetName(name)
        data.GetPointData().AddArray(array)
    return data


def image():
    data = vtkImageData()
    data.SetDimensions(6, 4, 1)
    return with_arrays(data, 24)


def quads():
    mesh = vtkUnstructuredGrid()
    points = vtkPoints()
    for j in range(3):
        for i in range(3):
            points.InsertNextPoint(i, j, 0)
    mesh.SetPoints(points)
    for j in range(2):
        for i in range(2):
            mesh.InsertNextCell(VTK_QUAD, 4, [3 * j + i, 3 * j + i + 1, 3 * j + i + 4, 3 * j + i + 3])
    return with_arrays(mesh, 9)


def write(writer_class, data, path, setup):
    writer = writer_class()
    writer.SetFileName(path)
    writer.SetInputData(data)
    setup(writer)
    assert writer.Write() == 1


def mutate(whole, rng):
    """One of: a byte changed, a number of the header made huge or negative, a cut."""
    kind = rng.randrange(3)
    data = bytearray(whole)
    if kind == 0:
        at = rng.randrange(min(len(data), 1024))
        data[at] = rng.randrange(256)
        return bytes(data)
    if kind == 1:
        head = data[:2048]
        digits = [k for k in range(len(head)) if chr(head[k]).isdigit()]
        if digits:
            at = rng.choice(digits)
            end = at
            while end < len(head) and chr(head[end]).isdigit():
                end += 1
            replacement = rng.choice([b"2000000000", b"99999999999999999999", b"-7", b"0", b"4294967296"])
            return bytes(data[:at] + replacement + data[end:])
    return bytes(data[:rng.randrange(len(data))])


class HeaderSizes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarnix-header-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_any_file_is_accepted_or_refused_with_its_reason(self):
        files = {
            "ascii.vtk": (vtkDataSetWriter, image(), lambda w: w.SetFileTypeToASCII()),
            "binary.vtk": (vtkDataSetWriter, image(), lambda w: w.SetFileTypeToBinary()),
            "raw.vti": (vtkXMLImageDataWriter, image(), lambda w: (w.SetCompressorTypeToNone(),
                                                                   w.SetDataModeToAppended(),
                                                                   w.EncodeAppendedDataOff())),
            "inline.vti": (vtkXMLImageDataWriter, image(), lambda w: (w.SetCompressorTypeToNone(),
                                                                      w.SetDataModeToBinary())),
            "zlib.vtu": (vtkXMLUnstructuredGridWriter, quads(), lambda w: None),
            "cells.vtk": (vtkDataSetWriter, quads(), lambda w: w.SetFileTypeToBinary()),
        }
        rng = random.Random(20240611)
        refused = 0
        for name, (writer, data, setup) in files.items():
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                write(writer, data, path, setup)
                header_sizes.check_file(path)  # a valid file passes
                with open(path, "rb") as f:
                    whole = f.read()
                broken = os.path.join(self.dir, "broken" + os.path.splitext(name)[1])
                for k in range(MUTATIONS_PER_FILE):
                    with open(broken, "wb") as f:
                        f.write(mutate(whole, rng))
                    try:
                        header_sizes.check_file(broken)
                    except ImportError_ as e:
                        refused += 1
                        self.assertEqual(len(str(e).splitlines()), 1, str(e))
                        self.assertTrue(str(e).startswith(broken + ": "), str(e))
        # The mutations reach the checks: a good share of them is refused.
        self.assertGreater(refused, MUTATIONS_PER_FILE // 2)


if __name__ == "__main__":
    main()
