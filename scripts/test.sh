#!/usr/bin/env bash
# Installs what is missing, builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the fuzz targets briefly, and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# The test command also needs the mingw-w64 cross-compiler and Wine: the Win32
# serial back end is cross-built and tried under Wine (tests/win32).
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64
BUILD=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
# Line tables only (-g1): sanitizer reports and stacks keep their files and
# lines, and the build takes a sixth less time than with full debug data.
cmake -S . -B "$BUILD" -G Ninja -DVAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# A private Wine prefix for the Win32 serial test, made quietly without a
# display (its test fixture would make it too, inside the test's time).
wine=$(sed -n 's/^VAX_WINE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
server=$(sed -n 's/^VAX_WINESERVER:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
if [ -x "$wine" ] && [ -x "$server" ]; then
  abs=$(cd "$BUILD" && pwd)
  bash tests/win32/wineprefix.sh "$abs/wineprefix" "$abs/wineprefix-com1" "$wine" "$server" >/dev/null
fi
# The fuzz targets, a few seconds each on their seed corpora (clang; skipped
# without it). Run before the tests so that the test summary comes last.
fuzz_status=0
bash scripts/fuzz.sh -q -t "${FUZZ_SECONDS:-4}" -j "$JOBS" || fuzz_status=$?
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" "$@"
exit "$fuzz_status"
