"""Runs the program borvik the way a careless user would and checks that it refuses clearly.

usage: misuse_test.py <case> <borvik> <mpiexec> [mpiexec flags...]

Every run has a timeout: a hang is a failure. A refusal must end with a non-zero status and
its message on the standard error stream.
"""
import glob
import os
import shutil
import socket
import subprocess
import sys
import time

import borvik_test as bt
from borvik_test import check, fresh_dir, write_config

DEAD_PID = 4999999  # above the largest process ID of Linux


def run(args, cwd, np_):
    return bt.run(args, cwd, np_)


def expect_refusal(name, rc, err, message):
    check(rc is not None, "%s: hangs" % name)
    check(rc not in (0, None), "%s: status %s" % (name, rc))
    check(message in err, "%s: message %r missing in:\n%s" % (name, message, err))


def refusals(table, np_=2):
    """(name, changes, message): each configuration is refused before anything is written."""
    work = fresh_dir(CASE)
    for name, changes, message in table:
        cwd = fresh_dir(os.path.join(work, name.replace(" ", "_")))
        write_config(os.path.join(cwd, "case.cfg"), changes)
        rc, out, err, seconds = run([BORVIK, "case.cfg"], cwd, np_)
        expect_refusal(name, rc, err, message)
        check(not os.path.exists(os.path.join(cwd, "output")), "%s: output written" % name)
        print("%-24s status %s after %.1f s" % (name, rc, seconds))


def flip_bit(path, offset, bit=0):
    with open(path, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)[0]
        f.seek(offset)
        f.write(bytes([byte ^ (1 << bit)]))


def log_text(cwd):
    logs = sorted(glob.glob(os.path.join(cwd, "output/pipe/logfile*.txt")))
    return "".join(open(f).read() for f in logs)


def fresh_run(cwd, changes=None, np_=2):
    write_config(os.path.join(cwd, "pipe.cfg"), changes)
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, np_)
    check(rc == 0, "fresh run in %s: status %s\n%s" % (cwd, rc, err))
    return rc == 0


# ---------------------------------------------------------------------------------------------
def case_noblocks():
    """A geometry that leaves no block: the same message on every process count."""
    work = fresh_dir("noblocks")
    for np_ in (1, 2, 3):
        cwd = fresh_dir(os.path.join(work, "np%d" % np_))
        write_config(os.path.join(cwd, "case.cfg"), {"dx": "1"})
        rc, out, err, seconds = run([BORVIK, "case.cfg"], cwd, np_)
        expect_refusal("np %d" % np_, rc, err, "grid has no blocks")
        # every process meets it: one of them prints it
        check(err.count("grid has no blocks") == 1, "np %d: printed %d times\n%s" % (np_, err.count("grid has no blocks"), err))
        check(rc == 1, "np %d: status %s (a signal?)" % (np_, rc))
        print("np %d: status %s after %.1f s" % (np_, rc, seconds))


