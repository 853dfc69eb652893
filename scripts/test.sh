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
# The tests mostly wait on serial lines and timers (a whole run keeps about
# one core busy), so many run side by side.
TEST_JOBS=${TEST_JOBS:-$((JOBS * 4))}
# Line tables only (-g1): sanitizer reports and stacks keep their files and
# lines, and the build takes a sixth less time than with full debug data. The
# test programs themselves are built without optimisation (-O0): they are glue
# around the libraries, which keep -O1, and optimising them took half the
# build.
cmake -S . -B "$BUILD" -G Ninja -DVAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVAX_TEST_COMPILE_OPTIONS=-O0 >/dev/null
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
# without it), built and run while the tests run, which leave the processors
# mostly idle. Their report follows the tests'.
fuzz_log=$(mktemp)
bash scripts/fuzz.sh -q -t "${FUZZ_SECONDS:-4}" -j "$JOBS" >"$fuzz_log" 2>&1 &
fuzz_pid=$!
trap '[ -z "$fuzz_pid" ] || kill "$fuzz_pid" 2>/dev/null || true; rm -f "$fuzz_log"' EXIT
test_status=0
(cd "$BUILD" && ctest --output-on-failure -j "$TEST_JOBS" "$@") || test_status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
fuzz_pid=
# The build's lines only when something went wrong.
if [ "$fuzz_status" -eq 0 ]; then grep '^fuzz:' "$fuzz_log" || true; else cat "$fuzz_log"; fi
[ "$test_status" -eq 0 ] || exit "$test_status"
exit "$fuzz_status"
