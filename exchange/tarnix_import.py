#!/usr/bin/python3
"""tarnix import SOURCE... --as NAME [options]: VTK or NetCDF flow data into dat/NAME/.

Python, because the formats' own readers live here: VTK's readers (python3-vtk9) and the NetCDF
library with CF masking and scaling (python3-netcdf4), with numpy for the reordering. The
program itself links neither; `tarnix import` starts this script with the arguments as given.
"""

import os
import signal
import sys


def _stopped_early(number, frame):
    # Until main() takes over, nothing has been written: the libraries are still loading.
    sys.stderr.write("tarnix import: stopped; dat/ is as it was\n")
    sys.stderr.flush()
    os._exit(128 + number)


# Loading numpy and the formats' libraries takes a while; a signal meanwhile ends the importer
# with its line, not with a traceback.
signal.signal(signal.SIGINT, _stopped_early)
signal.signal(signal.SIGTERM, _stopped_early)

# The importer runs from the source tree; it leaves no compiled files there.
sys.dont_write_bytecode = True

import argparse  # noqa: E402

import numpy as np  # noqa: E402

from array_choice import choose_scalar, choose_velocity  # noqa: E402
from native_dataset import (DatasetWriter, ImportError_, check_name, check_source_file,  # noqa: E402
                            orient, scale_vertices)

PROGRAM = "tarnix import"
VTK_EXTENSIONS = {".pvd", ".vts", ".vtr", ".vti", ".pvts", ".pvtr", ".pvti", ".vtk", ".vtu", ".pvtu", ".vtp",
                  ".pvtp", ".vtm", ".series"}
NETCDF_EXTENSIONS = {".nc", ".nc4", ".cdf", ".netcdf", ".nc3"}

USAGE = """%(prog)s SOURCE... --as NAME [options]

Writes dat/NAME/ below the working directory in the dataset format the panel loads.
SOURCE is one of
  a .pvd collection of structured VTK files (.vts, .vtr, .vti),
  numbered .vts / .vtr / .vti files or legacy .vtk structured files (time order from the numbers),
  unstructured results: a .vtm.series (foamToVTK) or .vtu.series, a .pvd of .vtu / .vtm files, or
  numbered .vtu / .vtm files, resampled on a regular grid (see --resolution),
  one or more NetCDF files with a time dimension and two spatial dimensions (concatenated along
  time, in the order of their time values)."""


class Parser(argparse.ArgumentParser):
    def error(self, message):
        fail("%s (see %s --help)" % (message, PROGRAM), status=2)


def fail(message, status=1):
    sys.stderr.write("%s: %s\n" % (PROGRAM, message))
    sys.exit(status)


