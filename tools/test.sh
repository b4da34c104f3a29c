#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build (warnings as errors, the
# benchmarks compiled too), then the core's tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a compile of the fuzz targets with clang.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/install-deps.sh"

"$root/tools/build.sh" "$root/build" -DVESTREL_WERROR=ON -DVESTREL_BUILD_BENCH=ON
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

"$root/tools/build.sh" "$root/build-sanitize" -DVESTREL_SANITIZE=ON -DVESTREL_BUILD_GUI=OFF
(cd "$root/build-sanitize" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j"$jobs")

"$root/tools/build.sh" "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++-14 -DVESTREL_BUILD_FUZZ=ON \
  -DVESTREL_BUILD_GUI=OFF -DBUILD_TESTING=OFF