def case_lock():
    """One job per output directory; the lock of a job that died is taken over."""
    work = fresh_dir("lock")
    host = socket.gethostname()
    lock = os.path.join(work, "output/pipe/job.lock")
    long_run = {"endTime": "3000", "outTime": "3000", "cpStart": "1000", "cpStep": "1000"}
    write_config(os.path.join(work, "long.cfg"), long_run)
    write_config(os.path.join(work, "short.cfg"))
    cmd = [MPIEXEC, "-n", "2"] + MPIFLAGS + [BORVIK, "long.cfg"]
    first = subprocess.Popen(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.time() + 60
        while not os.path.exists(lock) and time.time() < deadline and first.poll() is None:
            time.sleep(0.05)
        check(os.path.exists(lock), "no lock file while the first job runs")
        holder = open(lock).read().split() if os.path.exists(lock) else []
        check(len(holder) == 2 and holder[0] == host, "lock file holds %r" % holder)
        rc, out, err, seconds = run([BORVIK, "short.cfg"], work, 2)
        expect_refusal("second job", rc, err, "is in use by process %s on host %s" % (holder[1] if holder else "?", host))
        check(first.poll() is None, "the first job ended before the second was refused: the test proves nothing")
        check(os.path.exists(lock), "the refused job removed the lock of the first")
        out, err = first.communicate(timeout=bt.RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        first.kill()
        out, err = first.communicate()
        check(False, "first job hangs")
    check(first.returncode == 0, "first job: status %s\n%s" % (first.returncode, err))
    check(not os.path.exists(lock), "the lock stays after the job ended")
    check(open(os.path.join(work, "output/pipe/mig/mpi_io_cp/cp.txt")).read() == "3000 ", "first job's checkpoint")

    # name, lock text, expected to run, message
    table = [
        ("dead job", "%s %d\n" % (host, DEAD_PID), True, ""),
        ("other host", "some.other.host 1\n", False, "is in use by process 1 on host some.other.host"),
        ("living process", "%s 1\n" % host, False, "is in use by process 1 on host %s" % host),
    ]
    for name, text, runs, message in table:
        cwd = fresh_dir(os.path.join(work, name.replace(" ", "_")))
        os.makedirs(os.path.join(cwd, "output/pipe"))
        with open(os.path.join(cwd, "output/pipe/job.lock"), "w") as f:
            f.write(text)
        write_config(os.path.join(cwd, "case.cfg"))
        rc, out, err, seconds = run([BORVIK, "case.cfg"], cwd, 2)
        if runs:
            check(rc == 0, "%s: status %s\n%s" % (name, rc, err))
            check(not os.path.exists(os.path.join(cwd, "output/pipe/job.lock")), "%s: lock left" % name)
        else:
            expect_refusal(name, rc, err, message)
            check(open(os.path.join(cwd, "output/pipe/job.lock")).read() == text, "%s: lock changed" % name)
        print("%-16s status %s after %.1f s" % (name, rc, seconds))


def case_schedule():
    """Schedules that would write nothing are refused with the key's name."""
    refusals([
        ("cpStep zero", {"cpStep": "0"}, 'The parameter "cpStep" must be positive'),
        ("outTime zero", {"outTime": "0"}, 'The parameter "outTime" must be positive'),
        ("outTime negative", {"outTime": "-150"}, 'The parameter "outTime" must be positive'),
        # the scheduler drops an interval below 1e-11 and never reaches a step with one of 1e-6
        ("cpStep 1e-12", {"cpStep": "1e-12"}, 'The parameter "cpStep" = 1e-12 is below one time step'),
        ("outTime 1e-12", {"outTime": "1e-12"}, 'The parameter "outTime" = 1e-12 is below one time step'),
        ("outTime 1e-6", {"outTime": "1e-6"}, 'The parameter "outTime" = 1e-06 is below one time step'),
        ("endTime zero", {"endTime": "0"}, 'The parameter "endTime" must lie between 1 and 2147483647'),
        ("endTime beyond int", {"endTime": "1e10"}, 'The parameter "endTime" must lie between 1 and 2147483647'),
        ("cpStart beyond end", {"cpStart": "400"}, 'The parameter "cpStart" = 400 lies beyond endTime = 300'),
        ("outTime beyond end", {"outTime": "301"}, 'The parameter "outTime" = 301 lies beyond endTime = 300'),
        ("restart at the end", {"newStart": "false", "restartStep": "300"},
         'The parameter "restartStep" = 300 is not before endTime = 300'),
    ])


def case_parsing():
    """Values must convert whole; counts and levels are checked."""
    refusals([
        ("bool True", {"newStart": "True"}, 'The parameter "newStart" must be true or false, it is "True"!'),
        ("bool yes", {"logToFile": "yes"}, 'The parameter "logToFile" must be true or false, it is "yes"!'),
        ("number with text", {"dx": "0.05abc"}, 'The parameter "dx": cannot convert "0.05abc" to type <double>'),
        ("fraction in blocknx", {"blocknx": "10.7 10 10"}, 'The parameter "blocknx": cannot convert "10.7" to type <int>'),
        ("blocknx beyond int", {"blocknx": "3000000000 10 10"},
         'The parameter "blocknx": cannot convert "3000000000" to type <int>'),
        ("no threads", {"numOfThreads": "0"}, 'The parameter "numOfThreads" must be positive'),
        ("level -1", {"refineLevel": "-1"}, 'The parameter "refineLevel" must lie between 0 and 25, it is -1!'),
        ("level 99", {"refineLevel": "99"}, 'The parameter "refineLevel" must lie between 0 and 25, it is 99!'),
    ])
    # 1 and 0 are truth values
    work = fresh_dir("parsing_numbers")
    check(fresh_run(work, {"newStart": "1", "logToFile": "0", "endTime": "150", "outTime": "150", "cpStart": "150"}),
          "newStart = 1 refused")
    check(not glob.glob(os.path.join(work, "output/pipe/logfile*")), "logToFile = 0 wrote a log file")


def case_broadcast():
    """Processes given different configurations run with the root's."""
    work = fresh_dir("broadcast")
    write_config(os.path.join(work, "root.cfg"))
    write_config(os.path.join(work, "other.cfg"), {"pathname": "output/other", "blocknx": "5 5 5", "dx": "0.1"})
    cmd = [MPIEXEC] + MPIFLAGS + ["-n", "1", BORVIK, "root.cfg", ":", "-n", "2", BORVIK, "other.cfg"]
    rc, out, err, seconds = run(cmd, work, None)
    check(rc is not None, "different configurations: hangs")
    check(rc == 0, "different configurations: status %s\n%s" % (rc, err))
    check(os.path.isfile(os.path.join(work, "output/pipe/mq/mq300.pvtu")), "root's output missing")
    check(not os.path.exists(os.path.join(work, "output/other")), "another process used its own configuration")
    if os.path.isfile(os.path.join(work, "output/pipe/mq/mq300.pvtu")):
        field = bt.read_field(os.path.join(work, "output/pipe/mq/mq300.pvtu"))
        check(len(field) == 80 * 316, "%d nodes, not those of the root's configuration" % len(field))
    print("3 processes, 2 configurations: status %s after %.1f s" % (rc, seconds))


def case_checksum():
    """A damaged checkpoint file is refused on restart, naming the file."""
    work = fresh_dir("checksum")
    reference = fresh_dir(os.path.join(work, "reference"))
    if not fresh_run(reference):
        return
    step_dir = "output/pipe/mig/mpi_io_cp/mpi_io_cp_150"
    check(os.path.isfile(os.path.join(reference, step_dir, "cpChecksums.txt")), "no checksum file")
    blocks = os.path.join(reference, step_dir, "cpBlocks.bin")
    records = 4 + 34 * 8 + 6 * 4 + 5 + 3  # the count and the grid header
    # name, file, byte, bit
    table = [
        ("distribution bit", "cpDataSet.bin", os.path.getsize(os.path.join(reference, step_dir, "cpDataSet.bin")) // 2, 5),
        ("periodicity", "cpBlocks.bin", 4 + 34 * 8 + 6 * 4 + 1, 0),
        ("block position", "cpBlocks.bin", records, 0),
        ("active flag", "cpBlocks.bin", records + 13 * 4, 0),
        ("boundary bit", "cpBC.bin", os.path.getsize(os.path.join(reference, step_dir, "cpBC.bin")) - 3, 2),
    ]
    check(os.path.getsize(blocks) > records + 53, "cpBlocks.bin holds no block record")
    for name, file, offset, bit in table:
        cwd = fresh_dir(os.path.join(work, name.replace(" ", "_")))
        shutil.copytree(os.path.join(reference, "output/pipe/mig"), os.path.join(cwd, "output/pipe/mig"))
        flip_bit(os.path.join(cwd, step_dir, file), offset, bit)
        write_config(os.path.join(cwd, "pipe.cfg"), {"newStart": "false"})
        rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, 2)
        expect_refusal(name, rc, err, "file output/pipe/mig/mpi_io_cp/mpi_io_cp_150/%s doesn't match its checksum" % file)
        print("%-18s status %s after %.1f s" % (name, rc, seconds))


def case_physics():
    """A restart keeps the grid of its checkpoint and applies a new viscosity to both rates."""
    work = fresh_dir("physics")
    reference = fresh_dir(os.path.join(work, "reference"))
    if not fresh_run(reference):
        return
    table = [
        ("dx", {"dx": "0.1"}, 'The restart changes "dx" of the checkpoint from 0.05 to 0.1'),
        ("blocknx", {"blocknx": "5 10 10"}, 'The restart changes "blocknx" of the checkpoint from 10 10 10 to 5 10 10'),
        ("length", {"length": "4 1 1.5"}, 'The restart changes "length" of the checkpoint from 4 1 1 to 4 1 1.5'),
    ]
    for name, changes, message in table:
        cwd = fresh_dir(os.path.join(work, name))
        shutil.copytree(os.path.join(reference, "output/pipe/mig"), os.path.join(cwd, "output/pipe/mig"))
        changes = dict(changes, newStart="false")
        write_config(os.path.join(cwd, "pipe.cfg"), changes)
        rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, 2)
        expect_refusal(name, rc, err, message)
        print("%-8s status %s after %.1f s" % (name, rc, seconds))

    # a later fresh start with another grid in the same directory: the checkpoint keeps its own
    # keys, so it restarts with its grid and refuses the later one
    cwd = fresh_dir(os.path.join(work, "later_fresh_start"))
    shutil.copytree(os.path.join(reference, "output/pipe/mig"), os.path.join(cwd, "output/pipe/mig"))
    write_config(os.path.join(cwd, "pipe.cfg"), {"blocknx": "5 10 10", "endTime": "20", "outTime": "10", "cpStart": "10", "cpStep": "10"})
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, 2)
    check(rc == 0, "later fresh start: status %s\n%s" % (rc, err))
    write_config(os.path.join(cwd, "pipe.cfg"), {"newStart": "false", "blocknx": "5 10 10"})
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, 2)
    expect_refusal("later grid", rc, err, 'The restart changes "blocknx" of the checkpoint from 10 10 10 to 5 10 10')
    write_config(os.path.join(cwd, "pipe.cfg"), {"newStart": "false"})
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, 2)
    check(rc == 0, "own grid after a later fresh start: status %s\n%s" % (rc, err))

    # Re doubled: the warning once; the next checkpoint stores the new rate, so that its own restart
    # with the same Re has nothing to report
    cwd = fresh_dir(os.path.join(work, "Re"))
    shutil.copytree(os.path.join(reference, "output/pipe/mig"), os.path.join(cwd, "output/pipe/mig"))
    write_config(os.path.join(cwd, "pipe.cfg"), {"newStart": "false", "Re": "20"})
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, 2)
    check(rc == 0, "Re: status %s\n%s" % (rc, err))
    warning = "The restart changes the viscosity nuLb of the checkpoint from 0.02 to 0.01"
    check(warning in log_text(cwd), "Re: warning missing in the log:\n%s" % log_text(cwd)[-2000:])
    shutil.rmtree(os.path.join(cwd, "output/pipe/mq"))
    for f in glob.glob(os.path.join(cwd, "output/pipe/logfile*")):
        os.remove(f)
    write_config(os.path.join(cwd, "pipe.cfg"),
                 {"newStart": "false", "Re": "20", "restartStep": "300", "endTime": "450", "cpStart": "450"})
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], cwd, 2)
    check(rc == 0, "Re again: status %s\n%s" % (rc, err))
    check("The restart changes" not in log_text(cwd), "Re again: the stored rate is still the old one")


