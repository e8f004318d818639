#!/usr/bin/env python3
"""A dataset larger than its memory budget, run whole in batch mode.

dat/large300 (1000 x 1000 vertices, 300 time steps, 6 GB; written with
`make_demo_data --large dat 300` when missing) is recorded as a 300-frame movie twice: with every
step in memory (the default budget, half of the physical memory) and under memoryBudget=1024,
where the steps stream from disk. Every frame of the two movies must be the same (GIF, whose
encoder gives the same file for the same frames), and so must the last frame as a screenshot.
For each run it prints the wall time, the steps shown per second and the peak memory
(/usr/bin/time), and for the streamed run how far its peak lies above the budget.

    scripts/with_display bench/stream_bench.py [--build build] [--work DIR] [--budget 1024]

The run with every step in memory needs about 8 GB of memory; the dataset 6 GB of disk. The
jump and the playing in the panel's display are measured by build/bench/stream_glbench.
Exit status 0 when the pictures are the same, 1 when not.
"""

import argparse
import os
import shutil
import subprocess
import sys

STEPS = 300


def run_batch(binary, work, movie, screenshot, extra):
    """Runs one batch recording in `work`; returns (seconds, peak MB, standard error)."""
    timing = os.path.join(work, movie + ".time")
    command = [
        "/usr/bin/time", "-f", "%e %M", "-o", timing, binary, "--batch", "--load", "large300",
        "--frames", str(STEPS), "--size", "320x240", "--movie", movie, "--screenshot", screenshot,
        "--set", "showBackground=1", "--set", "showStreamlines=1", "--set", "rangeMode=1",
        "--set", "showFps=0", "--set", "textureWidth=250", "--set", "textureHeight=250",
    ] + extra
    result = subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit("the run failed: " + " ".join(command) + "\n" + result.stderr[-2000:])
    with open(timing) as f:
        seconds, kilobytes = f.read().split()[-2:]
    return float(seconds), int(kilobytes) / 1024.0, result.stderr


def frame_hashes(path):
    """The MD5 of every decoded frame of a movie."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "framemd5", "-"], check=True,
                         capture_output=True, text=True).stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build directory (tarnix, tools/make_demo_data)")
    parser.add_argument("--work", default="stream-bench", help="where dat/large300 and the movies go")
    parser.add_argument("--budget", type=int, default=1024, help="memoryBudget of the streamed run, MB")
    args = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(args.build)
    binary = os.path.join(build, "tarnix")
    work = os.path.abspath(args.work)
    os.makedirs(os.path.join(work, "dat"), exist_ok=True)
    if not os.path.isdir(os.path.join(work, "shaders")):
        shutil.copytree(os.path.join(source, "shaders"), os.path.join(work, "shaders"))
    shutil.copyfile(os.path.join(source, "arrow.bmp"), os.path.join(work, "arrow.bmp"))
    subprocess.run([os.path.join(build, "tools", "make_demo_data"), "--large", "dat", str(STEPS)], cwd=work,
                   check=True)

    # The streamed run first, so that its files come from the page cache as in the whole run.
    subprocess.run(["cat"] + [os.path.join(work, "dat", "large300", f) for f in
                              sorted(os.listdir(os.path.join(work, "dat", "large300")))],
                   stdout=subprocess.DEVNULL, check=True)
    budget = ["--set", "memoryBudget=%d" % args.budget]
    streamed = run_batch(binary, work, "streamed.gif", "streamed.png", budget)
    whole = run_batch(binary, work, "whole.gif", "whole.png", [])
    if "read from disk" not in streamed[2]:
        sys.exit("the run under memoryBudget=%d did not stream its steps:\n%s" % (args.budget, streamed[2][-2000:]))
    if "read from disk" in whole[2]:
        sys.exit("the run with the default budget streamed too: it needs more memory than this machine has")

    for name, (seconds, peak, _) in (("every step in memory", whole), ("memoryBudget=%d" % args.budget, streamed)):
        print("%-24s %6.1f s  %5.1f steps/s  peak %6.0f MB" % (name, seconds, STEPS / seconds, peak))
    print("streamed peak above the budget: %.0f MB" % (streamed[1] - args.budget))

    a = frame_hashes(os.path.join(work, "whole.gif"))
    b = frame_hashes(os.path.join(work, "streamed.gif"))
    different = [k for k in range(min(len(a), len(b))) if a[k] != b[k]]
    with open(os.path.join(work, "whole.png"), "rb") as f1, open(os.path.join(work, "streamed.png"), "rb") as f2:
        same_last = f1.read() == f2.read()
    print("frames: %d and %d, %d different, %d distinct pictures; last frame %s" %
          (len(a), len(b), len(different), len(set(a)), "the same" if same_last else "DIFFERENT"))
    return 0 if len(a) == STEPS and a == b and same_last else 1


if __name__ == "__main__":
    sys.exit(main())
