#!/usr/bin/env bash
# Installs what is missing, builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the fuzz targets briefly, and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DVAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# The fuzz targets, a few seconds each on their seed corpora (clang; skipped
# without it). Run before the tests so that the test summary comes last.
fuzz_status=0
bash scripts/fuzz.sh -q -t "${FUZZ_SECONDS:-4}" -j "$JOBS" || fuzz_status=$?
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" "$@"
exit "$fuzz_status"
