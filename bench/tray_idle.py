#!/usr/bin/env python3
"""The tray application's idle cost with its popup closed.

On a private Xvfb with trayer as the tray, runs the application (build/bench/bin/vantelo, with its
recorder) and, beside it in the same run, a bare Qt Widgets program with one tray icon redrawn
every 2 s (build/bench/bin/bare_tray). After a settling pause it measures each over the same
window: CPU time from /proc/<pid>/stat (the application alone, not its recorder) as a percentage
of one core, and PSS from /proc/<pid>/smaps_rollup. Everything it starts is ended before it exits.

With --history it first writes the last 15 minutes of a busy desktop (450 readings, the shape
bench/cli_history.py writes) into the application's journal, so the application starts with a full
history as it does after a restart.

With --breakdown it also prints PSS per mapping (from /proc/<pid>/smaps, grouped by file name, with
anonymous memory as [heap], [stack], [anon]) for both programs side by side, largest difference
first, so it shows where the application's extra memory lies.

Usage: flock /tmp/vantelo-build.lock python3 bench/tray_idle.py [--seconds 60] [--history] [--breakdown]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bench", "bin")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime (fields 14 and 15 of proc(5) stat), in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def pss_mb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no Pss line")


def wait_for_tray(env, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", "^panel$"], env=env, capture_output=True)
        if found.returncode == 0 and found.stdout.strip():
            return
        time.sleep(0.1)
    sys.exit("trayer did not show its panel")


def pss_by_mapping(pid):
    """kB of PSS per mapping name; a file mapping is named by its base name."""
    totals = {}
    name = "[anon]"
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(maxsplit=5)
            if not head:
                continue
            if "-" in head[0] and not head[0].endswith(":"):
                path = head[5].strip() if len(head) > 5 else ""
                if not path:
                    name = "[anon]"
                elif path.startswith("["):
                    name = path.split(":")[0] + ("]" if ":" in path else "")
                else:
                    name = os.path.basename(path.replace(" (deleted)", ""))
            elif head[0] == "Pss:":
                totals[name] = totals.get(name, 0) + int(head[1])
    return totals


def print_breakdown(app, bare, limit):
    names = set(app) | set(bare)
    rows = sorted(names, key=lambda n: app.get(n, 0) - bare.get(n, 0), reverse=True)
    print(f"{'mapping':40s} {'vantelo':>9s} {'bare_tray':>9s} {'diff':>9s}   (kB PSS)")
    shown = 0
    for n in rows:
        a, b = app.get(n, 0), bare.get(n, 0)
        if shown >= limit or abs(a - b) < 50:
            continue
        print(f"{n[:40]:40s} {a:9d} {b:9d} {a - b:+9d}")
        shown += 1
    rest = sum(app.get(n, 0) - bare.get(n, 0) for n in rows) - sum(
        app.get(n, 0) - bare.get(n, 0) for n in rows if abs(app.get(n, 0) - bare.get(n, 0)) >= 50)
    print(f"{'(smaller differences)':40s} {'':9s} {'':9s} {rest:+9d}")
    print(f"{'total':40s} {sum(app.values()):9d} {sum(bare.values()):9d} "
          f"{sum(app.values()) - sum(bare.values()):+9d}")


def stop_all(started):
    """Ends every process in `started`, the last started first."""
    for p in reversed(started):
        p.terminate()
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--history", action="store_true", help="start with 15 minutes in the journal")
    parser.add_argument("--breakdown", action="store_true", help="PSS per mapping, both programs")
    parser.add_argument("--rows", type=int, default=40, help="mappings shown by --breakdown")
    args = parser.parse_args()

    started = []
    with tempfile.TemporaryDirectory() as tmp:
        try:
            read_fd, write_fd = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                                     "-nolisten", "tcp"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
            started.append(xvfb)
            os.close(write_fd)
            display = ":" + os.read(read_fd, 32).decode().strip()
            os.close(read_fd)
            env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=tmp,
                       XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                       VANTELO_DATA_DIRECTORY=os.path.join(tmp, "data"),
                       DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(tmp, "no-bus"))
            env.pop("QT_QPA_PLATFORM", None)
            env.pop("WAYLAND_DISPLAY", None)
            os.chmod(tmp, 0o700)
            if args.history:
                sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
                from cli_history import write_journal
                write_journal(os.path.join(tmp, "data", "History"), 450, time.time())
            started.append(subprocess.Popen(["trayer", "--edge", "top", "--widthtype", "pixel", "--width", "300"],
                                            env=env, stderr=subprocess.DEVNULL))
            # Started before its tray is up, the application would open its dashboard instead.
            wait_for_tray(env)
            app = subprocess.Popen([os.path.join(BIN, "vantelo")], env=env, stderr=subprocess.DEVNULL)
            started.append(app)
            bare = subprocess.Popen([os.path.join(BIN, "bare_tray")], env=env, stderr=subprocess.DEVNULL)
            started.append(bare)
            time.sleep(args.settle)
            before = {p.pid: cpu_seconds(p.pid) for p in (app, bare)}
            t0 = time.monotonic()
            time.sleep(args.seconds)
            elapsed = time.monotonic() - t0
            for name, p in (("vantelo", app), ("bare_tray", bare)):
                if p.poll() is not None:
                    sys.exit(f"{name} ended during the measurement (status {p.returncode})")
                used = cpu_seconds(p.pid) - before[p.pid]
                print(f"{name:10s} cpu {100 * used / elapsed:6.3f} % of one core "
                      f"({1000 * used * 60 / elapsed:6.1f} ms per minute)  pss {pss_mb(p.pid):6.1f} MB")
            if args.breakdown:
                print_breakdown(pss_by_mapping(app.pid), pss_by_mapping(bare.pid), args.rows)
        finally:
            stop_all(started)


if __name__ == "__main__":
    main()
