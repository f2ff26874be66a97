#!/usr/bin/env python3
"""How long `vantelo-cli history --since 24h` takes over a full day's journal, and its peak memory.

Writes 43 200 readings (one every 2 s for 24 hours, ending now) shaped like a busy desktop's as the
recorder writes them: 36 processes of which a few are busy, a dozen processCPU entries, 16 cores,
four links, a traffic sample and every optional field, the figures varying from Reading to Reading
as measured ones do (about 3.5 KB a line), into hour files of a temporary data directory. With
--compressed every hour but the newest is then compressed as the recorder leaves a closed hour
(build/bench/bin/compress_hours), and the day's bytes on disk are printed. Then runs the release
build's vantelo-cli over it several times in the chosen form with its output to /dev/null and
reports each wall-clock time and the best, and the largest resident set. In the same run it times
`cat` of the same files to /dev/null (`zstdcat` of the compressed ones), the floor any reader of
them pays, and, with --baseline, another vantelo-cli (an older build) over the same files.

With --new-names N every Reading names N processes never seen before (one hour of that is the
test of an OpenMetrics history whose memory must not grow with the names). The temporary directory
is removed at the end.

Usage: vlock python3 bench/cli_history.py [--runs 5] [--format json|table|csv|top|openmetrics]
       [--compressed] [--lines 43200] [--new-names 0] [--cli build/bench/bin/vantelo-cli]
       [--baseline other/vantelo-cli]
"""

import argparse
import json
import os
import random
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


def measured(rng, scale):
    """A figure as the recorder writes one it computed: the shortest text of a double."""
    return rng.random() * scale


