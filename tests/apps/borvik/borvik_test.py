"""Runs the program borvik under mpiexec and checks what it writes.

usage: borvik_test.py <failures|pipe|parallel> <borvik> <mpiexec> [mpiexec flags...]

Every case works in its own directory below the current one. Fields are read
from the program's own VTK output.
"""
import math
import os
import shutil
import subprocess
import sys
import time

import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

RUN_TIMEOUT = 400

BASE = {
    "pathname": "output/pipe",
    "numOfThreads": "1",
    "blocknx": "10 10 10",
    "uLB": "0.01",
    "endTime": "300",
    "outTime": "150",
    "availMem": "2e9",
    "refineLevel": "0",
    "Re": "10",
    "dx": "0.05",
    "length": "4 1 1",
    "logToFile": "true",
    "restartStep": "150",
    "cpStart": "150",
    "cpStep": "150",
    "newStart": "true",
}

failed = []


def check(condition, text):
    if not condition:
        failed.append(text)
        print("FAILED: " + text)


def write_config(path, changes=None, drop=()):
    values = dict(BASE)
    values.update(changes or {})
    with open(path, "w") as f:
        for key, value in values.items():
            if key not in drop:
                f.write("%s = %s\n" % (key, value))


def run(args, cwd, np_=None):
    cmd = list(args) if np_ is None else [MPIEXEC, "-n", str(np_)] + MPIFLAGS + list(args)
    start = time.time()
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=RUN_TIMEOUT)
        return p.returncode, p.stdout, p.stderr, time.time() - start
    except subprocess.TimeoutExpired as e:
        return None, e.stdout or "", e.stderr or "", time.time() - start


def fresh_dir(name):
    if os.path.exists(name):
        shutil.rmtree(name)
    os.makedirs(name)
    return os.path.abspath(name)


def read_field(pvtu):
    """Rho and Vx..Vz of every node, keyed by the node's position in units of dx/1000."""
    reader = vtk.vtkXMLPUnstructuredGridReader()
    reader.SetFileName(pvtu)
    reader.Update()
    grid = reader.GetOutput()
    if grid.GetNumberOfPoints() == 0:
        return {}
    points = vtk_to_numpy(grid.GetPoints().GetData()).astype(np.float64)
    data = grid.GetPointData()
    values = np.stack([vtk_to_numpy(data.GetArray(n)) for n in ("Rho", "Vx", "Vy", "Vz")], axis=1)
    field = {}
    for p, v in zip(points, values):
        # blocks overlap by their ghost layers: a node written twice must carry the same values
        key = tuple(int(round(c * 1000.0)) for c in p)
        if key in field:
            check(np.array_equal(field[key], v), "node %s written with different values" % (key,))
        field[key] = v
    return field


def read_surface_bounds(vtu):
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(vtu)
    reader.Update()
    out = reader.GetOutput()
    return out.GetNumberOfCells(), out.GetBounds()


# ---------------------------------------------------------------------------------------------
def case_failures():
    """Every failure prints its message and ends with a non-zero status; nothing hangs."""
    work = fresh_dir("failures")

    rc, out, err, _ = run([BORVIK], work)
    check(rc not in (0, None), "no argument: status %s" % rc)
    check(out == "Configuration file is missing!\n", "no argument: stdout %r" % out)

    # name, changes, dropped keys, processes, expected text on stderr, nothing on disk
    table = [
        ("unreadable file", None, (), 2, "Cannot read configuration file missing.cfg!", True),
        ("missing key", {}, ("newStart",), 2, 'The parameter "newStart" is missing!', True),
        ("no number", {"dx": "abc"}, (), 2, ' cannot convert "abc" to type <double>', True),
        ("short blocknx", {"blocknx": "10 10"}, (), 2, 'The parameter "blocknx" needs three values', True),
        ("short length", {"length": "4;1"}, (), 2, 'The parameter "length" needs three values', True),
        ("zero dx", {"dx": "0"}, (), 2, 'The parameter "dx" must be positive', True),
        ("negative Re", {"Re": "-10"}, (), 2, 'The parameter "Re" must be positive', True),
        ("zero uLB", {"uLB": "0"}, (), 2, 'The parameter "uLB" must be positive', True),
        ("zero block size", {"blocknx": "10 0 10"}, (), 2, 'The parameter "blocknx" must be positive', True),
        ("memory", {"availMem": "1e5"}, (), 2, "exceeds availMem", True),
        ("no checkpoint", {"newStart": "false", "restartStep": "777", "endTime": "1000"}, (), 2,
         "couldn't open file output/pipe/mig/mpi_io_cp/mpi_io_cp_777/cpBlocks.bin", False),
        # only the root writes the geometry: the others wait for it in a collective
        ("root alone fails", {}, (), 3, "couldn't open file output/pipe/geo/cylinder.bin.vtu", False),
    ]
    for name, changes, drop, np_, message, nothing_on_disk in table:
        cwd = fresh_dir(os.path.join(work, name.replace(" ", "_")))
        config = "missing.cfg"
        if changes is not None:
            config = "case.cfg"
            write_config(os.path.join(cwd, config), changes, drop)
        if name == "root alone fails":
            os.makedirs(os.path.join(cwd, "output/pipe"))
            open(os.path.join(cwd, "output/pipe/geo"), "w").close()
        rc, out, err, seconds = run([BORVIK, config], cwd, np_)
        check(rc is not None, "%s: hangs" % name)
        check(rc not in (0, None), "%s: status %s" % (name, rc))
        check(message in err, "%s: message %r missing in:\n%s" % (name, message, err))
        check(err.count(message) == 1 and "caller[" not in err, "%s: printed %d times or with its source:\n%s"
              % (name, err.count(message), err))
        if nothing_on_disk:
            check(not os.path.exists(os.path.join(cwd, "output")), "%s: output written" % name)
        print("%-18s status %s after %.1f s" % (name, rc, seconds))

    # the estimate counts the blocks that are built: a length of 4.03 ends within one spacing of
    # the eighth block, so 8 x 2 x 2 blocks of 13^3 nodes with ghosts, 8295872 bytes per process
    for avail, fits in (("8.3e6", True), ("8.29e6", False)):
        name = "memory %s" % avail
        cwd = fresh_dir(os.path.join(work, name.replace(" ", "_")))
        write_config(os.path.join(cwd, "case.cfg"), {"length": "4.03 1 1", "availMem": avail, "endTime": "2",
                                                          "outTime": "2", "cpStart": "2"})
        rc, out, err, seconds = run([BORVIK, "case.cfg"], cwd, 2)
        if fits:
            check(rc == 0 and "exceeds availMem" not in err, "%s: refused, status %s\n%s" % (name, rc, err))
        else:
            check(rc not in (0, None) and "exceeds availMem" in err, "%s: status %s\n%s" % (name, rc, err))
        print("%-18s status %s after %.1f s" % (name, rc, seconds))


