"""The fault campaign: stations writing serials from one list while everything around them fails.

    campaign.py KIND --seconds N --build HOST_BUILD --work FOLDER [--seed N]

KIND is `database` (one PostgreSQL table reached through the fault proxy, which cuts connections,
loses replies after the server answered and holds new connections back; stations killed; the
server stopped in immediate mode and started again; its sessions terminated), `xls` or `xlsx`
(one workbook in a local folder; stations killed at random, while they hold the lock with their
phone being written, and at each step of writing the marked file).

Eight stations run the console's own write protocol with a phone that refuses one write in ten
and keeps, durably, every serial it takes; on a database two more run `serialbook take`. At the
end the list is read by an independent reader and held against the phones:
  - no serial is in two phones;
  - every serial in a phone is burned in the list;
  - every serial burned and in no phone is explained by a fault its station reported or met (a
    station killed with it in hand, an undo that failed or could not be confirmed, a mark whose
    outcome was unknown), and no station said of it what did not happen;
  - after every fault some station writes again within seconds;
  - a workbook changed only in its flags.
Prints the figures and exits 1 when a check fails.
"""
import argparse
import bisect
import collections
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROTOCOL_STATIONS = 8
TAKE_STATIONS = 2
REFUSE = 0.1
RECOVERY_LIMIT_S = 10.0
UNCERTAIN_MARK = "无法确认序列号"  # a mark whose outcome is not known: nothing was sent
ROWS = {"database": 400000, "xls": 12000, "xlsx": 12000}


def now_ms():
    return int(time.time() * 1000)


class Station:
    """One station's runs: restarted after each kill, each run with files of its own."""

    def __init__(self, index, command, work, seed):
        self.index, self.command, self.work, self.seed = index, command, work, seed
        self.runs = 0
        self.process = None
        self.killed = False  # by the campaign, this run

    def start(self, list_path, seconds_left):
        self.runs += 1
        self.killed = False
        prefix = os.path.join(self.work, "station%d-run%d" % (self.index, self.runs))
        seed = str(self.seed * 1000 + self.runs)
        self.process = subprocess.Popen(
            [self.command[0], list_path, prefix, "%.1f" % seconds_left, seed] + self.command[1:],
            stdin=subprocess.DEVNULL)


