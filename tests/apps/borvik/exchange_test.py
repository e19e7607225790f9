"""The pipe of borvik on blocks that may not tile the domain: the exchange that moves only what the
neighbour reads against the build that moves whole nodes.

usage: exchange_test.py <blocknx>_<dx>_<processes> <borvik> <borvik with whole nodes> <mpiexec> [flags...]

On the given number of processes (and with 2 processes on one as well) both programs must end
with status 0 and write the same files (density and velocity, boundary conditions, blocks,
checkpoints) byte for byte; the field equals the one of 1 process to round-off.
"""
import filecmp
import os
import shutil
import subprocess
import sys

import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

RUN_TIMEOUT = 300
# the flow from the inflow reaches the outflow (about 0.6 nodes a step) shortly before the last step
STEPS = 100

failed = []


def check(condition, text):
    if not condition:
        failed.append(text)
        print("FAILED: " + text)


def config(blocknx, dx):
    return {
        "pathname": "output/pipe", "numOfThreads": "1", "blocknx": "%d %d %d" % (blocknx, blocknx, blocknx),
        "uLB": "0.01", "endTime": str(STEPS), "outTime": str(STEPS // 2), "availMem": "2e9", "refineLevel": "0",
        "Re": "10", "dx": dx, "length": "2 1 1", "logToFile": "false", "restartStep": str(STEPS // 2),
        "cpStart": str(STEPS // 2), "cpStep": str(STEPS // 2), "newStart": "true",
    }


def run(program, processes, cwd, values):
    if os.path.exists(cwd):
        shutil.rmtree(cwd)
    os.makedirs(cwd)
    with open(os.path.join(cwd, "pipe.cfg"), "w") as f:
        for key, value in values.items():
            f.write("%s = %s\n" % (key, value))
    cmd = [MPIEXEC, "-n", str(processes)] + MPIFLAGS + [program, "pipe.cfg"]
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        check(False, "%s: hangs" % cwd)
        return False
    check(p.returncode == 0, "%s: status %s\n%s" % (cwd, p.returncode, p.stderr[-3000:]))
    return p.returncode == 0


def files_below(root):
    found = []
    for directory, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found)


def read_field(pvtu):
    reader = vtk.vtkXMLPUnstructuredGridReader()
    reader.SetFileName(pvtu)
    reader.Update()
    grid = reader.GetOutput()
    points = vtk_to_numpy(grid.GetPoints().GetData()).astype(np.float64)
    data = grid.GetPointData()
    values = np.stack([vtk_to_numpy(data.GetArray(n)) for n in ("Rho", "Vx", "Vy", "Vz")], axis=1)
    return {tuple(int(round(c * 1e5)) for c in p): v for p, v in zip(points, values)}


def compare_files(processes, dirs):
    roots = [os.path.join(dirs[n], "output/pipe") for n in ("crossing", "whole")]
    listed = [files_below(r) for r in roots]
    check(listed[0] == listed[1], "np %d: other files: %s" % (processes, set(listed[0]) ^ set(listed[1])))
    compared = [f for f in listed[0] if f in listed[1]]
    differ = [f for f in compared if not filecmp.cmp(os.path.join(roots[0], f), os.path.join(roots[1], f), False)]
    check(not differ, "np %d: files differ from the whole-node exchange: %s" % (processes, differ[:8]))
    check(any(f.startswith("mig/") for f in compared) and any(f.startswith("mq/") for f in compared),
          "np %d: no checkpoints or fields in %s" % (processes, compared[:8]))
    print("np %d: %d files equal byte for byte" % (processes, len(compared) - len(differ)))


def main():
    blocknx, dx, processes = CASE.split("_")
    processes = int(processes)
    values = config(int(blocknx), dx)
    work = os.path.abspath(CASE)
    # one process: direct copies only; with 2 processes its exchange is checked too
    counts = (1, processes) if processes == 2 else (processes,)
    for count in counts:
        dirs = {}
        for name, program in (("crossing", BORVIK), ("whole", BORVIK_WHOLE)):
            dirs[name] = os.path.join(work, "%s_np%d" % (name, count))
            if not run(program, count, dirs[name], values):
                return
        compare_files(count, dirs)
    one = os.path.join(work, "whole_np1")
    if processes != 2 and not run(BORVIK_WHOLE, 1, one, values):
        return
    reference = read_field(os.path.join(one, "output/pipe/mq/mq%d.pvtu" % STEPS))
    field = read_field(os.path.join(work, "crossing_np%d" % processes, "output/pipe/mq/mq%d.pvtu" % STEPS))
    check(len(reference) > 0, "np 1: empty field")
    check(field.keys() == reference.keys(), "np %d: other nodes" % processes)
    keys = [k for k in reference if k in field]
    diff = max(float(np.max(np.abs(field[k] - reference[k]))) for k in keys)
    print("np %d: largest difference from np 1: %g" % (processes, diff))
    # every block of the pipe took part: the density at the outflow has moved off the start
    outflow = max(k[0] for k in reference)
    moved = max(abs(float(v[0])) for k, v in reference.items() if k[0] == outflow)
    check(moved > 1e-5, "np 1: the flow does not reach the outflow (density %g)" % moved)
    check(diff <= 1e-12, "np %d: field differs from np 1 by %g" % (processes, diff))


if __name__ == "__main__":
    CASE, BORVIK, BORVIK_WHOLE, MPIEXEC = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    MPIFLAGS = sys.argv[5:]
    main()
    if failed:
        print("%d check(s) failed" % len(failed))
        sys.exit(1)
    print("all checks passed")