# ---------------------------------------------------------------------------------------------
def planes(field, dx):
    """Per x1 plane: (x1, node positions in x2/x3, Rho, Vx)."""
    by_x = {}
    for key, v in field.items():
        by_x.setdefault(key[0], []).append((key[1] / 1000.0, key[2] / 1000.0, v[0], v[1]))
    result = []
    for kx in sorted(by_x):
        a = np.array(by_x[kx])
        result.append((kx / 1000.0, a[:, 0], a[:, 1], a[:, 2], a[:, 3]))
    return result


def read_config(path):
    values = {}
    for line in open(path):
        line = line.split("#")[0]
        if "=" in line:
            key, value = line.split("=", 1)
            values[key.strip()] = value.strip()
    return values


def case_pipe():
    """The example configuration on 2 processes: the output tree and the steady Poiseuille flow."""
    work = fresh_dir("pipe")
    example = read_config(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../apps/borvik/pipe.cfg"))
    check(example.get("endTime") == "4000" and example.get("cpStep") == "2000" and example.get("dx") == "0.05"
          and example.get("length") == "4 1 1", "pipe: example configuration changed: %s" % example)
    # a path with an inner blank is kept whole
    path = "output/pipe flow"
    steps, dx, length, radius = 4000, 0.05, 4.0, 0.5
    example["pathname"] = path
    write_config(os.path.join(work, "pipe.cfg"), example)
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], work, 2)
    check(rc == 0, "pipe: status %s\n%s" % (rc, err))
    print("pipe run: %.1f s" % seconds)
    root = os.path.join(work, path)

    expected = [
        "geo/cylinder.bin.vtu", "geo/gridCube.bin.vtu", "geo/geoInflow.ascii.vtu", "geo/geoOutflow.ascii.vtu",
        "mig/mpi_io_cp/cp.txt", "mig/mpi_io_cp/mpi_io_cp_2000/cpBlocks.bin",
        "mig/mpi_io_cp/mpi_io_cp_4000/cpDataSet.bin", "mig/mpi_io_cp/mpi_io_cp_4000/cpBC.bin",
        "mq/mq_collection.pvd", "mq/mq2000.pvtu", "mq/mq4000.pvtu", "mq/mq4000/mq0_4000.ascii.vtu",
        "mq/mq4000/mq1_4000.ascii.vtu", "bc/bc_collection.pvd", "bc/bc0.pvtu", "bc/bc0/bc0_0.bin.vtu",
        "bc/bc0/bc1_0.bin.vtu", "blocks/blocks_collection.pvd", "blocks/blocks_0_0.bin.vtu",
    ]
    for f in expected:
        check(os.path.isfile(os.path.join(root, f)), "pipe: %s missing" % f)
    logs = [f for f in os.listdir(root) if f.startswith("logfile") and f.endswith(".txt")] if os.path.isdir(root) else []
    check(len(logs) == 1, "pipe: log file missing: %s" % logs)
    if logs:
        log = open(os.path.join(root, logs[0])).read()
        for text in ("Preprocess - end", "Number of blocks = 32", "Simulation-end"):
            check(text in log, "pipe: %r not in the log" % text)
    if failed:
        return

    # geometry in world units: the pipe's radius is half the domain height
    cells, b = read_surface_bounds(os.path.join(root, "geo/cylinder.bin.vtu"))
    check(cells > 0, "pipe: empty cylinder")
    check(abs(b[3] - radius) < 1e-5 and abs(b[2] + radius) < 1e-5 and abs(b[5] - radius) < 1e-5,
          "pipe: cylinder bounds %s" % (b,))
    check(abs(b[0] + 2 * dx) < 1e-5 and abs(b[1] - length - 2 * dx) < 1e-5, "pipe: cylinder axis %s" % (b,))

    field = read_field(os.path.join(root, "mq/mq%d.pvtu" % steps))
    ps = planes(field, dx)
    fluxes = []
    for x, y, z, rho, vx in ps:
        inside = np.hypot(y, z) < radius
        fluxes.append(np.sum((1.0 + rho[inside]) * vx[inside]) * dx * dx)
    fluxes = np.array(fluxes)
    spread = (fluxes.max() - fluxes.min()) / fluxes.mean()
    print("mass flux: mean %.6g, spread %.4f over %d planes" % (fluxes.mean(), spread, len(ps)))
    check(len(ps) == int(round(length / dx)), "pipe: %d planes" % len(ps))
    check(spread < 0.01, "pipe: mass flux varies by %.4f along the pipe" % spread)

    x, y, z, rho, vx = min(ps, key=lambda p: abs(p[0] - 0.75 * length))
    r = np.hypot(y, z)
    inside = r < radius
    u, phi = vx[inside], 1.0 - (r[inside] / radius) ** 2
    umax = np.sum(u * phi) / np.sum(phi * phi)
    l2 = math.sqrt(np.sum((u - umax * phi) ** 2) / np.sum((umax * phi) ** 2))
    ubar = np.sum(u) * dx * dx / (math.pi * radius * radius)
    print("profile at x1 = %.3f: u_max %.6g, u_mean %.6g, ratio %.4f, relative L2 %.4f"
          % (x, umax, ubar, umax / ubar, l2))
    check(l2 < 0.03, "pipe: profile deviates by %.4f" % l2)
    check(1.9 <= umax / ubar <= 2.1, "pipe: u_max/u_mean = %.4f" % (umax / ubar))
    check(np.all(np.abs(rho) < 0.05), "pipe: density out of range")