def case_messages():
    """An error agreed across processes shows its own message; leftovers of killed jobs go."""
    work = fresh_dir("messages")
    host = socket.gethostname()
    os.makedirs(os.path.join(work, "output/pipe"))
    with open(os.path.join(work, "output/pipe/job.lock"), "w") as f:
        f.write("some.other.host 1\n")
    write_config(os.path.join(work, "pipe.cfg"))
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], work, 3)
    expect_refusal("agreed error", rc, err, "The output directory output/pipe is in use")
    check(err.count("is in use") == 1, "agreed error: printed %d times\n%s" % (err.count("is in use"), err))
    check("caller[" not in err and ".cpp:" not in err, "agreed error: source location shown\n%s" % err)

    os.remove(os.path.join(work, "output/pipe/job.lock"))
    cp_dir = os.path.join(work, "output/pipe/mig/mpi_io_cp")
    leftovers = ["mpi_io_cp_150.tmp", "mpi_io_cp_300.tmp-%s-%d" % (host, DEAD_PID), "cp.txt.tmp-%s-%d" % (host, DEAD_PID)]
    for name in leftovers:
        os.makedirs(os.path.join(cp_dir, name, "part"))
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], work, 2)
    check(rc == 0, "leftovers: status %s\n%s" % (rc, err))
    check(sorted(os.listdir(cp_dir)) == ["cp.txt", "mpi_io_cp_150", "mpi_io_cp_300"],
          "leftovers stay: %s" % sorted(os.listdir(cp_dir)))


