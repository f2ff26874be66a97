#!/usr/bin/env python3
"""The tray application's idle cost with its popup closed.

On a private Xvfb with trayer as the tray, runs the application (build/bench/bin/vantelo, with its
recorder) and, beside it in the same run, a bare Qt Widgets program with one tray icon redrawn
every 2 s (build/bench/bin/bare_tray). After a settling pause it measures each over the same
window: CPU time from /proc/<pid>/stat (the application alone, not its recorder) as a percentage
of one core, and PSS from /proc/<pid>/smaps_rollup. Everything it starts is ended before it exits.

Usage: flock /tmp/vantelo-build.lock python3 bench/tray_idle.py [--seconds 60]
"""

import argparse
import os
import subprocess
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=10)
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
            started.append(subprocess.Popen(["trayer", "--edge", "top", "--widthtype", "pixel", "--width", "300"],
                                            env=env, stderr=subprocess.DEVNULL))
            time.sleep(1)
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
                used = cpu_seconds(p.pid) - before[p.pid]
                print(f"{name:10s} cpu {100 * used / elapsed:6.3f} % of one core "
                      f"({1000 * used * 60 / elapsed:6.1f} ms per minute)  pss {pss_mb(p.pid):6.1f} MB")
        finally:
            for p in reversed(started):
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


if __name__ == "__main__":
    main()