def resolution_option(text):
    try:
        ni, nj = (int(n) for n in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError("takes NIxNJ, for example 200x100, not '%s'" % text)
    if not (2 <= ni <= 20000 and 2 <= nj <= 20000):
        raise argparse.ArgumentTypeError("takes 2 to 20000 points a side, not '%s'" % text)
    return ni, nj


def parse(argv):
    parser = Parser(prog=PROGRAM, usage=USAGE, add_help=True)
    parser.add_argument("--program", help=argparse.SUPPRESS)
    parser.add_argument("sources", nargs="+", metavar="SOURCE")
    parser.add_argument("--as", dest="name", metavar="NAME", help="the dataset's name below dat/")
    parser.add_argument("--velocity", metavar="ARRAY|U,V[,W]",
                        help="a vector array, or two or three scalar arrays (default: guessed from velocity, U, "
                             "u/v, CF standard names)")
    parser.add_argument("--pressure", metavar="ARRAY|none",
                        help="the scalar shown as Pressure (default: p, pressure, ...; none: zeros)")
    parser.add_argument("--temperature", metavar="ARRAY|none",
                        help="the scalar shown as Temperature (default: T, temperature, ...; none: zeros)")
    parser.add_argument("--resolution", metavar="NIxNJ", type=resolution_option,
                        help="unstructured meshes: the regular grid they are resampled on (default: about as many "
                             "points as the mesh has in its plane)")
    parser.add_argument("--scale", metavar="FACTOR", type=float, default=1.0,
                        help="multiply the coordinates by FACTOR (the display and the streamline settings suit "
                             "domains some 10 units across; a 0.1 m cavity wants --scale 100)")
    parser.add_argument("--list", action="store_true", help="list the arrays and time steps of SOURCE and stop")
    parser.add_argument("--replace", action="store_true", help="replace dat/NAME if it exists")
    parser.add_argument("--dat", default="dat", help=argparse.SUPPRESS)
    return parser.parse_args(argv)


def open_source(paths, resolution=None):
    # Each format's library is loaded only when it is needed: both take a while to start.
    extensions = {os.path.splitext(p)[1].lower() for p in paths}
    if extensions <= VTK_EXTENSIONS:
        import import_unstructured
        import import_vtk
        if len(paths) == 1 and extensions == {".pvd"}:
            parts = import_vtk.collection_extensions(paths[0])
            structured_parts = parts & set(import_vtk.READERS)
            unstructured_parts = parts & set(import_unstructured.READERS)
            if structured_parts and unstructured_parts:
                raise ImportError_("%s: the collection mixes structured (%s) and unstructured (%s) files; import one "
                                   "kind at a time" % (paths[0], ", ".join(sorted(structured_parts)),
                                                       ", ".join(sorted(unstructured_parts))))
            unstructured = not structured_parts and unstructured_parts
        else:
            unstructured = import_unstructured.is_unstructured(paths)
        if unstructured:
            return import_unstructured.UnstructuredSource(paths, resolution)
        return import_vtk.VtkSource(paths)
    for p in paths:
        check_source_file(p)
    if extensions <= NETCDF_EXTENSIONS or all(is_netcdf(p) for p in paths):
        import import_netcdf
        return import_netcdf.NetcdfSource(paths)
    raise ImportError_("cannot tell the format of %s: VTK (.pvd, .vts, .vtr, .vti, .vtk) and NetCDF (.nc) are "
                       "read, one format at a time" % ", ".join(paths))


def is_netcdf(path):
    """The classic (CDF) and the HDF5-based NetCDF formats, by their first bytes."""
    with open(path, "rb") as f:
        magic = f.read(4)
    return magic[:3] == b"CDF" or magic == b"\x89HDF"


def velocity_columns(source, k, velocity, shape):
    """The three velocity components of step k in the dataset's x, y, z."""
    if velocity.vector:
        vector = source.read(k, velocity.vector)
        parts = [vector[..., c] for c in range(vector.shape[-1])]
    else:
        parts = [source.read(k, name) if name else None for name in velocity.scalars]
    while len(parts) < 3:
        parts.append(None)
    parts = [p if p is not None else np.zeros(shape, np.float32) for p in parts]
    order = source.components_order()
    return [parts[order[0]], parts[order[1]], parts[order[2]]]


def scalar_column(source, k, name, shape):
    return source.read(k, name) if name else np.zeros(shape, np.float32)


def check_shape(source, k, name, values, shape):
    if values.shape[:2] != shape:
        raise ImportError_("%s: '%s' has %d x %d values but the grid has %d x %d vertices"
                           % (source.step_label(k), name, values.shape[1], values.shape[0], shape[1], shape[0]))


def run(args):
    if args.list:
        source = open_source(args.sources, args.resolution)
        steps = getattr(source, "step_count", None)
        print("- %s source%s; arrays: %s" % (source.kind, ", %d time steps" % steps if steps else "",
                                            source.catalogue.listing()))
        return
    if args.name is None:
        raise ImportError_("--as NAME is needed: the name of the dataset below dat/")
    check_name(args.name)
    if not (np.isfinite(args.scale) and args.scale > 0):
        raise ImportError_("--scale takes a positive number, not %g" % args.scale)
    writer = DatasetWriter(args.dat, args.name, args.replace)
    try:
        write_dataset(args, writer)
    finally:
        writer.abandon()
    print("- Imported into %s" % writer.target)


def write_dataset(args, writer):
    source = open_source(args.sources, args.resolution)
    velocity = choose_velocity(source.catalogue, args.velocity)
    pressure = choose_scalar(source.catalogue, "pressure", args.pressure, set())
    try:
        temperature = choose_scalar(source.catalogue, "temperature", args.temperature, {pressure})
    except ImportError_:
        # Solver results rarely carry a temperature; the display needs a second scalar all the same.
        if args.temperature is not None or not getattr(source, "temperature_fallback", False):
            raise
        temperature = None
        print("- No temperature among %s: Temperature is zero (name one with --temperature)"
              % source.catalogue.listing())
    if hasattr(source, "use"):
        source.use((velocity.scalars or [velocity.vector]) + [pressure, temperature])
    steps = source.step_count
    points = source.grid(0)
    orientation = orient(points)
    vertices = orientation.apply(points)
    if args.scale != 1.0:
        # The checks of the grid hold for the coordinates as they are written.
        vertices = scale_vertices(vertices, args.scale)
    size_j, size_i = vertices.shape[:2]
    sampling = " (%s)" % source.describe_sampling() if hasattr(source, "describe_sampling") else ""
    print("- %s: %d time steps on %d x %d vertices%s; velocity %s, pressure %s, temperature %s%s"
          % (source.kind, steps, size_i, size_j, sampling, velocity.describe(), pressure or "zeros", temperature or "zeros",
             "; grid turned: " + orientation.describe() if orientation.describe() else ""))
    sys.stdout.flush()

    writer.open(size_i, size_j, vertices.reshape(-1, 3), steps)
    for k in range(steps):
        here = source.grid(k)
        if here.shape != points.shape or not np.array_equal(here, points, equal_nan=True):
            raise ImportError_("%s: the grid differs from the first time step's (%d x %d vertices); one grid "
                               "for all steps is supported" % (source.step_label(k), here.shape[1],
                                                               here.shape[0]))
        shape = points.shape[:2]
        columns = velocity_columns(source, k, velocity, shape)
        columns.append(scalar_column(source, k, pressure, shape))
        columns.append(scalar_column(source, k, temperature, shape))
        for name, column in zip(["velocity"] * 3 + [pressure, temperature], columns):
            check_shape(source, k, name, column, shape)
        writer.write_step(k, [orientation.apply(c) for c in columns])
        print("- Step %d of %d: %s" % (k + 1, steps, source.step_label(k)))
        sys.stdout.flush()
    times = source.times if source.times is not None else list(range(steps))
    writer.write_note("import.txt", "".join([
        "sources: %s\n" % " ".join(os.path.abspath(s) for s in args.sources),
        "velocity: %s\npressure: %s\ntemperature: %s\n" % (velocity.describe(), pressure or "zeros",
                                                          temperature or "zeros"),
        "times: %s\n" % " ".join("%.9g" % t for t in times)]))
    # The loader takes each step's time from times.txt; without it the steps are stepTime apart.
    if source.times is not None:
        if all(np.isfinite(source.times)) and all(b > a for a, b in zip(source.times, source.times[1:])):
            writer.write_note("times.txt", "".join(repr(float(t)) + "\n" for t in source.times))
        else:
            print("- The source's times do not increase strictly: no times.txt (the steps are stepTime apart)")
    writer.commit()


_signalled = []  # the signal that stopped the import, if one did


def _stop(number, frame):
    _signalled.append(number)
    raise KeyboardInterrupt


def main(argv):
    args = parse(argv)
    global PROGRAM
    PROGRAM = args.program or PROGRAM
    # From here an interrupted or terminated import cleans up before it ends.
    signal.signal(signal.SIGINT, _stop)
    signal.signal(signal.SIGTERM, _stop)
    try:
        run(args)
    except ImportError_ as e:
        fail(str(e))
    except MemoryError:
        fail("not enough memory for the import")
    except OSError as e:
        fail("%s%s" % (e.strerror or e, ": " + e.filename if getattr(e, "filename", None) else ""))
    except (KeyboardInterrupt, Exception) as e:
        # A signal may arrive inside a library, which reports it as its own failure.
        if _signalled or isinstance(e, KeyboardInterrupt):
            fail("stopped; dat/ is as it was", status=128 + (_signalled[0] if _signalled else signal.SIGINT))
        fail("unexpected failure: %s: %s" % (type(e).__name__, (str(e).splitlines() or [""])[0]))


if __name__ == "__main__":
    main(sys.argv[1:])
