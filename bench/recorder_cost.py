#!/usr/bin/env python3
"""The recorder's own cost on a crowded machine.

Starts about 700 idle processes, runs the recorder (build/bench/bin/vantelo --sampler <our pid>)
with a datagram socket as its standard output for at least 60 ticks, and reports its CPU time per
tick from /proc/<pid>/stat and its memory from /proc/<pid>/smaps_rollup. Beside it, over the same
ticks, runs the Sampler alone on the same cadence (build/bench/bin/sampler_cadence), the baseline
the loop's own cost shows against, and the kernel's floor (build/bench/bin/proc_floor: listing /proc
and one pread of each process's kept-open /proc/<pid>/stat per tick, nothing else; and the same
with a pread of each process's /proc/<pid>/io too), with the recorder's cost as a multiple of those
floors; then the back-to-back figures of bench_recorder_tick.
Everything it starts is ended and reaped before it exits.

Usage: flock /tmp/vantelo-build.lock python3 bench/recorder_cost.py [--ticks 60] [--extra 700]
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
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def proc_stat(pid):
    """utime, stime, cutime, cstime in seconds (fields 14-17 of proc(5) stat)."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    # fields[0] is field 3 (state), so field n is fields[n - 3].
    utime, stime, cutime, cstime = (int(fields[n - 3]) / CLOCK_TICKS for n in (14, 15, 16, 17))
    return utime, stime, cutime, cstime


