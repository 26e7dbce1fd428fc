#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; then, where clang and
# its libFuzzer runtime are present, builds the fuzz targets and runs each over its corpus once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
jobs=$(nproc)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUILVAR_SANITIZE=ON -DQUILVAR_BENCH=OFF
cmake --build build/test -j "$jobs"
cd build/test
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j "$jobs" --output-on-failure --no-tests=error

cd ../..
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
if command -v clang++ >/dev/null &&
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer -o "$probe/t" - 2>/dev/null; then
  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILVAR_FUZZ=ON -DQUILVAR_TESTS=OFF -DQUILVAR_BENCH=OFF
  cmake --build build/fuzz -j "$jobs" --target quilvar_fuzz
  # The targets' tests live in their own folder: the fuzz build makes no other tests.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/fuzz/fuzz -j "$jobs" --output-on-failure --no-tests=error
else
  echo "fuzz targets skipped: clang++ or its libFuzzer runtime is missing"
fi
