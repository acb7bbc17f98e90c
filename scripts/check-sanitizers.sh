#!/usr/bin/env bash
# Builds the program, all tests and the fuzz targets with clang's address and
# undefined-behaviour sanitizers into build-sanitize/, then runs the whole test
# suite there. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh clang-14 libclang-rt-14-dev

# Test discovery runs the test programs while building: the same options apply.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-O1 $sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DMOKUREN_BUILD_BENCH=OFF -DMOKUREN_FUZZ=ON >/dev/null
cmake --build build-sanitize --parallel "$(nproc)"
cd build-sanitize
ctest --output-on-failure --parallel "$(nproc)"
