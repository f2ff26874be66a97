#!/usr/bin/env python3
"""The recorder's own cost on a crowded machine, with its traffic helper, beside its floor and top.

Starts --extra idle processes (300 by default), then in the same window: the recorder
(build/bench/bin/vantelo --sampler <our pid>, with a datagram socket as its standard output; it
starts its resident traffic helper itself), the whole-Reading floor (build/bench/bin/reading_floor:
each tick lists /proc, preads every kept-open /proc/<pid>/stat and every system file a Reading
needs, kept open, plus statvfs, and nothing else), the process-list floor (reading_floor
--processes-only), the same with every process's /proc/<pid>/io too (--processes-only --io), the
Sampler alone on the same cadence (build/bench/bin/sampler_cadence) and `top -b -d 2` with its
output to /dev/null. Over --ticks Readings it reports each one's CPU per tick (utime + stime from
/proc/<pid>/stat, and the threads' schedstat run time), the helper's CPU (found as the recorder's
child, plus any it reaped) and the recorder + helper over the floor; then the memory of the
recorder and the helper. Everything it starts is ended and reaped before it exits.

Usage: vlock python3 bench/recorder_cost.py [--ticks 60] [--extra 300]
"""

import argparse
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build/bench/bin")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def proc_stat(pid):
    """utime, stime, cutime, cstime in seconds (fields 14-17 of proc(5) stat)."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    # fields[0] is field 3 (state), so field n is fields[n - 3].
    return tuple(int(fields[n - 3]) / CLOCK_TICKS for n in (14, 15, 16, 17))


def thread_runtime(pid):
    """Seconds on the CPU summed over the live threads (first field of each schedstat)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def children(pid):
    found = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/children") as f:
                found += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return found


def memory(pid):
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                values[parts[0].rstrip(":")] = int(parts[1])
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("VmHWM:", "Threads:")):
                key, value = line.split(":", 1)
                values[key] = int(value.split()[0])
    return values


class Watched:
    """CPU of one process between two snapshots: its own, and what it reaped."""

    def __init__(self, name, pid):
        self.name, self.pid = name, pid
        self.start = self.end = None

    def snap(self):
        stat = proc_stat(self.pid)
        return stat[0] + stat[1], stat[2] + stat[3], thread_runtime(self.pid)

    def per_tick(self, ticks):
        own = (self.end[0] - self.start[0]) / ticks * 1000
        reaped = (self.end[1] - self.start[1]) / ticks * 1000
        run = (self.end[2] - self.start[2]) / ticks * 1000
        return own, reaped, run


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ticks", type=int, default=60)
    parser.add_argument("--extra", type=int, default=300)
    parser.add_argument("--executable", default=os.path.join(BIN, "vantelo"))
    args = parser.parse_args()

    extras, started = [], []
    data = tempfile.TemporaryDirectory(prefix="vantelo-bench-")
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM)
    devnull = open(os.devnull, "w")
    try:
        for _ in range(args.extra):
            extras.append(subprocess.Popen(["sleep", "3600"], stdin=subprocess.DEVNULL))
        process_count = sum(1 for name in os.listdir("/proc") if name.isdigit())

        env = dict(os.environ, VANTELO_DATA_DIRECTORY=data.name)
        recorder = subprocess.Popen([args.executable, "--sampler", str(os.getpid())], stdout=theirs.fileno(),
                                    stdin=subprocess.DEVNULL, env=env)
        started.append(recorder)
        theirs.close()
        ours.settimeout(30)
        me = str(os.getpid())
        others = {
            "floor, whole Reading": [os.path.join(BIN, "reading_floor"), me],
            "floor, process list only": [os.path.join(BIN, "reading_floor"), "--processes-only", me],
            "floor, process list + io": [os.path.join(BIN, "reading_floor"), "--processes-only", "--io", me],
            "Sampler alone": [os.path.join(BIN, "sampler_cadence"), me],
            "top -b -d 2": ["top", "-b", "-d", "2"],
        }
        watched = {}
        for name, command in others.items():
            p = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=devnull, stderr=devnull)
            started.append(p)
            watched[name] = Watched(name, p.pid)

        ours.recv(1 << 20)  # the first Reading: start-up is behind us
        # The helper answers its first collection at start; wait until it is there.
        deadline = time.monotonic() + 20
        helpers = []
        while not helpers and time.monotonic() < deadline:
            helpers = children(recorder.pid)
            time.sleep(0.05)
        if len(helpers) != 1:
            sys.exit(f"expected one traffic helper under the recorder, found {helpers}")
        watched = {"recorder": Watched("recorder", recorder.pid), "traffic helper": Watched("helper", helpers[0]),
                   **watched}
        for w in watched.values():
            w.start = w.snap()
        start_wall = time.monotonic()
        sizes, delays = [], []
        for _ in range(args.ticks):
            datagram = ours.recv(1 << 20)
            sizes.append(len(datagram))
            delays.append(json.loads(datagram).get("recorderDelay", 0.0))
        for w in watched.values():
            w.end = w.snap()
        wall = time.monotonic() - start_wall
        still = children(recorder.pid)
        mem = memory(recorder.pid)
        helper_mem = memory(helpers[0])
    finally:
        for p in started:
            p.send_signal(signal.SIGKILL)
            p.wait()
        for p in extras:
            p.kill()
        for p in extras:
            p.wait()
        ours.close()
        devnull.close()
        data.cleanup()

    ticks = args.ticks
    print(f"processes on the machine: {process_count} ({args.extra} extra)")
    print(f"ticks measured: {ticks} over {wall:.1f} s; Reading {min(sizes)}-{max(sizes)} bytes; "
          f"worst recorderDelay {max(delays) * 1000:.1f} ms; helper restarts: {0 if still == helpers else 'yes'}")
    print("CPU per tick, ms: own (stat utime+stime) / reaped children / threads' run time (schedstat)")
    for name, w in watched.items():
        own, reaped, run = w.per_tick(ticks)
        print(f"  {name:26} {own:6.2f} / {reaped:5.2f} / {run:6.2f}")
    rec, helper = watched["recorder"].per_tick(ticks), watched["traffic helper"].per_tick(ticks)
    floor = watched["floor, whole Reading"].per_tick(ticks)
    both_stat = rec[0] + rec[1] + helper[0] + helper[1]
    both_run = rec[2] + helper[2]
    print(f"recorder + helper per sample: {both_stat:.2f} ms (stat), {both_run:.2f} ms (schedstat, live threads)")
    print(f"over the whole-Reading floor: {both_stat / floor[0]:.2f}x (stat), {both_run / floor[2]:.2f}x (schedstat)")
    print(f"recorder memory: Rss {mem.get('Rss', 0) / 1024:.1f} MB, Pss {mem.get('Pss', 0) / 1024:.1f} MB, "
          f"peak Rss {mem.get('VmHWM', 0) / 1024:.1f} MB, threads {mem.get('Threads', 0)}; "
          f"helper Rss {helper_mem.get('Rss', 0) / 1024:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