def run_text(cwd, text, np_, env=None):
    with open(os.path.join(cwd, "case.cfg"), "w") as f:
        f.write(text)
    cmd = [MPIEXEC, "-n", str(np_)] + MPIFLAGS + [BORVIK, "case.cfg"]
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=bt.RUN_TIMEOUT,
                           env=dict(os.environ, **(env or {})))
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired as e:
        return None, e.stdout or "", e.stderr or ""


def config_text(changes=None):
    values = dict(bt.BASE)
    values.update(changes or {})
    return "".join("%s = %s\n" % kv for kv in values.items())


def case_keys():
    """Unknown and repeated keys are refused naming the key, once, without the source location."""
    work = fresh_dir("keys")
    table = [
        ("unknown key", config_text() + "outputFormat = binary\n", 'The parameter "outputFormat" is unknown'),
        ("misspelt key", config_text().replace("outTime", "outTme"), 'The parameter "outTme" is unknown'),
        ("repeated key", config_text() + "uLB = 0.02\n", 'The parameter "uLB" is given more than once'),
        ("readable type", config_text({"dx": "fine"}), 'The parameter "dx": cannot convert "fine" to type <double>'),
    ]
    for name, text, message in table:
        cwd = fresh_dir(os.path.join(work, name.replace(" ", "_")))
        rc, out, err = run_text(cwd, text, 3)
        expect_refusal(name, rc, err, message)
        check(err.count(message) == 1, "%s: printed %d times\n%s" % (name, err.count(message), err))
        check("caller[" not in err and "ConfigurationFile.h" not in err, "%s: source location\n%s" % (name, err))
        check(not os.path.exists(os.path.join(cwd, "output")), "%s: output written" % name)
        print("%-16s status %s" % (name, rc))
    # the source location on request
    cwd = fresh_dir(os.path.join(work, "with_source"))
    rc, out, err = run_text(cwd, config_text() + "outputFormat = binary\n", 2, {"BORVIK_ERROR_SOURCE": "1"})
    expect_refusal("with source", rc, err, '  - what:     The parameter "outputFormat" is unknown')
    check("  - file:     " in err and err.count("is unknown") == 1, "with source: report\n%s" % err)


