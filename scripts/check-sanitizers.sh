#!/usr/bin/env bash
# The whole test suite built with the address and undefined-behaviour
# sanitizers (build-sanitize/). Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# Test discovery runs the test programs while building: the same options apply.
source scripts/sanitizer-env.sh
scripts/build-sanitize.sh
cd build-sanitize
ctest --output-on-failure --parallel "$(nproc)"
