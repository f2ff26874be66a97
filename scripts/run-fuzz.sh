#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for FUZZ_SECONDS (default 60) each, one after another, and
# fails when any of them finds a crash, a leak, a slow input or a memory blow-up. FUZZ_TARGETS
# (space-separated names) runs only those. Inputs found to cover new code are kept in
# build/fuzz/corpus/<target>, so later runs go on from there; a failing input is saved in
# build/fuzz/artifacts/<target>/ — copy it to tests/fuzz/regressions/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
seconds="${FUZZ_SECONDS:-60}"
# One /proc or sysfs file is at most a few pages and a Reading a few kB; journals and JSON tails
# get room for several lines.
declare -A maxLength=([journal]=65536 [compressed_hour]=262144 [json_file]=65536 [traffic]=16384 [proc_stat]=16384 [reading]=16384)
json=" reading journal recipe provider_reply json_file folder_cache "

rm -rf "$build/seeds"
"$build/bin/vantelo-fuzz-seeds" "$build/seeds" tests/fixtures

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a names <<<"$FUZZ_TARGETS"
else
  names=()
  for binary in "$build"/bin/fuzz_*; do names+=("${binary##*/fuzz_}"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for name in "${names[@]}"; do
  binary="$build/bin/fuzz_$name"
  if [ ! -x "$binary" ]; then
    echo "no fuzz target $name" >&2
    failed+=("$name")
    continue
  fi
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts" "$build/seeds/$name"
  dictionary=fuzz/dictionaries/numbers.dict
  if [[ "$json" == *" $name "* ]]; then dictionary=fuzz/dictionaries/json.dict; fi
  echo "== $name: ${seconds} s"
  # A single input taking 10 s, or the process passing 2 GB, counts as a failure like a crash.
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -max_len="${maxLength[$name]:-8192}" -dict="$dictionary" -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$corpus" "$build/seeds/$name" 2>"$build/$name.log"; then
    failed+=("$name")
    tail -n 60 "$build/$name.log" >&2
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/$name.log" | tr '\n' ' '
  echo
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzzing passed: ${names[*]}"