def reading(date, i, new_names=0):
    rng = random.Random(i)
    busy = set(rng.sample(range(36), 6))
    processes = [{"pid": 1000 + k, "name": f"process-{k}",
                  "cpu": measured(rng, 40) if k in busy else 0,
                  "resident": 4096 * (300 * (k + 1) + (i // 60) % 7 * k)} for k in range(36)]
    process_cpu = {f"name/{k}": measured(rng, 20) for k in range(12)}
    for n in range(new_names):
        process_cpu[f"job-{i}-{n}"] = measured(rng, 5)
    return {
        "date": date - REFERENCE, "session": "6BA7B810-9DAD-41D1-80B4-00C04FD430C8",
        "cpu": measured(rng, 100), "user": measured(rng, 60), "system": measured(rng, 30),
        "cores": [measured(rng, 100) for _ in range(16)],
        "processes": processes,
        "processCPU": process_cpu,
        "memory": 4096 * (2000000 + i % 5000), "wired": 4096 * (300000 + i % 300), "compressed": 0,
        "swap": 4096 * 25000, "pressure": 1, "thermal": 0, "interface": "eth0 + wlan0",
        "received": 1234567890123 + 5000 * i, "sent": 98765432101 + 700 * i,
        "rx": measured(rng, 20000), "tx": measured(rng, 2000),
        "links": [
            {"device": "eth0", "transport": "Ethernet", "received": 1234567890123 + 5000 * i,
             "sent": 98765432101 + 700 * i, "down": measured(rng, 20000), "up": measured(rng, 2000)},
            {"device": "usb0", "transport": "USB Ethernet", "received": 1000, "sent": 2000},
            {"device": "wlan0", "transport": "Wi-Fi", "received": 18446744073709551615,
             "sent": 9223372036854775808, "down": measured(rng, 500), "up": measured(rng, 100)},
            {"device": "wwan0", "transport": "Cellular", "received": 0, "sent": 0, "down": 0.0, "up": 0.0},
        ],
        "defaultDevice": "eth0", "clusterMHz": {"ECPU": measured(rng, 2000), "PCPU": measured(rng, 3500)},
        "traffic": {"date": date - REFERENCE - 0.5 - 2 * (i % 4),
                    "rows": [{"name": "firefox", "down": measured(rng, 5000), "up": measured(rng, 500)},
                             {"name": "ssh", "down": measured(rng, 50), "up": measured(rng, 50)}]},
        "recorderDelayDate": date - REFERENCE - 0.0005, "recorderDelay": measured(rng, 0.002),
        "swapOutPagesPerSecond": 0, "diskCapacity": 499963174912, "diskFree": 123456789504 - 4096 * (i // 30),
        "diskRead": measured(rng, 100000), "diskWrite": measured(rng, 400000), "gpu": measured(rng, 30),
        "battery": 87.5,
    }


def write_journal(history, count, now, new_names=0):
    os.makedirs(history)
    files = {}
    for i in range(count - 1, -1, -1):
        date = now - 2.0 * i - 1.0
        hour = int(date) // 3600
        if hour not in files:
            files[hour] = open(os.path.join(history, f"{hour}.jsonl"), "w")
        files[hour].write(json.dumps(reading(date, i, new_names), separators=(",", ":")) + "\n")
    for f in files.values():
        f.close()


FORMS = {"json": ["--json"], "table": [], "csv": ["--csv"], "top": ["--top", "10"], "openmetrics": ["--openmetrics"]}


def timed_runs(label, command, env, runs):
    times, peaks = [], []
    for _ in range(runs):
        with open(os.devnull, "w") as sink:
            done, elapsed, peak = run_measured(command, env, sink)
        if done.returncode != 0:
            sys.exit(f"{label} failed ({done.returncode}): {done.stderr}")
        times.append(elapsed)
        peaks.append(peak)
    print(f"{label}: " + ", ".join(f"{t:.3f} s" for t in times) + f"; best {min(times):.3f} s; "
          f"largest resident set {max(peaks):.1f} MB")
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--lines", type=int, default=43200)
    parser.add_argument("--format", choices=sorted(FORMS), default="json")
    parser.add_argument("--compressed", action="store_true")
    parser.add_argument("--new-names", type=int, default=0)
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bench", "bin", "vantelo-cli"))
    parser.add_argument("--baseline")
    args = parser.parse_args()
    for cli in [args.cli] + ([args.baseline] if args.baseline else []):
        if not os.access(cli, os.X_OK):
            sys.exit(f"no executable at {cli}; build it with: cmake --preset bench && cmake --build --preset bench")

    data = tempfile.mkdtemp(prefix="vantelo-cli-bench-")
    history = os.path.join(data, "History")
    try:
        written = time.time()
        write_journal(history, args.lines, written, args.new_names)
        size = sum(os.path.getsize(os.path.join(history, f)) for f in os.listdir(history))
        print(f"journal: {args.lines} lines, {size / 1e6:.1f} MB of JSON in {len(os.listdir(history))} files")
        if args.compressed:
            compressor = os.path.join(ROOT, "build", "bench", "bin", "compress_hours")
            plain, compressed = map(int, subprocess.run([compressor, history], check=True, capture_output=True,
                                                        text=True).stdout.split())
            on_disk = sum(os.path.getsize(os.path.join(history, f)) for f in os.listdir(history))
            print(f"closed hours compressed: {plain / 1e6:.1f} MB to {compressed / 1e6:.2f} MB "
                  f"({plain / compressed:.1f}x, {compressed / (args.lines * (1 - 1800 / args.lines)):.0f} B a Reading); "
                  f"the day on disk with its newest hour plain: {on_disk / 1e6:.1f} MB")
        env = dict(os.environ, VANTELO_DATA_DIRECTORY=data)
        command = [args.cli, "history", "--since", "24h"] + FORMS[args.format]
        files = sorted(os.path.join(history, f) for f in os.listdir(history))
        zst_files = [f for f in files if f.endswith(".zst")]
        # zstd -dcf passes a plain file through as it stands.
        floor = (["zstd", "-dcqf", "--"] if zst_files else ["cat", "--"]) + files
        best = timed_runs(f"history --since 24h {' '.join(FORMS[args.format])}".rstrip(), command, env, args.runs)
        floor_best = timed_runs("the same files to /dev/null (" + ("zstdcat, " if zst_files else "") + "cat)", floor,
                                env, args.runs)
        print(f"history over that: {best / floor_best:.1f}x")
        if args.baseline:
            timed_runs(f"baseline {args.baseline}", [args.baseline] + command[1:], env, args.runs)
        check = subprocess.run(command, env=env, capture_output=True)
        if args.format == "openmetrics":
            samples = sum(1 for line in check.stdout.splitlines() if not line.startswith(b"#"))
            print(f"samples written: {samples}, {len(check.stdout) / 1e6:.1f} MB")
            if not check.stdout.endswith(b"# EOF\n"):
                sys.exit("the exposition does not end with # EOF")
            return
        if args.format != "json":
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
