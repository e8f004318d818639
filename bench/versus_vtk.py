#!/usr/bin/python3
"""The evenly spaced placement against VTK's vtkEvenlySpacedStreamlines2D on the same fields.

    /usr/bin/python3 bench/versus_vtk.py build/bench/streamlines_bench [--repeats N] [benchmark flags]

Runs the program's VersusVtk/* benchmarks (one placement of step 0 as a worker makes it, dtest =
5/6 dsep, 50 and 1000 steps each side of a seed), has it write the two fields (the doublegyre
stand-in, 200 x 100 vertices on 20 x 10, and the 256 x 256 field on 10 x 10), places lines on
them with VTK at the same spacings (Runge-Kutta 2, step 0.04 world units, SeparatingDistance
dsep and SeparatingDistanceRatio 5/6 in world units, start at the centre of the box, VTK's
other defaults), and prints for every spacing both times (VTK's: the best of --repeats runs of
Update), their ratio, and the number of lines and their mean length for both.

Where VTK's filter crashes (VTK 9.1 ends with SIGSEGV in AddToAllPoints at some spacings), the
table gives a lower bound of VTK's time instead: how long the placement ran before the crash
(from a line the child writes just before Update to the child's end, less the same interval of a
child that ends itself with SIGSEGV at that point), marked ">" with the ratio it implies.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk, vtk_to_numpy
from vtkmodules.vtkCommonDataModel import vtkImageData
from vtkmodules.vtkFiltersFlowPaths import vtkEvenlySpacedStreamlines2D

STEP = 0.04
RATIO = 5.0 / 6.0


def read_field(path):
    with open(path) as f:
        nx, ny = (int(v) for v in f.readline().split())
        values = np.loadtxt(f, dtype=np.float64).reshape(ny, nx, 4)
    xs, ys = values[0, :, 0], values[:, 0, 1]
    image = vtkImageData()
    image.SetDimensions(nx, ny, 1)
    image.SetOrigin(xs[0], ys[0], 0.0)
    image.SetSpacing((xs[-1] - xs[0]) / (nx - 1), (ys[-1] - ys[0]) / (ny - 1), 1.0)
    velocity = np.zeros((nx * ny, 3))
    velocity[:, 0] = values[:, :, 2].ravel()
    velocity[:, 1] = values[:, :, 3].ravel()
    array = numpy_to_vtk(velocity, deep=True)
    array.SetName("velocity")
    image.GetPointData().SetVectors(array)
    centre = (0.5 * (xs[0] + xs[-1]), 0.5 * (ys[0] + ys[-1]), 0.0)
    return image, centre


def place_with_vtk(image, centre, dsep, repeats):
    best = None
    for _ in range(repeats):
        f = vtkEvenlySpacedStreamlines2D()
        f.SetInputData(image)
        f.SetInputArrayToProcess(0, 0, 0, 0, "velocity")
        f.SetStartPosition(*centre)
        f.SetIntegratorTypeToRungeKutta2()
        f.SetIntegrationStepUnit(1)  # length unit: world units
        f.SetInitialIntegrationStep(STEP)
        f.SetSeparatingDistance(dsep)
        f.SetSeparatingDistanceRatio(RATIO)
        f.SetComputeVorticity(False)
        # The parent times a crash from this line on.
        print("start", flush=True)
        if os.environ.get("VERSUS_VTK_SELF_KILL"):
            os.kill(os.getpid(), signal.SIGSEGV)
        start = time.perf_counter()
        f.Update()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    out = f.GetOutput()
    points = vtk_to_numpy(out.GetPoints().GetData()) if out.GetNumberOfPoints() > 0 else np.zeros((0, 3))
    lines = out.GetLines()
    offsets = vtk_to_numpy(lines.GetOffsetsArray())
    ids = vtk_to_numpy(lines.GetConnectivityArray())
    length = 0.0
    for c in range(len(offsets) - 1):
        p = points[ids[offsets[c] : offsets[c + 1]], :2]
        length += float(np.sum(np.hypot(*np.diff(p, axis=0).T)))
    count = len(offsets) - 1
    return best, count, length / max(count, 1)


def place_in_child(path, dsep, repeats, self_kill=False):
    """place_with_vtk in a fresh interpreter: a second placement in one process crashes VTK 9.1.

    Returns (seconds, lines, mean length), or (None, seconds from the start line to the child's
    end, None) when the child did not finish."""
    env = dict(os.environ)
    if self_kill:
        env["VERSUS_VTK_SELF_KILL"] = "1"
    child = subprocess.Popen(
        [sys.executable, __file__, "--one", path, str(dsep), str(repeats)],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
        env=env,
    )
    started = None
    lines = []
    for line in child.stdout:
        if line.strip() == "start":
            started = time.perf_counter()
        else:
            lines.append(line)
    child.wait()
    ended = time.perf_counter()
    if child.returncode != 0:
        return None, (ended - started) if started is not None else None, None
    seconds, count, mean = lines[-1].split()
    return float(seconds), int(count), float(mean)


def crash_overhead(path):
    """The shortest interval from the start line to the end of a child that crashes right there."""
    return min(place_in_child(path, 1.0, 1, self_kill=True)[1] for _ in range(5))


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--one":
        image, centre = read_field(sys.argv[2])
        seconds, count, mean = place_with_vtk(image, centre, float(sys.argv[3]), 1)
        print(seconds, count, mean)
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench", help="path of streamlines_bench")
    parser.add_argument("--repeats", type=int, default=3, help="VTK runs per spacing (the best counts)")
    # Other arguments (--benchmark_min_time=...) go to the program.
    args, bench_flags = parser.parse_known_args()
    with tempfile.TemporaryDirectory() as fields:
        run = subprocess.run(
            [args.bench, "--write-fields", fields, "--benchmark_filter=VersusVtk/", "--benchmark_format=json"]
            + bench_flags,
            check=True,
            capture_output=True,
            text=True,
        )
        ours = {}
        results = json.loads(run.stdout)["benchmarks"]
        if not results:
            sys.exit("versus_vtk.py: the program ran no VersusVtk benchmark")
        for b in results:
            _, data, dsep, steps = b["name"].split("/")
            ours[(data, dsep, int(steps))] = b
        print("| field | dsep | lineSteps | ours ms | VTK ms | VTK / ours | lines ours | lines VTK | mean length ours "
              "| mean length VTK |")
        print("|---|---|---|---|---|---|---|---|---|---|", flush=True)
        vtk_runs = {}
        overheads = {}
        for (data, dsep, steps), b in ours.items():
            key = (data, dsep)
            path = f"{fields}/{data}.txt"
            if key not in vtk_runs:
                runs = [place_in_child(path, float(dsep), 1) for _ in range(args.repeats)]
                done = [r for r in runs if r[0] is not None]
                if done:
                    vtk_runs[key] = min(done)
                else:
                    if data not in overheads:
                        overheads[data] = crash_overhead(path)
                    # The placement ran at least this long before it crashed.
                    vtk_runs[key] = min(r[1] for r in runs) - overheads[data]
            ms = b["cpu_time"]  # the benchmarks report milliseconds
            if not isinstance(vtk_runs[key], tuple):
                bound = vtk_runs[key] * 1e3
                print(
                    f"| {data} | {dsep} | {steps} | {ms:.2f} | > {bound:.1f} (crashed) | > {bound / ms:.1f} | "
                    f"{int(b['lines'])} | | {b['mean_length']:.2f} | |",
                    flush=True,
                )
                continue
            seconds, count, mean = vtk_runs[key]
            print(
                f"| {data} | {dsep} | {steps} | {ms:.2f} | {seconds * 1e3:.1f} | {seconds * 1e3 / ms:.1f} | "
                f"{int(b['lines'])} | {count} | {b['mean_length']:.2f} | {mean:.2f} |",
                flush=True,
            )


if __name__ == "__main__":
    main()
