#!/usr/bin/env bash
# Runs every benchmark executable built under build/bench/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build/bench/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