def case_console():
    """Progress and a last line on the console with the log in a file; warnings there and in the log."""
    work = fresh_dir("console")
    for np_, to_file in ((1, "true"), (2, "true"), (2, "false")):
        cwd = fresh_dir(os.path.join(work, "np%d_%s" % (np_, to_file)))
        rc, out, err = run_text(cwd, config_text({"refineLevel": "1", "numOfThreads": "2", "Re": "1000",
                                                  "uLB": "0.07", "logToFile": to_file}), np_)
        check(rc == 0, "np %d: status %s\n%s" % (np_, rc, err))
        progress = [l for l in out.splitlines() if l.startswith("step ")]
        check(len(progress) == 20, "np %d: %d progress lines\n%s" % (np_, len(progress), out))
        check(progress[:1] == [] or progress[0].startswith("step 15 of 300 (5 %), ") and " node updates/s, " in
              progress[0] and progress[0].endswith(" s left"), "np %d: progress line %r" % (np_, progress[:1]))
        check(progress[-1:] == [] or progress[-1].startswith("step 300 of 300 (100 %)"), "np %d: last %r" % (np_, progress[-1:]))
        last = out.splitlines()[-1] if out else ""
        check(last.startswith("done: 300 steps in ") and last.endswith(" node updates/s on average; output in output/pipe"),
              "np %d: last line %r" % (np_, last))
        # without a log file the log is on the console (standard error)
        log = log_text(cwd) if to_file == "true" else err
        check((to_file == "true") == bool(log_text(cwd)), "np %d: log file with logToFile = %s" % (np_, to_file))
        check(to_file != "true" or "INFO    : done: 300 steps in " in log, "np %d: last line not in the log" % np_)
        for text in ("tau = 0.5042 (omega = ", "Ma = 0.121244", "dt = 0.0035 ", "Simulation-end"):
            check(text in log, "np %d: %r not in the log" % (np_, text))
        for text in ("WARNING : tau = 0.5042 is below 0.51", "WARNING : Ma = 0.121244 is above 0.1",
                     "WARNING : refineLevel = 1: borvik builds blocks of one level",
                     "WARNING : numOfThreads = 2: every process runs one thread"):
            check(text in log, "np %d: %r not in the log" % (np_, text))
            check(err.count(text) == 1, "np %d: %r on the console %d times\n%s" % (np_, text, err.count(text), err))
        print("np %d: status %s, %d progress lines" % (np_, rc, len(progress)))