class Database:
    def __init__(self, work, build, rng):
        self.cluster = os.path.join(work, "pg")
        self.rng = rng
        env_text = subprocess.run([os.path.join(ROOT, "scripts/pg-cluster.sh"), "start", self.cluster],
                                  check=True, capture_output=True, text=True).stdout
        self.env = dict(re.findall(r"export (\w+)=(.*)", env_text))
        os.environ["ODBCSYSINI"] = self.env["ODBCSYSINI"]
        self.psql("""
            CREATE TABLE sheet1 (id serial PRIMARY KEY, "序列号" text NOT NULL, "标志" integer,
                                 "烧录时间" timestamp, "工位" text);
            INSERT INTO sheet1 ("序列号", "标志") SELECT 'BK' || lpad(i::text, 8, '0'), 0
                FROM generate_series(1, %d) i;
            CREATE INDEX ON sheet1 ("序列号");
            CREATE INDEX ON sheet1 (id) WHERE "标志" <> 1;""" % ROWS["database"])
        self.psql("VACUUM ANALYZE sheet1")
        port_file = os.path.join(work, "proxy.port")
        self.proxy_log = os.path.join(work, "proxy-faults.log")
        self.proxy = subprocess.Popen(
            [os.path.join(build, "tests/faults/fault_proxy"), self.env["BRASKLET_PG_PORT"], port_file,
             str(rng.randrange(1 << 30)), "0.0004", "0.0004", "0.003", "300", self.proxy_log],
            stdout=subprocess.PIPE, text=True)
        for _ in range(100):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        port = open(port_file).read().strip()
        with open(os.path.join(self.cluster, "line.dsn"), encoding="utf-8") as f:
            dsn = f.read().replace("PORT=" + self.env["BRASKLET_PG_PORT"], "PORT=" + port)
        self.path = os.path.join(work, "line.dsn")
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(dsn)
        self.crashes = self.terminations = 0
        self.faults = []  # (time ms, what) of the faults made here
        self.next_crash = time.time() + rng.uniform(4, 8)
        self.next_termination = time.time() + rng.uniform(2, 5)

    def psql(self, sql):
        return subprocess.run(
            ["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", self.env["BRASKLET_PG_SOCKET"], "-p",
             self.env["BRASKLET_PG_PORT"], "-U", "brasklet", "-d", "brasklet", "-c", sql],
            check=True, capture_output=True, text=True).stdout

    def chaos(self):
        if time.time() >= self.next_crash:
            subprocess.run([os.path.join(ROOT, "scripts/pg-cluster.sh"), "crash", self.cluster], check=True)
            time.sleep(self.rng.uniform(0, 1))
            subprocess.run([os.path.join(ROOT, "scripts/pg-cluster.sh"), "resume", self.cluster], check=True)
            self.crashes += 1
            self.faults.append((now_ms(), "server restarted"))
            self.next_crash = time.time() + self.rng.uniform(6, 12)
        if time.time() >= self.next_termination:
            try:
                self.psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                          "AND datname = 'brasklet'")
                self.terminations += 1
                self.faults.append((now_ms(), "sessions terminated"))
            except subprocess.CalledProcessError:
                pass  # the server on its way back up
            self.next_termination = time.time() + self.rng.uniform(3, 7)

    def finish(self):
        self.proxy.send_signal(signal.SIGTERM)
        out, _ = self.proxy.communicate(timeout=30)
        self.proxy_counts = {k: int(v) for k, v in (line.split() for line in out.splitlines())}
        with open(self.proxy_log) as f:
            for line in f:
                ms, what = line.rstrip("\n").split(" ", 1)
                self.faults.append((int(ms), what))
        rows = self.psql('SELECT "序列号", "标志", COALESCE(CAST(EXTRACT(EPOCH FROM CAST("烧录时间" AS timestamptz)) '
                         '* 1000 AS bigint), 0) FROM sheet1 ORDER BY id')
        self.rows = []
        self.marked_at = {}  # serial: when its standing mark was made (ms)
        for line in rows.splitlines():
            serial, flag, ms = line.split("|")
            self.rows.append((serial, flag))
            self.marked_at[serial] = int(ms)

    def burned(self):
        return {serial for serial, flag in self.rows if flag == "1"}

    def stop(self):
        subprocess.run([os.path.join(ROOT, "scripts/pg-cluster.sh"), "remove", self.cluster], check=False)

    def figures(self):
        c = self.proxy_counts
        return ("server restarts %d, sessions terminated %d times, connections %d, cuts %d, lost replies %d "
                "(to a COMMIT %d), connections held back %d" % (
                    self.crashes, self.terminations, c["connections"], c["cuts"], c["lost_replies"],
                    c["lost_commit_replies"], c["delayed"]))


