#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang) and runs each on its seed corpus.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [-q] [TARGET...]
#
#   -t  seconds per target (default 600)
#   -j  targets run at once, and build jobs (default 3)
#   -q  quick build without optimisation (CI: builds in half the time, runs
#       slower)
#
# Each target names, in lines "// reach: NAME..." of its source, the functions
# it exists for (qualified, without parameters); before it is fuzzed, its
# seeds (fuzz/corpus/<target>/) run once and must run every one of them
# (fuzz/reach.cpp tells what they ran; those named that they reached are in
# build-fuzz/logs/<target>.reached).
#
# New inputs go to build-fuzz/corpus/<target>/ (kept between runs, so a later
# campaign goes on from there), findings to build-fuzz/findings/<target>/,
# the fuzzer's output to build-fuzz/logs/<target>.log. Exits non-zero when a
# target found something or its seeds do not reach a function it names.
# Without a compiler that builds libFuzzer targets it says so and exits 0.
# FUZZ_BUILD_DIR overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_EACH=600
JOBS=3
BUILD_TYPE=RelWithDebInfo
while getopts "t:j:q" opt; do
  case $opt in
    t) SECONDS_EACH=$OPTARG ;;
    j) JOBS=$OPTARG ;;
    q) BUILD_TYPE=Debug ;;
    *) sed -n '2,22p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
CXX_FUZZ=${CXX_FUZZ:-clang++}

if ! command -v "$CXX_FUZZ" >/dev/null; then
  echo "fuzz: $CXX_FUZZ not found, fuzz targets skipped"
  exit 0
fi
cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >"$BUILD.configure.log" 2>&1 || {
  cat "$BUILD.configure.log"; exit 1; }
rm -f "$BUILD.configure.log"
if [ ! -s "$BUILD/targets.txt" ]; then
  echo "fuzz: $CXX_FUZZ cannot build libFuzzer targets, fuzz targets skipped"
  exit 0
fi
cmake --build "$BUILD" -j "$JOBS"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <"$BUILD/targets.txt"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/cmake/lsan.supp}
export QT_QPA_PLATFORM=offscreen
# In an optimised build the seeds' reach names functions through the
# sanitizers' symbolizer: LLVM's when it is there, else binutils' addr2line.
REACH_ASAN_OPTIONS=$ASAN_OPTIONS
if ! command -v llvm-symbolizer >/dev/null && command -v addr2line >/dev/null; then
  REACH_ASAN_OPTIONS=$ASAN_OPTIONS:external_symbolizer_path=$(command -v addr2line)
fi
# The targets' temporary files go to a folder of this run (in memory where
# the system has /dev/shm: saving INI files syncs them), removed at the end.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  tmp=$(mktemp -d /dev/shm/vaxfuzz.XXXXXX)
else
  tmp=$(mktemp -d "$ROOT/$BUILD/tmp.XXXXXX")
fi
trap 'rm -rf "$tmp"' EXIT
export TMPDIR=$tmp

# The seeds of target $1 run once; prints "seeds reach N/N named functions"
# or what they miss, and fails when they miss one (or crash). fuzz/reach.cpp
# writes where the functions the seeds ran begin, found by name in the
# program's symbol table; an optimised build, which inlines functions, has it
# write their names instead (slower).
reach_one() {
  local t=$1
  local log="$BUILD/logs/$t.reach.log" ran="$BUILD/logs/$t.ran" reached="$BUILD/logs/$t.reached"
  local -a named missing=()
  mapfile -t named < <(sed -n 's|^// reach:||p' "fuzz/$t.cpp" | tr -s ' \t' '\n' | sed '/^$/d')
  if [ ${#named[@]} -eq 0 ]; then
    echo "names no function its seeds must reach (lines \"// reach: NAME\" in fuzz/$t.cpp)"
    return 1
  fi
  rm -f "$ran" "$reached"
  local inlined=1
  [ "$BUILD_TYPE" = Debug ] && inlined=0
  if ! ASAN_OPTIONS=$REACH_ASAN_OPTIONS VAX_FUZZ_REACH="$ran" VAX_FUZZ_REACH_INLINED=$inlined \
         "$BUILD/$t" -runs=0 -timeout=20 -rss_limit_mb=4096 "fuzz/corpus/$t" >"$log" 2>&1; then
    echo "its seeds FAIL (see $log)"
    return 1
  fi
  if [ "$inlined" = 1 ]; then
    cp "$ran" "$reached"
  else
    # The named functions that begin where a function the seeds ran begins.
    printf '%s\n' "${named[@]}" >"$reached.named"
    nm -C --defined-only "$BUILD/$t" | awk -v ran="$ran" -v named="$reached.named" '
      BEGIN { while ((getline l < ran) > 0) hit[l] = 1
              while ((getline l < named) > 0) want[l] = 1 }
      ($1 in hit) { n = $0; sub(/^[0-9a-f]+ [A-Za-z] /, "", n)
                    p = index(n, "("); if (p > 1) n = substr(n, 1, p - 1)
                    if (n in want) print n }' | sort -u >"$reached"
    rm -f "$reached.named"
  fi
  for n in "${named[@]}"; do
    grep -qxF -- "$n" "$reached" 2>/dev/null || missing+=("$n")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "seeds DO NOT REACH ${#missing[@]} of ${#named[@]} named functions: ${missing[*]}"
    return 1
  fi
  echo "seeds reach ${#named[@]}/${#named[@]} named functions"
}

run_one() {
  local t=$1
  local corpus="$BUILD/corpus/$t" findings="$BUILD/findings/$t/" log="$BUILD/logs/$t.log"
  local reach status=0
  mkdir -p "$corpus" "$findings" "$BUILD/logs"
  reach=$(reach_one "$t") || status=1
  if "$BUILD/$t" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$findings" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz: $t: $reach; $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | head -1 | sed 's/ second//')s, no finding"
  else
    echo "fuzz: $t: $reach; FINDING (see $log and $findings)"
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -10 | sed 's/^/    /'
    status=1
  fi
  return $status
}

failed=0
running=0
for t in "${targets[@]}"; do
  if [ ! -x "$BUILD/$t" ]; then
    echo "fuzz: no target $t"; failed=1; continue
  fi
  ( run_one "$t" || touch "$tmp/failed.$t" ) &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
ls "$tmp"/failed.* >/dev/null 2>&1 && failed=1
if [ "$failed" -ne 0 ]; then
  echo "fuzz: findings (inputs in $BUILD/findings/) or seeds that do not reach what their target names"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no finding, their seeds reach every function they name"
