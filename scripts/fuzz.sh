#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 20), starting from its
# hand-made seeds in tests/fuzz/seeds/<target>/ and the corpus grown by earlier
# runs, with one worker per core (FUZZ_WORKERS=N to choose) sharing one corpus.
# The grown corpus stays outside the repository, in
# ${MOKUREN_FUZZ_CACHE:-${XDG_CACHE_HOME:-~/.cache}/mokuren/fuzz}/<target>/; a
# finding is saved as crash-* in the current folder and fails the run.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# FUZZ_RSS_LIMIT_MB (default 2048) is the memory a worker may take before its
# input counts as a finding.
set -euo pipefail
shopt -s nullglob
here="$PWD"
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-20}"
shift || true
workers="${FUZZ_WORKERS:-$(nproc)}"
source scripts/sanitizer-env.sh
# Allocation stacks are what ASan spends most of a fuzz run on; a finding is
# re-run from its crash file for the full report. A 64 MiB quarantine still
# holds the memory freed during hundreds of inputs, and recycles far faster
# than the default 256 MiB.
export ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=0:quarantine_size_mb=64"
# Targets that write files (app files, archives) run three times faster in memory.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
scripts/build-sanitize.sh >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in build-sanitize/bin/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi
cache="${MOKUREN_FUZZ_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mokuren/fuzz}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for name in "${targets[@]}"; do
  mkdir -p "$scratch/$name" "$cache/$name"
  echo "== fuzz_$name for ${seconds}s, $workers worker(s)"
  status=0
  # Each worker writes its own fuzz-N.log into the folder it runs in.
  (cd "$scratch/$name" &&
    "$root/build-sanitize/bin/fuzz_$name" -jobs="$workers" -workers="$workers" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb="${FUZZ_RSS_LIMIT_MB:-2048}" -print_final_stats=1 \
      -artifact_prefix="$here/" "$cache/$name" "$root/tests/fuzz/seeds/$name" >driver.log 2>&1) || status=$?
  logs=("$scratch/$name"/fuzz-*.log)
  awk -v workers="$workers" '
    /stat::number_of_executed_units/ { runs += $2 }
    /stat::peak_rss_mb/ { if ($2 > rss) rss = $2 }
    END { printf "executed: %d (%d worker(s)), peak RSS: %d MiB\n", runs, workers, rss }' "${logs[@]}" /dev/null
  if [ "$status" -ne 0 ]; then
    # The driver repeats each worker's log when the worker ends, and says why
    # a target that could not start left none.
    tail -n 120 "$scratch/$name/driver.log" >&2
    echo "fuzz_$name found a fault" >&2
    exit 1
  fi
done
