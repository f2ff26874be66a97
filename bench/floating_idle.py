#!/usr/bin/env python3
"""What open floating panels add to the application's idle cost.

Starts two copies of the application (build/bench/bin/vantelo, each with its own recorder, data
and settings), each on its own private Xvfb with openbox as the window manager and trayer as the
tray. In the second copy it tears off panels the way a user does: it clicks a tray icon, drags a
handle out of the inspector with xdotool and closes the inspector, for each panel (by default the
chip meter and a saved gauge). After a settling pause it measures both copies over the same window, CPU time
from /proc/<pid>/stat (the application alone, not its recorder) as a percentage of one core, and
prints the difference per open panel.

Usage: flock /tmp/vantelo-build.lock python3 bench/floating_idle.py [--seconds 60] [--history]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tray_idle import BIN, cpu_seconds, pss_mb, stop_all  # noqa: E402

GAUGE = "Busy cores"
HANDLES = {"chip": "Float CPU and GPU", "gauge": "Float " + GAUGE, "network": "Float Network throughput"}


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.split()


def wait(predicate, what, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"timed out waiting for {what}")


def geometry(env, window):
    out = {}
    for line in subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                               capture_output=True, text=True).stdout.splitlines():
        key, _, value = line.partition("=")
        out[key] = int(value) if value.isdigit() else value
    return out


def start_xvfb(started, attempts=5):
    """A private X server on a free display; its name. Another server may take the display it
    chose between its check and its start, so it tries again."""
    for _ in range(attempts):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 32)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if number.strip() and xvfb.poll() is None:
            started.append(xvfb)
            return ":" + number.decode().strip()
        xvfb.wait()
    sys.exit("Xvfb did not start")


class Desktop:
    """Xvfb, openbox and trayer, and one copy of the application on them."""

    def __init__(self, tmp, started, history):
        display = start_xvfb(started)
        os.makedirs(os.path.join(tmp, "runtime"), mode=0o700)
        self.env = dict(os.environ, DISPLAY=display, HOME=tmp, XDG_RUNTIME_DIR=os.path.join(tmp, "runtime"),
                        XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                        VANTELO_DATA_DIRECTORY=os.path.join(tmp, "data"), VANTELO_NAMED_HANDLES="1",
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(tmp, "no-bus"))
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        gauges = os.path.join(tmp, "data", "Gauges")
        os.makedirs(gauges)
        with open(os.path.join(gauges, "busy.json"), "w") as f:
            json.dump({"version": 1, "title": GAUGE, "sensor": "cpu", "chart": "area", "pane": "Network"}, f)
        if history:
            from cli_history import write_journal
            write_journal(os.path.join(tmp, "data", "History"), 450, time.time())
        started.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stderr=subprocess.DEVNULL))
        wait(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                                   capture_output=True, text=True).stdout, "openbox")
        started.append(subprocess.Popen(["trayer", "--edge", "top", "--widthtype", "pixel", "--width", "300"],
                                        env=self.env, stderr=subprocess.DEVNULL))
        wait(lambda: xdo(self.env, "search", "--name", "^panel$"), "trayer")
        self.app = subprocess.Popen([os.path.join(BIN, "vantelo")], env=self.env, stderr=subprocess.DEVNULL)
        started.append(self.app)

    def icons(self):
        out = []
        for w in xdo(self.env, "search", "--onlyvisible", "--class", "vantelo"):
            g = geometry(self.env, w)
            if 1 < g.get("WIDTH", 0) <= 32 and g.get("HEIGHT", 0) <= 32:
                out.append(g)
        return out if len(out) == 2 else None

    def inspector(self):
        found = xdo(self.env, "search", "--onlyvisible", "--name", "^Vantelo Inspector$")
        return found[0] if found else None

    def handle(self, kind):
        """The handle's place, as the application publishes it on the inspector's window."""
        popup = self.inspector()
        if not popup:
            return None
        prop = "_VANTELO_" + HANDLES[kind].replace(" ", "_")
        out = subprocess.run(["xprop", "-id", popup, prop], env=self.env, capture_output=True, text=True).stdout
        if '"' not in out:
            return None
        return [int(v) for v in out.split('"')[1].split()]

    def tear_off(self, kinds):
        icons = wait(self.icons, "the tray icons")
        for n, kind in enumerate(kinds):
            place = None
            for icon in icons:
                # A click right after the inspector closed on the same icon counts as the closing click.
                time.sleep(0.5)
                xdo(self.env, "mousemove", str(icon["X"] + icon["WIDTH"] // 2), str(icon["Y"] + icon["HEIGHT"] // 2),
                    "click", "1")
                wait(self.inspector, "the inspector")
                deadline = time.monotonic() + 3
                while not place and time.monotonic() < deadline:
                    place = self.handle(kind)
                    time.sleep(0.1)
                if place:
                    break
                xdo(self.env, "key", "Escape")
                wait(lambda: not self.inspector(), "the inspector to close")
            if not place:
                sys.exit("no handle " + HANDLES[kind])
            x, y = place[0] + place[2] // 2, place[1] + place[3] // 2
            xdo(self.env, "mousemove", str(x), str(y), "mousedown", "1")
            for step in range(1, 7):
                xdo(self.env, "mousemove", str(x - (x - 250 - 420 * n) * step // 6), str(y + (450 - y) * step // 6))
            xdo(self.env, "mouseup", "1")
            time.sleep(0.5)
            xdo(self.env, "key", "Escape")
            wait(lambda: not self.inspector(), "the inspector to close")
            wait(lambda: len(self.panels()) == n + 1, f"panel {n + 1} to open")

    def panels(self):
        return [w for w in xdo(self.env, "search", "--onlyvisible", "--class", "vantelo")
                if geometry(self.env, w).get("WIDTH", 0) > 100]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--history", action="store_true", help="start with 15 minutes in the journal")
    parser.add_argument("--panels", default="chip,gauge", help="comma-separated: chip, gauge, network")
    args = parser.parse_args()
    kinds = [k for k in args.panels.split(",") if k]

    started = []
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        try:
            os.chmod(a, 0o700)
            os.chmod(b, 0o700)
            tray_only = Desktop(a, started, args.history)
            floating = Desktop(b, started, args.history)
            wait(tray_only.icons, "the first copy's tray icons")
            floating.tear_off(kinds)
            time.sleep(args.settle)
            copies = (("tray only", tray_only.app), (f"{len(kinds)} panels", floating.app))
            before = {p.pid: cpu_seconds(p.pid) for _, p in copies}
            t0 = time.monotonic()
            time.sleep(args.seconds)
            elapsed = time.monotonic() - t0
            used = {}
            for name, p in copies:
                if p.poll() is not None:
                    sys.exit(f"{name} ended during the measurement (status {p.returncode})")
                used[name] = 100 * (cpu_seconds(p.pid) - before[p.pid]) / elapsed
                print(f"{name:10s} cpu {used[name]:6.3f} % of one core  pss {pss_mb(p.pid):6.1f} MB")
            extra = used[copies[1][0]] - used[copies[0][0]]
            print(f"each open panel adds {extra / max(len(kinds), 1):6.3f} % of one core "
                  f"({', '.join(kinds)}; target below 0.2 %)")
        finally:
            stop_all(started)


if __name__ == "__main__":
    main()
