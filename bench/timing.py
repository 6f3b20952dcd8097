"""How the workbook benchmarks time a command: each run a whole process, started with posix_spawn
(no shell, no copy of this interpreter), its output sent to /dev/null, timed from just before its
start to just after it is reaped, with a warm page cache. Commands compared are run in turn,
round by round (the order flipped every other round), so that a change in the machine's load
falls on each side alike, and each is taken at its fastest run of the rounds: on a machine that
others share, a run of a few milliseconds is often held up by the load, never sped up by it, and
the fastest runs are the ones that stay put from one benchmark run to the next.
"""
import os
import subprocess
import sys
import time


class Command:
    """A command line, and what is done before each run of it, untimed (a fresh copy of a file).
    With `expect`, every run's output is read and must be that (for a slow peer, whose runs are
    too costly to spend one on a check alone; reading the output is nothing beside its time)."""

    def __init__(self, argv, prepare=None, expect=None):
        self.argv = [str(a) for a in argv]
        self.prepare = prepare
        self.expect = expect


def output(command, prepared=False):
    """What one run prints (after its preparation), which must succeed."""
    if command.prepare and not prepared:
        command.prepare()
    p = subprocess.run(command.argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit("%s failed (%d): %s" % (command.argv, p.returncode, p.stderr.decode(errors="replace")))
    return p.stdout.decode()


def once(command):
    """Seconds of one run."""
    if command.prepare:
        command.prepare()
    if command.expect is not None:
        start = time.perf_counter()
        out = output(command, prepared=True)
        elapsed = time.perf_counter() - start
        if out.strip() != command.expect:
            sys.exit("%s printed %r, not %r" % (command.argv, out, command.expect))
        return elapsed
    to_null = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    start = time.perf_counter()
    pid = os.posix_spawnp(command.argv[0], command.argv, os.environ, file_actions=to_null)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed (%d)" % (command.argv, os.waitstatus_to_exitcode(status)))
    return elapsed


def rounds(commands, runs, warm=True):
    """Each command's times over `runs` rounds, after one untimed run of each (`warm`)."""
    for c in commands if warm else ():
        once(c)
    times = [[] for _ in commands]
    for r in range(runs):
        order = list(enumerate(commands))
        for i, c in order if r % 2 == 0 else reversed(order):
            times[i].append(once(c))
    return times


class Pair:
    """A command against another, run in turn: the fastest run of each, and their ratio."""

    def __init__(self, a, b, runs, warm=True):
        self.a, self.b = fastest([a, b], runs, warm)
        self.ratio = self.a / self.b


def fastest(commands, runs, warm=True):
    """The fastest run of each command, all run in turn."""
    return [min(t) for t in rounds(commands, runs, warm)]


def peak_memory(command):
    """Max RSS in bytes, measured by /usr/bin/time: a child of this (larger) process would
    report the harness's own pages as well."""
    if command.prepare:
        command.prepare()
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *command.argv], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=True).stderr.decode()
    return int(out.strip().splitlines()[-1]) * 1024


def report(what, ratio, goal=None, ok=None, digits=2):
    """One line: what is compared, the ratio, and its goal with ok or MISSED (or no goal)."""
    verdict = "(no goal)" if goal is None else "goal %-7s %s" % (goal, "ok" if ok else "MISSED")
    print("%-64s %8.*f   %s" % (what, digits, ratio, verdict))


def at_most(what, ratio, limit, digits=2):
    report(what, ratio, "<= %g" % limit, ratio <= limit, digits)


def at_least(what, ratio, limit, digits=2):
    report(what, ratio, ">= %g" % limit, ratio >= limit, digits)


def fresh_copy(source, target):
    """A preparation: `target` made anew from `source` and flushed, so that no writeback of it
    is left to fall into the timed run."""
    def prepare():
        with open(source, "rb") as src, open(target + ".part", "wb") as dst:
            dst.write(src.read())
            dst.flush()
            os.fsync(dst.fileno())
        os.replace(target + ".part", target)
    return prepare


def absent(path):
    """A preparation: `path` removed, so that a copy made by the timed run is a new file, as the
    mark's is."""
    def prepare():
        if os.path.exists(path):
            os.remove(path)
    return prepare


def growth(what, rows, seconds, limit):
    """How a time grows with the rows: each size's time and time per row, and the cost of a row
    added from one size to the next (the process start and other fixed costs drop out). Linear
    growth keeps that cost flat; the goal holds the last step's to at most `limit` times the
    first step's (a cost that grows with the rows would make it the ratio of the sizes)."""
    steps = [(t1 - t0) / (r1 - r0) for r0, r1, t0, t1 in zip(rows, rows[1:], seconds, seconds[1:])]
    print("%s: %s" % (what, ", ".join("%d rows %.1f ms (%.3f us a row)" % (r, t * 1e3, t / r * 1e6)
                                      for r, t in zip(rows, seconds))))
    print("%s: each row added costs %s" % (what, ", ".join(
        "%.3f us from %d to %d rows" % (s * 1e6, r0, r1) for s, r0, r1 in zip(steps, rows, rows[1:]))))
    at_most("%s: a row's cost, %d to %d rows / %d to %d rows" % (what, rows[-2], rows[-1], rows[0], rows[1]),
            steps[-1] / steps[0], limit)
