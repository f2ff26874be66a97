#!/usr/bin/env python3
"""How long `vantelo-cli history --since 24h --json` (or `--openmetrics`) takes over a full day's journal.

Writes 43 200 readings (one every 2 s for 24 hours, ending now) shaped like a busy desktop's:
36 processes, a dozen processCPU entries, four links, a traffic sample and every optional field,
about 4 KB a line, into hour files of a temporary data directory. Then runs the release build's
vantelo-cli over it several times with its output to /dev/null and reports each wall-clock time
and the best, and the largest resident set. In the same run it times `cat` of the same hour files
to /dev/null, the floor any reader of them pays, and prints the CLI's best over cat's best. The
temporary directory is removed at the end.

With --format openmetrics it times the backfill file instead, which gathers the whole day before
writing it, and checks that it ends with "# EOF".

Usage: flock /tmp/vantelo-build.lock python3 bench/cli_history.py [--runs 5] [--format json|openmetrics]
       [--cli build/bench/bin/vantelo-cli]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCE = 978307200.0  # 2001-01-01 UTC, the journal's date origin


# A child started from this process inherits its high-water mark on Linux (the resident set survives
# into the child until exec, and the kernel keeps the larger figure), and the journal written above
# makes it large. So each measured command runs from a small launcher, whose own child's peak is the
# command's own.
LAUNCHER = """
import os, sys, time
start = time.perf_counter()
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
elapsed = time.perf_counter() - start
os.write(int(sys.argv[1]), f"{elapsed} {usage.ru_maxrss}\\n".encode())
sys.exit(os.waitstatus_to_exitcode(status))
"""


def run_measured(command, env, stdout):
    """Runs command; returns (completed process, wall seconds, peak resident set in MB)."""
    read, write = os.pipe()
    try:
        done = subprocess.run([sys.executable, "-c", LAUNCHER, str(write)] + command, env=env, stdout=stdout,
                              stderr=subprocess.PIPE, text=True, pass_fds=(write,))
    finally:
        os.close(write)
    with os.fdopen(read) as report:
        elapsed, peak = report.read().split()
    return done, float(elapsed), int(peak) / 1024


def reading(date, i):
    processes = [{"pid": 1000 + k, "name": f"process-{k}", "cpu": round(0.37 * k + (i % 7) * 0.01, 6),
                  "resident": 1.5e6 * (k + 1)} for k in range(36)]
    return {
        "date": date - REFERENCE, "session": "6BA7B810-9DAD-41D1-80B4-00C04FD430C8",
        "cpu": 23.456789, "user": 15.1, "system": 8.356789,
        "cores": [3.125 * k + 0.1 for k in range(16)],
        "processes": processes,
        "processCPU": {f"name/{k}": 1.0 / (k + 3) for k in range(12)},
        "memory": 8.123e9, "wired": 1.2e9, "compressed": 3.0e8, "swap": 1.0e8,
        "pressure": 1, "thermal": 0, "interface": "eth0 + wlan0",
        "received": 1.234e12, "sent": 5.6e11, "rx": 12345.6, "tx": 789.1,
        "links": [
            {"device": "eth0", "transport": "Ethernet", "received": 1234567890123, "sent": 98765432101,
             "down": 12000.5, "up": 700.25},
            {"device": "usb0", "transport": "USB Ethernet", "received": 1000, "sent": 2000},
            {"device": "wlan0", "transport": "Wi-Fi", "received": 18446744073709551615,
             "sent": 9223372036854775808, "down": 345.1, "up": 89.9},
            {"device": "wwan0", "transport": "Cellular", "received": 0, "sent": 0, "down": 0.0, "up": 0.0},
        ],
        "defaultDevice": "eth0", "clusterMHz": {"ECPU": 1020.5, "PCPU": 3204.25},
        "traffic": {"date": date - REFERENCE - 0.5, "rows": [{"name": "firefox", "down": 4000.5, "up": 300},
                                                             {"name": "ssh", "down": 12, "up": 40.75}]},
        "recorderDelayDate": date - REFERENCE - 0.01, "recorderDelay": 0.0123,
        "swapOutPagesPerSecond": 0.5, "diskCapacity": 4.99e11, "diskFree": 1.23e11,
        "diskRead": 4096.0, "diskWrite": 81920.5, "gpu": 12.0, "battery": 87.5,
    }


def write_journal(history, count, now):
    os.makedirs(history)
    files = {}
    for i in range(count - 1, -1, -1):
        date = now - 2.0 * i - 1.0
        hour = int(date) // 3600
        if hour not in files:
            files[hour] = open(os.path.join(history, f"{hour}.jsonl"), "w")
        files[hour].write(json.dumps(reading(date, i), separators=(",", ":")) + "\n")
    for f in files.values():
        f.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--lines", type=int, default=43200)
    parser.add_argument("--format", choices=["json", "openmetrics"], default="json")
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bench", "bin", "vantelo-cli"))
    args = parser.parse_args()
    if not os.access(args.cli, os.X_OK):
        sys.exit(f"no executable at {args.cli}; build it with: cmake --preset bench && cmake --build --preset bench")

    data = tempfile.mkdtemp(prefix="vantelo-cli-bench-")
    try:
        written = time.time()
        write_journal(os.path.join(data, "History"), args.lines, written)
        size = sum(os.path.getsize(os.path.join(data, "History", f)) for f in os.listdir(os.path.join(data, "History")))
        print(f"journal: {args.lines} lines, {size / 1e6:.1f} MB in {len(os.listdir(os.path.join(data, 'History')))} files")
        env = dict(os.environ, VANTELO_DATA_DIRECTORY=data)
        command = [args.cli, "history", "--since", "24h", "--" + args.format]
        hour_files = sorted(os.path.join(data, "History", f) for f in os.listdir(os.path.join(data, "History")))
        times, cat_times, peaks = [], [], []
        for _ in range(args.runs):
            with open(os.devnull, "w") as sink:
                catted, elapsed, _ = run_measured(["cat"] + hour_files, env, sink)
                if catted.returncode != 0:
                    sys.exit(f"cat failed ({catted.returncode}): {catted.stderr}")
                cat_times.append(elapsed)
                done, elapsed, peak = run_measured(command, env, sink)
                times.append(elapsed)
                peaks.append(peak)
            if done.returncode != 0:
                sys.exit(f"vantelo-cli failed ({done.returncode}): {done.stderr}")
        print(f"history --since 24h --{args.format}: " + ", ".join(f"{t:.3f} s" for t in times) +
              f"; best {min(times):.3f} s")
        print("cat of the same files: " + ", ".join(f"{t:.3f} s" for t in cat_times) + f"; best {min(cat_times):.3f} s")
        print(f"history over cat: {min(times) / min(cat_times):.1f}x")
        print(f"largest resident set of any run: {max(peaks):.1f} MB")
        check = subprocess.run(command, env=env, capture_output=True)
        if args.format == "openmetrics":
            samples = sum(1 for line in check.stdout.splitlines() if not line.startswith(b"#"))
            print(f"samples written: {samples}, {len(check.stdout) / 1e6:.1f} MB")
            if not check.stdout.endswith(b"# EOF\n"):
                sys.exit("the exposition does not end with # EOF")
            return
        printed = check.stdout.count(b"\n")
        print(f"lines printed: {printed}")
        # The day is counted back from each run's own now, so lines written more than 24 h before
        # it fall out: one per 2 s since the journal was written.
        aged = int((time.time() - written) / 2) + 1
        if not args.lines - aged <= printed <= args.lines:
            sys.exit(f"printed {printed} lines; expected {args.lines} less at most {aged} aged out")
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
