#!/usr/bin/env bash
# Builds the program, all tests and the fuzz targets with clang's address and
# undefined-behaviour sanitizers into build-sanitize/ (installing clang when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh clang-14 libclang-rt-14-dev

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-O1 $sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DMOKUREN_BUILD_BENCH=OFF -DMOKUREN_FUZZ=ON >/dev/null
cmake --build build-sanitize --parallel "$(nproc)"