# ---------------------------------------------------------------------------------------------
def case_parallel():
    """1, 2 and 4 processes give the same field; restarts on other counts continue to it."""
    work = fresh_dir("parallel")
    fields = {}
    for np_ in (1, 2, 4):
        cwd = fresh_dir(os.path.join(work, "np%d" % np_))
        write_config(os.path.join(cwd, "pipe.cfg"))
        rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, np_)
        check(rc == 0, "np %d: status %s\n%s" % (np_, rc, err))
        print("np %d: %.1f s" % (np_, seconds))
        if rc == 0:
            fields[np_] = read_field(os.path.join(cwd, "output/pipe/mq/mq300.pvtu"))
    if failed:
        return
    reference = fields[1]
    check(len(reference) == 80 * 316, "np 1: %d nodes" % len(reference))
    for np_ in (2, 4):
        check(fields[np_].keys() == reference.keys(), "np %d: other nodes" % np_)
        diff = max(np.max(np.abs(fields[np_][k] - reference[k])) for k in reference if k in fields[np_])
        check(diff == 0.0, "np %d: field differs from np 1 by %g" % (np_, diff))

    # the checkpoint of step 150 continued on another number of processes
    for written, np_ in ((4, 1), (1, 4), (2, 3)):
        cwd = fresh_dir(os.path.join(work, "restart%d_%d" % (written, np_)))
        shutil.copytree(os.path.join(work, "np%d/output/pipe/mig" % written), os.path.join(cwd, "output/pipe/mig"))
        write_config(os.path.join(cwd, "pipe.cfg"), {"newStart": "false"})
        rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, np_)
        check(rc == 0, "restart %d -> %d: status %s\n%s" % (written, np_, rc, err))
        print("restart %d -> %d: %.1f s" % (written, np_, seconds))
        if rc != 0:
            continue
        check(not os.path.exists(os.path.join(cwd, "output/pipe/mq/mq150.pvtu")), "restart ran step 150 again")
        field = read_field(os.path.join(cwd, "output/pipe/mq/mq300.pvtu"))
        check(field.keys() == reference.keys(), "restart %d -> %d: other nodes" % (written, np_))
        diff = max(np.max(np.abs(field[k] - reference[k])) for k in reference if k in field)
        check(diff == 0.0, "restart %d -> %d: field differs from the uninterrupted run by %g" % (written, np_, diff))


if __name__ == "__main__":
    CASE, BORVIK, MPIEXEC = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    MPIFLAGS = sys.argv[4:]
    {"failures": case_failures, "pipe": case_pipe, "parallel": case_parallel}[CASE]()
    if failed:
        print("%d check(s) failed" % len(failed))
        sys.exit(1)
    print("all checks passed")
