#!/usr/bin/env python3
"""A real journal's bytes per day: the recorder on this machine, its hour compressed as it would be.

Runs the bench build's recorder (build/bench/bin/vantelo --sampler <our pid>, a datagram socket as
its standard output) in a temporary data folder for --seconds, then writes every Reading it
journalled as one closed hour beside an empty newest hour and compresses it with
build/bench/bin/compress_hours, the recorder's own compressor. Prints bytes a Reading plain and
compressed, and what a day of Readings every 2 s comes to. Everything it starts is ended and its
folders removed.

Usage: python3 bench/journal_bytes.py [--seconds 600]
"""

import argparse
import glob
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build/bench/bin")
READINGS_A_DAY = 43200


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=600)
    args = parser.parse_args()

    data = tempfile.mkdtemp(prefix="vantelo-journal-bytes-")
    closed = tempfile.mkdtemp(prefix="vantelo-journal-bytes-closed-")
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM)
    recorder = None
    try:
        env = dict(os.environ, VANTELO_DATA_DIRECTORY=data)
        recorder = subprocess.Popen([os.path.join(BIN, "vantelo"), "--sampler", str(os.getpid())],
                                    stdout=theirs.fileno(), stdin=subprocess.DEVNULL, env=env)
        theirs.close()
        ours.settimeout(5)
        datagrams = 0
        end = time.monotonic() + args.seconds
        while time.monotonic() < end:
            try:
                ours.recv(1 << 20)
                datagrams += 1
            except socket.timeout:
                pass
        recorder.send_signal(signal.SIGTERM)
        recorder.wait(10)

        files = sorted(glob.glob(os.path.join(data, "**", "*.jsonl"), recursive=True))
        if not files:
            raise SystemExit("the recorder journalled nothing")
        lines = []
        for name in files:
            with open(name) as f:
                lines += f.read().splitlines()
        hour = int(os.path.basename(files[0]).split(".")[0])
        plain_path = os.path.join(closed, f"{hour - 1}.jsonl")
        with open(plain_path, "w") as f:
            f.write("\n".join(lines) + "\n")
        open(os.path.join(closed, f"{hour}.jsonl"), "w").close()
        plain = os.path.getsize(plain_path)
        subprocess.run([os.path.join(BIN, "compress_hours"), closed], check=True, stdout=subprocess.DEVNULL)
        compressed = sum(os.path.getsize(p) for p in glob.glob(os.path.join(closed, "*.zst")))
        n = len(lines)
        print(f"Readings received {datagrams}, journalled {n}")
        print(f"plain: {plain} B, {plain / n:.0f} B a Reading, {plain / n * READINGS_A_DAY / 1e6:.1f} MB a day")
        print(f"compressed: {compressed} B, {compressed / n:.0f} B a Reading, "
              f"{compressed / n * READINGS_A_DAY / 1e6:.1f} MB a day ({plain / compressed:.1f}x)")
    finally:
        if recorder and recorder.poll() is None:
            recorder.kill()
            recorder.wait()
        shutil.rmtree(data, ignore_errors=True)
        shutil.rmtree(closed, ignore_errors=True)


if __name__ == "__main__":
    main()