def case_advice():
    """The density check ends the run with its message once and what to change."""
    work = fresh_dir("advice")
    for np_, to_file in ((1, "true"), (2, "true"), (2, "false")):
        cwd = fresh_dir(os.path.join(work, "np%d_%s" % (np_, to_file)))
        rc, out, err = run_text(cwd, config_text({"uLB": "0.5", "logToFile": to_file}), np_)
        name = "np %d, logToFile %s" % (np_, to_file)
        expect_refusal(name, rc, err, "rho is not correct for node")
        advice = "with uLB = 0.5 and tau = 3.5: lower uLB or raise tau"
        # a process that meets the check prints its error once, with the advice (two processes may
        # meet it in the same step before the job ends)
        errors = err.count("rho is not correct")
        check(errors == 1 or (np_ > 1 and errors == 2), "%s: error printed %d times\n%s" % (name, errors, err))
        check(err.count(advice) == errors, "%s: advice %d times\n%s" % (name, err.count(advice), err))
        check("caller[" not in err and ".cpp" not in err, "%s: source location\n%s" % (name, err))
        print("%s: status %s" % (name, rc))


def collection_steps(cwd, kind="mq"):
    import re
    text = open(os.path.join(cwd, "output/pipe/%s/%s_collection.pvd" % (kind, kind))).read()
    return [int(t) for t in re.findall(r'timestep="(\d+)"', text)]


def case_rerun():
    """A second fresh start rewrites the collections; a restart keeps the steps before its own."""
    work = fresh_dir("rerun")
    changes = {"endTime": "300", "outTime": "50"}
    for attempt in (1, 2):
        check(fresh_run(work, changes), "fresh run %d" % attempt)
        steps = collection_steps(work)
        check(steps == [50, 100, 150, 200, 250, 300], "fresh run %d: mq steps %s" % (attempt, steps))
        for kind in ("bc", "blocks"):
            other = collection_steps(work, kind)
            check(len(other) == len(set(other)), "fresh run %d: %s steps %s" % (attempt, kind, other))
    # a restart of step 150 in the same directory, and further to 400
    write_config(os.path.join(work, "pipe.cfg"), dict(changes, newStart="false", endTime="400", cpStart="150"))
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], work, 2)
    check(rc == 0, "restart: status %s\n%s" % (rc, err))
    steps = collection_steps(work)
    check(steps == [50, 100, 150, 200, 250, 300, 350, 400], "restart: mq steps %s" % steps)
    check(os.path.isfile(os.path.join(work, "output/pipe/mq/mq100.pvtu")), "restart: earlier output removed")


def case_fulldisk():
    """A disk that fills up under a checkpoint ends the run with the message; nothing of the failed
    checkpoint stays (tried several times) and the previous one stays named."""
    work = fresh_dir("fulldisk")
    changes = {"endTime": "150", "outTime": "150"}
    check(fresh_run(work, changes, 3), "fresh run")
    write_config(os.path.join(work, "pipe.cfg"), dict(changes, newStart="false", endTime="300"))
    cpdir = os.path.join(work, "output/pipe/mig/mpi_io_cp")
    # files may grow to 8 MiB, less than the distributions of a checkpoint
    limited = ["bash", "-c", "trap '' XFSZ; ulimit -f 8192; exec \"$0\" \"$@\"", BORVIK, "pipe.cfg"]
    for trial in range(6):
        rc, out, err, seconds = run(limited, work, 3)
        check(rc not in (0, None), "trial %d: status %s" % (trial, rc))
        check("mpi_io_cp_300.tmp-" in err and "(disk full?)" in err, "trial %d: message missing in:\n%s" % (trial, err))
        left = sorted(os.listdir(cpdir))
        check(left == ["cp.txt", "mpi_io_cp_150"], "trial %d: %s in %s" % (trial, left, cpdir))
        check(open(os.path.join(cpdir, "cp.txt")).read() == "150 ", "trial %d: cp.txt changed" % trial)
        print("trial %d: status %s after %.1f s, left %s" % (trial, rc, seconds, left))
    rc, out, err, seconds = run([BORVIK, "pipe.cfg"], work, 2)
    check(rc == 0, "restart without the limit: status %s\n%s" % (rc, err))


if __name__ == "__main__":
    CASE, BORVIK, MPIEXEC = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    MPIFLAGS = sys.argv[4:]
    bt.MPIEXEC, bt.MPIFLAGS = MPIEXEC, MPIFLAGS
    {
        "noblocks": case_noblocks, "lock": case_lock, "schedule": case_schedule, "parsing": case_parsing,
        "broadcast": case_broadcast, "checksum": case_checksum, "physics": case_physics, "messages": case_messages,
        "keys": case_keys, "console": case_console, "advice": case_advice, "rerun": case_rerun,
        "fulldisk": case_fulldisk,
    }[CASE]()
    if bt.failed:
        print("%d check(s) failed" % len(bt.failed))
        sys.exit(1)
    print("all checks passed")
