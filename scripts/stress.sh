#!/usr/bin/env bash
# Runs several copies of one test program side by side, as a loaded machine or
# a parallel CTest run would, and reports the copies that failed.
#
#   scripts/stress.sh [-b BUILD] [-n COPIES] [-r ROUNDS] [-t SECONDS] [-l] [REGEX...]
#
#   -b BUILD    build folder (default build-asan)
#   -n COPIES   copies of each test program started together (default 8)
#   -r ROUNDS   rounds per test program (default 1)
#   -t SECONDS  time limit of one copy (default: the test's CTest TIMEOUT)
#   -c CPUS     run the copies on these CPUs only (taskset list, e.g. 0-1): a
#               machine far busier than a CI run, to bring out races
#   -l          list the tests that would run and stop
#   REGEX       extended regular expressions on CTest test names (default: all)
#
# Every copy starts in the test's CTest working folder with the test's CTest
# environment (both read from `ctest --show-only=json-v1`), exactly as
# `ctest -j` starts it; so copies of one program share that folder, as they do
# under CTest. Test programs run one after another; the copies of one program
# run at the same time. The output of a failed copy stays in the log folder
# printed at the end (the last lines of it are shown). The exit status is 0
# when every copy passed.
#
# Not run by CI. A typical session: build, then
#   scripts/stress.sh -n 8                 # every test program, 8 copies each
#   scripts/stress.sh -n 8 -r 5 tst_momdata
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD=build-asan
COPIES=8
ROUNDS=1
LIMIT=
LIST=0
CPUS=
while getopts "b:n:r:t:c:l" opt; do
  case $opt in
    b) BUILD=$OPTARG ;;
    n) COPIES=$OPTARG ;;
    r) ROUNDS=$OPTARG ;;
    t) LIMIT=$OPTARG ;;
    c) CPUS=$OPTARG ;;
    l) LIST=1 ;;
    *) sed -n '2,26p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

[ -f "$BUILD/CTestTestfile.cmake" ] || { echo "no CTest build in $BUILD" >&2; exit 2; }
BUILD=$(cd "$BUILD" && pwd)

# One line per test: name, time limit, working folder, command, environment
# (fields separated by tabs; command words and variables separated by \x1f).
plan=$(cd "$BUILD" && ctest --show-only=json-v1 | python3 -c '
import json, re, sys
pats = [re.compile(p) for p in sys.argv[1:]]
for t in json.load(sys.stdin)["tests"]:
    if pats and not any(p.search(t["name"]) for p in pats):
        continue
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    if props.get("DISABLED"):
        continue
    env = props.get("ENVIRONMENT", [])
    print("\t".join([t["name"], str(int(float(props.get("TIMEOUT", 1500)))),
                     props.get("WORKING_DIRECTORY", "."),
                     "\x1f".join(t["command"]), "\x1f".join(env)]))
' "$@")
[ -n "$plan" ] || { echo "no test matches" >&2; exit 2; }
if [ "$LIST" = 1 ]; then
  cut -f1 <<<"$plan"
  exit 0
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/vax-stress.XXXXXX")
total=0
failed=0
failures=()
start_all=$(date +%s)
while IFS=$'\t' read -r name timeout wd cmd env; do
  [ -n "$LIMIT" ] && timeout=$LIMIT
  file=${name//\//.}   # a part of a program: tst_x/2 -> tst_x.2
  IFS=$'\x1f' read -r -a argv <<<"$cmd"
  [ -n "$CPUS" ] && argv=(taskset -c "$CPUS" "${argv[@]}")
  IFS=$'\x1f' read -r -a vars <<<"$env"
  # The test's watchdog reports before the limit given here, too.
  [ -n "$LIMIT" ] && vars+=("VAX_TEST_TIMEOUT=$LIMIT")
  for ((round = 1; round <= ROUNDS; ++round)); do
    t0=$(date +%s)
    pids=()
    for ((c = 1; c <= COPIES; ++c)); do
      log="$logs/$file.r$round.c$c.log"
      (cd "$wd" && exec env "${vars[@]}" timeout -k 10 "$timeout" "${argv[@]}") >"$log" 2>&1 &
      pids+=($!)
    done
    bad=()
    for ((c = 1; c <= COPIES; ++c)); do
      wait "${pids[c - 1]}"
      rc=$?
      total=$((total + 1))
      if [ $rc -ne 0 ]; then
        failed=$((failed + 1))
        what="exit $rc"
        [ $rc -eq 124 ] || [ $rc -eq 137 ] && what="time-out after ${timeout} s"
        bad+=("copy $c: $what")
        failures+=("$name round $round copy $c: $what ($logs/$file.r$round.c$c.log)")
      fi
    done
    secs=$(( $(date +%s) - t0 ))
    if [ ${#bad[@]} -eq 0 ]; then
      printf '%-32s round %d: %d/%d passed in %d s\n' "$name" "$round" "$COPIES" "$COPIES" "$secs"
    else
      printf '%-32s round %d: %d/%d FAILED in %d s\n' "$name" "$round" "${#bad[@]}" "$COPIES" "$secs"
      for b in "${bad[@]}"; do
        c=${b#copy }; c=${c%%:*}
        echo "  $b"
        grep -E '^(FAIL!|QWARN|   Loc:|ERROR|==[0-9]+==|.*waiting for)' "$logs/$file.r$round.c$c.log" | head -12 | sed 's/^/    /'
      done
    fi
  done
done <<<"$plan"

echo
echo "stress: $((total - failed)) of $total copies passed in $(( $(date +%s) - start_all )) s (logs: $logs)"
for f in "${failures[@]}"; do echo "  FAILED $f"; done
echo "$((total - failed)) passed, $failed failed"
[ $failed -eq 0 ]