def thread_runtime(pid):
    """Nanoseconds on the CPU summed over the live threads (first field of each schedstat)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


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


def sampler_benchmark():
    exe = os.path.join(ROOT, "build/bench/bin/bench_recorder_tick")
    if not os.access(exe, os.X_OK):
        return None
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=3"], capture_output=True,
                         text=True, check=True).stdout
    return json.loads(out)["benchmarks"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ticks", type=int, default=60)
    parser.add_argument("--extra", type=int, default=700)
    parser.add_argument("--executable", default=os.path.join(ROOT, "build/bench/bin/vantelo"))
    args = parser.parse_args()

    extras = []
    recorder = None
    baseline = None
    floor = None
    floor_io = None
    data = tempfile.TemporaryDirectory(prefix="vantelo-bench-")
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM)
    try:
        for _ in range(args.extra):
            extras.append(subprocess.Popen(["sleep", "3600"], stdin=subprocess.DEVNULL))
        process_count = sum(1 for name in os.listdir("/proc") if name.isdigit())

        env = dict(os.environ, VANTELO_DATA_DIRECTORY=data.name)
        recorder = subprocess.Popen([args.executable, "--sampler", str(os.getpid())], stdout=theirs.fileno(),
                                    stdin=subprocess.DEVNULL, env=env)
        theirs.close()
        ours.settimeout(30)
        baseline = subprocess.Popen([os.path.join(ROOT, "build/bench/bin/sampler_cadence"), str(os.getpid())],
                                    stdin=subprocess.DEVNULL)
        floor = subprocess.Popen([os.path.join(ROOT, "build/bench/bin/proc_floor"), str(os.getpid())],
                                 stdin=subprocess.DEVNULL)
        floor_io = subprocess.Popen([os.path.join(ROOT, "build/bench/bin/proc_floor"), str(os.getpid()), "--io"],
                                    stdin=subprocess.DEVNULL)

        ours.recv(1 << 20)  # the first Reading: start-up is behind us
        start_stat, start_run, start_wall = proc_stat(recorder.pid), thread_runtime(recorder.pid), time.monotonic()
        base_start, base_run_start = proc_stat(baseline.pid), thread_runtime(baseline.pid)
        floor_start, floor_run_start = proc_stat(floor.pid), thread_runtime(floor.pid)
        floor_io_run_start = thread_runtime(floor_io.pid)
        sizes = []
        delays = []
        for _ in range(args.ticks):
            datagram = ours.recv(1 << 20)
            sizes.append(len(datagram))
            delays.append(json.loads(datagram).get("recorderDelay", 0.0))
        end_stat, end_run, end_wall = proc_stat(recorder.pid), thread_runtime(recorder.pid), time.monotonic()
        base_end, base_run_end = proc_stat(baseline.pid), thread_runtime(baseline.pid)
        floor_end, floor_run_end = proc_stat(floor.pid), thread_runtime(floor.pid)
        floor_io_run_end = thread_runtime(floor_io.pid)
        mem = memory(recorder.pid)
        base_mem = memory(baseline.pid)
        for p in (recorder, baseline, floor, floor_io):
            p.send_signal(signal.SIGKILL)
            p.wait()
        recorder = baseline = floor = floor_io = None
        # Same crowd, recorder gone: what the Sampler alone costs per sample.
        benchmarks = sampler_benchmark()
    finally:
        for p in (recorder, baseline, floor, floor_io):
            if p:
                p.send_signal(signal.SIGKILL)
                p.wait()
        for p in extras:
            p.kill()
        for p in extras:
            p.wait()
        ours.close()
        data.cleanup()

    ticks = args.ticks
    own = (end_stat[0] + end_stat[1]) - (start_stat[0] + start_stat[1])
    children = (end_stat[2] + end_stat[3]) - (start_stat[2] + start_stat[3])
    print(f"processes on the machine: {process_count} ({args.extra} extra)")
    print(f"ticks measured: {ticks} over {end_wall - start_wall:.1f} s; Reading {min(sizes)}-{max(sizes)} bytes; "
          f"worst recorderDelay {max(delays) * 1000:.1f} ms")
    print(f"recorder CPU per tick (stat utime+stime): {own / ticks * 1000:.2f} ms "
          f"(user {(end_stat[0] - start_stat[0]) / ticks * 1000:.2f}, system {(end_stat[1] - start_stat[1]) / ticks * 1000:.2f})")
    print(f"recorder CPU per tick (schedstat, live threads): {(end_run - start_run) / ticks / 1e6:.2f} ms")
    print(f"reaped children CPU per tick: {children / ticks * 1000:.2f} ms")
    base = (base_end[0] + base_end[1]) - (base_start[0] + base_start[1])
    print(f"Sampler alone on the same cadence, same window (stat utime+stime): {base / ticks * 1000:.2f} ms per tick "
          f"(schedstat {(base_run_end - base_run_start) / ticks / 1e6:.2f} ms); "
          f"Rss {base_mem.get('Rss', 0) / 1024:.1f} MB, Pss {base_mem.get('Pss', 0) / 1024:.1f} MB")
    floor_cpu = (floor_end[0] + floor_end[1]) - (floor_start[0] + floor_start[1])
    floor_run = (floor_run_end - floor_run_start) / ticks / 1e6
    recorder_run = (end_run - start_run) / ticks / 1e6
    print(f"floor (list /proc, pread each kept-open stat), same window: {floor_run:.2f} ms per tick (schedstat; "
          f"stat utime+stime {floor_cpu / ticks * 1000:.2f} ms)")
    if floor_run > 0:
        print(f"recorder over the floor: {recorder_run / floor_run:.2f}x (schedstat)")
    floor_io_run = (floor_io_run_end - floor_io_run_start) / ticks / 1e6
    print(f"floor with io (pread each kept-open stat and io), same window: {floor_io_run:.2f} ms per tick (schedstat)")
    if floor_io_run > 0:
        print(f"recorder over the floor with io: {recorder_run / floor_io_run:.2f}x (schedstat)")
    print(f"memory: Rss {mem.get('Rss', 0) / 1024:.1f} MB, Pss {mem.get('Pss', 0) / 1024:.1f} MB "
          f"(anon {mem.get('Pss_Anon', 0) / 1024:.1f}, file {mem.get('Pss_File', 0) / 1024:.1f}), "
          f"peak Rss {mem.get('VmHWM', 0) / 1024:.1f} MB, threads {mem.get('Threads', 0)}")

    if benchmarks is None:
        print("bench_recorder_tick not built: no Sampler-alone figure to compare")
        return 0
    for b in benchmarks:
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        print(f"{b['name']}: CPU {b['cpu_time'] * unit:.2f} ms per sample, wall {b['real_time'] * unit:.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