class Workbook:
    """One workbook in a local folder, written by an independent writer; read back by another."""

    def __init__(self, work, kind):
        self.kind = kind
        self.path = os.path.join(work, "line." + kind)
        self.original = os.path.join(work, "original." + kind)
        header = ["序列号", "标志", "备注"]
        rows = [["BK%08d" % i, 0, "第%d行" % i] for i in range(1, ROWS[kind] + 1)]
        if kind == "xls":
            import xlwt
            book = xlwt.Workbook(encoding="utf-8")
            sheet = book.add_sheet("sheet1")
            for r, values in enumerate([header] + rows):
                for c, v in enumerate(values):
                    sheet.write(r, c, v)
            book.save(self.original)
        else:
            import openpyxl
            book = openpyxl.Workbook()
            sheet = book.active
            sheet.title = "sheet1"
            for values in [header] + rows:
                sheet.append(values)
            book.save(self.original)
        shutil.copyfile(self.original, self.path)
        self.faults = []
        self.marked_at = {}  # a workbook keeps no time of its marks

    def chaos(self):
        pass

    @staticmethod
    def read(path):
        """Every cell of sheet1, as an independent reader sees it."""
        if path.endswith(".xls"):
            import xlrd
            sheet = xlrd.open_workbook(path).sheet_by_name("sheet1")
            return [sheet.row_values(r) for r in range(sheet.nrows)]
        import openpyxl
        sheet = openpyxl.load_workbook(path, read_only=True)["sheet1"]
        return [list(row) for row in sheet.iter_rows(values_only=True)]

    def finish(self):
        self.cells = self.read(self.path)
        self.original_cells = self.read(self.original)
        self.rows = [(str(r[0]), str(r[1])) for r in self.cells[1:]]
        self.leftovers = [n for n in os.listdir(os.path.dirname(self.path)) if n.endswith(".tmp")]

    def burned(self):
        return {serial for serial, flag in self.rows if flag in ("1", "1.0")}

    def only_flags_changed(self):
        """The rows that changed in anything but a flag, and the flags that are neither 0 nor 1."""
        changed = []
        if len(self.cells) != len(self.original_cells):
            return ["%d rows, %d before" % (len(self.cells), len(self.original_cells))]
        for r, (now, before) in enumerate(zip(self.cells, self.original_cells)):
            if r == 0:
                if now != before:
                    changed.append("the header: %r" % (now,))
                continue
            if now[0] != before[0] or now[2:] != before[2:] or str(now[1]) not in ("0", "0.0", "1", "1.0"):
                changed.append("row %d: %r, before %r" % (r + 1, now, before))
        return changed

    def stop(self):
        pass

    def figures(self):
        return "temporary files left beside the workbook %d" % len(self.leftovers)


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["database", "xls", "xlsx"])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    print("== fault campaign: %s, %.0f s, seed %d" % (args.kind, args.seconds, seed), flush=True)

    station_exe = os.path.join(args.build, "tests/faults/campaign_station")
    serialbook = os.path.join(args.build, "tools/serialbook")
    if args.kind == "database":
        target = Database(args.work, args.build, rng)
        settings = ["refuse=%g" % REFUSE, "kill_writing=0.0005"]
    else:
        target = Workbook(args.work, args.kind)
        # Kills aimed at the lock's holder (its phone being written) and at the marked file
        # being written: a few a second across the stations.
        settings = ["refuse=%g" % REFUSE, "kill_writing=0.004", "kill_replacing=0.002"]
    stations = [Station(i, [station_exe] + settings, args.work, seed % 1000 + i) for i in range(PROTOCOL_STATIONS)]
    if args.kind == "database":
        stations += [Station(PROTOCOL_STATIONS + i, [station_exe, "take=" + serialbook], args.work, seed % 1000 + 50 + i)
                     for i in range(TAKE_STATIONS)]
    takes = stations[PROTOCOL_STATIONS:]

    start = time.time()
    end = start + args.seconds
    kills = self_kills = take_kills = 0
    faults = []  # (time ms, what)
    try:
        for s in stations:
            s.start(target.path, args.seconds)
        while time.time() < end:
            time.sleep(rng.uniform(0.3, 1.0))
            left = end - time.time()
            if left <= 0:
                break
            target.chaos()
            action = rng.random()
            if action < 0.5:
                victim = rng.choice(stations[:PROTOCOL_STATIONS])
                if victim.process.poll() is None:
                    victim.process.kill()
                    victim.process.wait()
                    victim.killed = True
                    kills += 1
                    faults.append((now_ms(), "station killed"))
            elif takes and action < 0.8:
                station = rng.choice(takes)
                children = subprocess.run(["pgrep", "-P", str(station.process.pid)],
                                          capture_output=True, text=True).stdout.split()
                if children:
                    try:
                        os.kill(int(children[0]), signal.SIGKILL)
                        take_kills += 1
                        faults.append((now_ms(), "take killed"))
                    except ProcessLookupError:
                        pass
            # Restart whatever is down: killed here, or killed at a step it was aimed at.
            for s in stations:
                code = s.process.poll()
                if code is not None and left > 1:
                    if code == -signal.SIGKILL and not s.killed:
                        self_kills += 1
                        faults.append((now_ms(), "station killed at an aimed step"))
                    elif code not in (0, -signal.SIGKILL):
                        raise SystemExit("station %d ended with %s" % (s.index, code))
                    if code != 0 or s in takes:
                        s.start(target.path, left)
    finally:
        for s in stations:
            if s.process and s.process.poll() is None:
                s.process.kill()
            if s.process:
                s.process.wait()
        try:
            target.finish()
        finally:
            target.stop()
    faults += target.faults

    # What the phones hold, and what the stations said.
    phones = collections.Counter()
    writes = []  # times of writes, ms
    explained = set()   # serials burned in no phone, for a reason a station reported or met
    lies = {}           # serial: what a station said of it that must not leave it burned in no phone
    unseen_takes = []   # (from, to) ms: a take killed while it ran, its serial unknown
    for s in stations:
        for run in range(1, s.runs + 1):
            prefix = os.path.join(args.work, "station%d-run%d" % (s.index, run))
            for line in read_lines(prefix + ".phone"):
                serial, ms = line.rsplit(" ", 1)
                phones[serial] += 1
                writes.append(int(ms))
            log = read_lines(prefix + ".log")
            in_hand = None
            for line in log:
                if line.startswith("begin "):
                    in_hand = line.split(" ")[1]
                elif line.startswith("end "):
                    serial, outcome = line[4:].split(" ")[0], line[4:].split(" ")[1]
                    in_hand = None
                    if outcome in ("RefusedMarked", "RefusedUncertain") or (
                            outcome in ("ListUnusable", "MarkFailed") and UNCERTAIN_MARK in line):
                        explained.add(serial)
                    elif outcome in ("PhoneRefused", "ListUnusable", "MarkFailed"):
                        lies[serial] = line
                    elif outcome == "WrittenUnchecked":
                        lies[serial] = line
                elif line.startswith("take-begin"):
                    in_hand = "take"
                    take_from = int(line.split()[1])
                elif line.startswith("take-end"):
                    in_hand = None
                elif line.startswith("take-killed"):
                    unseen_takes.append((take_from, int(line.split()[1])))
                    in_hand = None
                elif line.startswith("take-failed"):
                    in_hand = None
                    named = re.findall("“([^”]*)”", line)
                    if UNCERTAIN_MARK in line and named:
                        explained.update(named)
            killed = not log or log[-1] != "exit"
            if killed and in_hand == "take":
                unseen_takes.append((take_from, now_ms()))
            elif killed and in_hand:
                explained.add(in_hand)

    burned = target.burned()
    failures = []
    twice = sorted(s for s, n in phones.items() if n > 1)
    if twice:
        failures.append("%d serials in two phones: %s" % (len(twice), ", ".join(twice[:10])))
    not_burned = sorted(set(phones) - burned)
    if not_burned:
        failures.append("%d serials in a phone but not burned in the list: %s" % (
            len(not_burned), ", ".join(not_burned[:10])))
    gaps = burned - set(phones)
    unexplained = sorted(gaps - explained)
    # A take killed while it ran may have marked a serial nobody saw: the one whose standing mark
    # was made while that take ran (a second of slack for the clocks), one serial a take.
    by_take = set()
    windows = sorted(unseen_takes)
    for serial in sorted(unexplained, key=lambda s: target.marked_at.get(s, 0)):
        at = target.marked_at.get(serial, 0)
        for w in windows:
            if w[0] - 1000 <= at <= w[1] + 1000:
                windows.remove(w)
                by_take.add(serial)
                break
    unexplained = [s for s in unexplained if s not in by_take]
    said_wrong = [lies[s] for s in unexplained if s in lies]
    if said_wrong:
        failures.append("%d serials burned in no phone where a station said otherwise: %s" % (
            len(said_wrong), "; ".join(said_wrong[:5])))
    if unexplained:
        failures.append("%d serials burned in no phone and unexplained: %s" % (
            len(unexplained), ", ".join(unexplained[:10])))
    if isinstance(target, Workbook):
        changed = target.only_flags_changed()
        if changed:
            failures.append("the workbook changed beyond its flags: " + "; ".join(changed[:5]))

    # Recovery: after each fault (but those near the end, or once the list ran out) a write
    # follows within the limit.
    writes.sort()
    last_write = writes[-1] if writes else 0
    slowest = 0.0
    for ms, what in faults:
        if ms + RECOVERY_LIMIT_S * 1000 > min(end * 1000, last_write):
            continue
        at = bisect.bisect_right(writes, ms)
        delay = ((writes[at] - ms) / 1000.0) if at < len(writes) else float("inf")
        slowest = max(slowest, delay)
        if delay > RECOVERY_LIMIT_S:
            failures.append("no station wrote for %.1f s after: %s" % (delay, what))

    seconds = time.time() - start
    print("stations %d (%d take), serials written %d in %.0f s, station kills %d (%d more at aimed steps), "
          "takes killed %d" % (len(stations), len(takes), sum(phones.values()), seconds, kills, self_kills,
                               take_kills))
    print(target.figures())
    print("duplicates %d, not burned %d, gaps %d (explained by a fault a station reported or met %d, by a take "
          "killed while it ran %d, unexplained %d), slowest recovery %.1f s" % (
              len(twice), len(not_burned), len(gaps), len(gaps & explained), len(by_take), len(unexplained),
              slowest))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
