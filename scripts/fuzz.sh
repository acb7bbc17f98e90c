#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 20), starting from its seeds
# in tests/fuzz/seeds/<target>/. New inputs go to a scratch folder; a finding
# is saved as crash-* in the current folder and fails the run.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
source scripts/sanitizer-env.sh
# Allocation stacks are what ASan spends most of a fuzz run on; a finding is
# re-run from its crash file for the full report.
export ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=0"
# Targets that write files (app files, archives) run three times faster in memory.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
scripts/build-sanitize.sh >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in build-sanitize/bin/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for name in "${targets[@]}"; do
  mkdir -p "$scratch/$name"
  echo "== fuzz_$name for ${seconds}s"
  status=0
  build-sanitize/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$scratch/$name" "tests/fuzz/seeds/$name" >"$scratch/$name.log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$scratch/$name.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$scratch/$name.log" >&2
    echo "fuzz_$name found a fault" >&2
    exit 1
  fi
done
