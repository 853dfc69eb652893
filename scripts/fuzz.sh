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
# it exists for (qualified: functions, constructors and destructors, not
# operators or a template's instances). A name alone stands for all the
# overloads of its function, any one of which counts; with its parameters,
# as c++filt writes them (blanks aside), it names that overload alone:
# "modbusbox::ErrorText(int, unsigned char)", "modbusbox::ErrorText() const".
# Before a target is fuzzed its seed files (fuzz/corpus/<target>/) run
# once, each alone, an empty one too, and no other input (not libFuzzer's
# own empty one), and must run every function named (fuzz/reach.cpp tells
# what code they ran; those named that they reached are in
# build-fuzz/logs/<target>.reached). A function is found by address, the
# same way in both builds and whatever the length of its name: its own code
# where the target's symbol table puts it, its copies inlined into other
# functions where the target's debug information puts them (llvm-dwarfdump).
# A copy counts when one of its instructions ran: each is watched (found by
# llvm-objdump), as a copy may lie in the middle of a block of code. Before
# the targets the check runs its own test (fuzz/reachself.cpp).
#
# New inputs go to build-fuzz/corpus/<target>/ (kept between runs, so a later
# campaign goes on from there), findings to build-fuzz/findings/<target>/,
# the fuzzer's output to build-fuzz/logs/<target>.log. Exits non-zero when a
# target found something or its seeds do not reach a function it names, or
# when the reach check fails its own test.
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
    *) awk 'NR > 1 { if (!/^#/) exit; print }' "$0"; exit 2 ;;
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
# Where functions were inlined into others the debug information says,
# through llvm-dwarfdump: the compiler's own, else one on the path. Without
# it the reach check sees each function's own code only.
DWARFDUMP=$(dirname "$(readlink -f "$(command -v "$CXX_FUZZ")")")/llvm-dwarfdump
if [ ! -x "$DWARFDUMP" ]; then
  DWARFDUMP=$(command -v llvm-dwarfdump || true)
fi
# The instructions of inlined copies, through a disassembler: the compiler's,
# else binutils'.
OBJDUMP=$(dirname "$(readlink -f "$(command -v "$CXX_FUZZ")")")/llvm-objdump
if [ ! -x "$OBJDUMP" ]; then
  OBJDUMP=$(command -v llvm-objdump || command -v objdump || true)
fi
# The signatures of overloads named with their parameters, through a
# demangler: binutils' (there with nm), else the compiler's.
CXXFILT=$(command -v c++filt || true)
if [ -z "$CXXFILT" ] && [ -x "$(dirname "$DWARFDUMP")/llvm-cxxfilt" ]; then
  CXXFILT=$(dirname "$DWARFDUMP")/llvm-cxxfilt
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

# What the reach check's awk programs share. number: a hex address as a
# number. key_of: a name as names are compared, without its blanks
# ("f(int, QString const&) const" -> "f(int,QStringconst&)const"). base_of:
# the function a key names, without its parameter list and what follows it
# (the key itself when it has none). function_of: the function whose code a
# symbol is. read_named: the names of file f, by key (shown[], as written),
# those standing for every overload of their function (whole[]) and the
# functions of which overloads are named (overloaded[]).
reach_awk='
  function number(h,  i, v) {
    sub(/^0x/, "", h); v = 0
    for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
    return v
  }
  function key_of(n) { gsub(/[ \t]+/, "", n); return n }
  function base_of(k,  s, e, d, c) {
    s = k
    sub(/(const|volatile|&)+$/, "", s)
    if (substr(s, length(s)) != ")") return k
    d = 0
    for (e = length(s); e > 1; e--) {
      c = substr(s, e, 1)
      if (c == ")") d++
      else if (c == "(" && --d == 0) break
    }
    if (e <= 1 || d != 0) return k
    return substr(s, 1, e - 1)
  }
  # The function whose code a symbol is, qualified, read from its mangled
  # name ("_ZNK2ld4Post4stepEv.resume" -> "ld::Post::step"), or none when
  # the symbol is not of a plain function, constructor or destructor: of a
  # template instance, an operator, an entity local to a function, a thunk.
  # A name not mangled (extern "C") is itself. No demangler: nothing here
  # depends on how long a name is.
  function function_of(m,  p, c, nested, name, last, len) {
    if (substr(m, 1, 2) != "_Z") return m
    p = 3
    if (nested = substr(m, p, 1) == "N") {
      p++
      while (index("rVK", substr(m, p, 1))) p++
      if (index("RO", substr(m, p, 1))) p++
    }
    name = ""
    for (;;) {
      if (name == "" && substr(m, p, 2) == "St") { name = "std"; p += 2; continue }
      if (substr(m, p, 1) == "L") p++
      c = substr(m, p, 1)
      if (c ~ /[1-9]/) {
        match(substr(m, p), /^[0-9]+/); len = substr(m, p, RLENGTH) + 0; p += RLENGTH
        last = substr(m, p, len); p += len
        if (last == "_GLOBAL__N_1") last = "(anonymous namespace)"
        name = name == "" ? last : name "::" last
      } else if (nested && last != "" && substr(m, p, 2) ~ /^C[1-5]$/) {
        name = name "::" last; p += 2
      } else if (nested && last != "" && substr(m, p, 2) ~ /^D[0-5]$/) {
        name = name "::~" last; p += 2
      } else {
        return ""
      }
      while (substr(m, p, 1) == "B" && match(substr(m, p + 1), /^[0-9]+/))   # an ABI tag
        p += 1 + RLENGTH + substr(m, p + 1, RLENGTH)
      c = substr(m, p, 1)
      if (c == "I") return ""
      if (!nested || c == "E") return name
    }
  }
  function read_named(f,  l, k, b) {
    while ((getline l < f) > 0) {
      k = key_of(l); shown[k] = l; b = base_of(k)
      if (b == k) whole[k] = 1; else overloaded[b] = 1
    }
  }
'

# The names in lines "// $1: NAME..." of file $2, a name a line. Names are
# split at blanks, except inside a parameter list; a "const", "volatile",
# "&" or "&&" after a parameter list belongs to it. Blanks inside a name come
# out as one space. Fails on a parameter list not closed on its line.
reach_names() {
  sed -n "s|^// $1:||p" "$2" | awk '
    {
      n = 0; depth = 0; name = ""; after_list = 0
      for (i = 1; i <= length($0) + 1; i++) {
        c = i <= length($0) ? substr($0, i, 1) : " "
        if (c == " " || c == "\t") {
          if (depth > 0) {
            if (substr(name, length(name)) != " ") name = name " "
            continue
          }
          if (name == "") continue
          if (after_list && name ~ /^(const|volatile|&)+$/) names[n] = names[n] " " name
          else { names[++n] = name; after_list = name ~ /\)$/ }
          name = ""
          continue
        }
        if (c == "(") depth++
        if (c == ")" && --depth < 0) break
        name = name c
      }
      if (depth != 0) {
        print "a parameter list not closed on its line: " $0 >"/dev/stderr"
        failed = 1
        exit 1
      }
      for (i = 1; i <= n; i++) print names[i]
    }
    END { exit failed }'
}

# Where the code of the functions named in file $2 lies in program $1, a
# range a line: "s START SIZE SYMBOL" for a function's own code (its symbol),
# "r START END SYMBOL" for a copy inlined into another function (from the
# debug information, SYMBOL the function's); addresses in hex, SYMBOL
# mangled. Every overload of a function named with its parameters is there.
code_ranges() {
  local bin=$1 named=$2
  local -a short=()
  {
    nm -S --defined-only "$bin" | awk '
      $2 ~ /^[tTwW]$/ { print "s", $1, "1", $3; next }
      $3 ~ /^[tTwW]$/ { print "s", $1, $2, $4 }' || return 1
    if [ -n "$DWARFDUMP" ]; then
      # The debug information's entries of the short names (what follows
      # the last "::" of a qualified name), among them the inlined copies.
      mapfile -t short < <(awk "$reach_awk"'
        { b = base_of(key_of($0)); sub(/.*::/, "", b); print "--name=" b }' "$named" | sort -u)
      "$DWARFDUMP" --debug-info "${short[@]}" "$bin" | awk '
        function flush(  i) {
          if (inlined && origin != "") {
            if (low != "" && high != "") print "r", low, high, origin
            for (i = 1; i <= ranges; i++) print "r", from[i], to[i], origin
          }
          inlined = 0; origin = ""; low = ""; high = ""; ranges = 0
        }
        /^0x[0-9a-f]+: +DW_TAG_/ { flush(); inlined = $2 == "DW_TAG_inlined_subroutine"; next }
        !inlined { next }
        /DW_AT_abstract_origin/ && match($0, /"[^"]+"/) { origin = substr($0, RSTART + 1, RLENGTH - 2) }
        /DW_AT_low_pc/ && match($0, /\(0x[0-9a-f]+\)/) { low = substr($0, RSTART + 1, RLENGTH - 2) }
        /DW_AT_high_pc/ && match($0, /\(0x[0-9a-f]+\)/) { high = substr($0, RSTART + 1, RLENGTH - 2) }
        match($0, /\[0x[0-9a-f]+, 0x[0-9a-f]+\)/) {
          split(substr($0, RSTART + 1, RLENGTH - 2), b, ", ")
          from[++ranges] = b[1]; to[ranges] = b[2]
        }
        END { flush() }' || return 1
    fi
  } | awk -v named="$named" "$reach_awk"'
    BEGIN { read_named(named) }
    { f = key_of(function_of($4)) }
    f != "" && ((f in whole) || (f in overloaded))'
}

# The instructions of the copies inlined into other functions that file $2
# lists (code_ranges) in program $1, their addresses a line, for
# fuzz/reach.cpp to watch: a copy may lie in the middle of a block of code,
# or in a block without a counter of its own, and then no block the seeds
# ran begins in it. Ranges less than 64 KiB apart are disassembled together.
copy_instructions() {
  local bin=$1 ranges=$2
  [ -n "$OBJDUMP" ] || return 0
  awk '$1 == "r" { print $2, $3 }' "$ranges" | LC_ALL=C sort -u |
    awk -v objdump="$OBJDUMP" -v bin="$bin" "$reach_awk"'
      { low[++n] = $1; high[n] = $2; from[n] = number($1); to[n] = number($2) }
      END {
        for (i = 1; i <= n; i = j + 1) {
          j = i; last = i
          while (j < n && from[j + 1] < to[last] + 65536) { j++; if (to[j] > to[last]) last = j }
          cmd = "\"" objdump "\" -d --no-show-raw-insn --start-address=" low[i] " --stop-address=" high[last] " \"" bin "\""
          while ((cmd | getline l) > 0) {
            if (!match(l, /^ *[0-9a-f]+:/)) continue
            h = substr(l, RSTART, RLENGTH - 1); sub(/^ +/, "", h); a = number(h)
            for (k = i; k <= j && from[k] <= a; k++)
              if (a < to[k]) { print h; break }
          }
          if (close(cmd) != 0) exit 1
        }
      }'
}

# Which of the functions named in file $3 the seeds ran, in a program whose
# code lies as code_ranges says in file $1; file $2 holds the addresses of
# code they ran, sorted (fuzz/reach.cpp: where the blocks they ran begin, and
# the instructions watched that they ran). A line "reached NAME" for each one
# reached, "absent NAME" for each one the program holds no code of (with,
# for an overload, "\tOVERLOADS", those the program holds). A range of code
# ran when an address they ran lies in it. A name stands for every overload
# of its function, any one of which counts; a name with its parameters, as
# c++filt writes them (blanks aside), for that overload alone.
reach_eval() {
  local ranges=$1 ran=$2 named=$3
  awk -v ran="$ran" -v named="$named" -v demangled="$ranges.demangled" -v cxxfilt="$CXXFILT" "$reach_awk"'
    # A demangled signature without ABI tags ("f[abi:cxx11](int)" -> "f(int)").
    function untagged(s,  i, j) {
      while ((i = index(s, "[abi:")) > 0) {
        j = index(substr(s, i), "]")
        if (j == 0) break
        s = substr(s, 1, i - 1) substr(s, i + j)
      }
      return s
    }
    # Whether the seeds ran code in [from, to): the first address they ran at
    # or after from lies before to.
    function ran_in(from, to,  lo, hi, mid) {
      lo = 1; hi = addresses + 1
      while (lo < hi) { mid = int((lo + hi) / 2); if (at[mid] < from) lo = mid + 1; else hi = mid }
      return lo <= addresses && at[lo] < to
    }
    BEGIN {
      read_named(named)
      while ((getline l < ran) > 0) at[++addresses] = number(l)
    }
    {
      f = key_of(function_of($4))
      rfunction[++count] = f
      rfrom[count] = number($2); rto[count] = $1 == "s" ? rfrom[count] + number($3) : number($3)
      if (f in overloaded) {
        m = $4; sub(/\..*/, "", m); rsymbol[count] = m
        if (!(m in signature)) { signature[m] = ""; symbols[++symbols_count] = m }
      }
    }
    END {
      # The signatures of the overloads named, through one demangler run.
      if (symbols_count > 0 && cxxfilt != "") {
        cmd = "\"" cxxfilt "\" >\"" demangled "\""
        for (i = 1; i <= symbols_count; i++) print symbols[i] | cmd
        close(cmd)
        for (i = 1; i <= symbols_count && (getline l < demangled) > 0; i++) {
          l = untagged(l); k = key_of(l); signature[symbols[i]] = k; b = base_of(k)
          if ((b, k) in listed) continue
          listed[b, k] = 1
          if (b in overloads) overloads[b] = overloads[b] ", " l
          else overloads[b] = l
        }
      }
      for (i = 1; i <= count; i++) {
        f = rfunction[i]; n = 0
        if (f in whole) names[++n] = f
        if ((f in overloaded) && (signature[rsymbol[i]] in shown)) names[++n] = signature[rsymbol[i]]
        for (j = 1; j <= n; j++) {
          held[names[j]] = 1
          if (!(names[j] in hit) && ran_in(rfrom[i], rto[i])) hit[names[j]] = 1
        }
      }
      for (k in shown) {
        if (k in hit) {
          print "reached", shown[k]
        } else if (!(k in held)) {
          b = base_of(k)
          if (b != k && (b in overloads)) print "absent", shown[k] "\t" overloads[b]
          else print "absent", shown[k]
        }
      }
    }' "$ranges"
  rm -f "$ranges.demangled"
}

# Target (or the check's own test) $1 runs its seeds, the files of folder
# $2, each once and nothing else, and the run tells which of the functions
# named $3... they reach: their names in $BUILD/logs/$1.reached, and those
# the program holds no code of in $BUILD/logs/$1.absent (a line each, with
# the overloads it holds for one named with its parameters). Fails, saying
# why, when the seeds fail or the program cannot be read.
reach_run() {
  local t=$1 seeds=$2
  shift 2
  local log="$BUILD/logs/$t.reach.log" ran="$BUILD/logs/$t.ran" out="$BUILD/logs/$t"
  local -a files
  mapfile -t files < <(find "$seeds" -type f | LC_ALL=C sort)
  if [ ${#files[@]} -eq 0 ]; then
    echo "has no seeds (in $seeds)"
    return 1
  fi
  mkdir -p "$BUILD/logs"
  rm -f "$ran" "$out.reached" "$out.absent"
  printf '%s\n' "$@" >"$out.named"
  if ! code_ranges "$BUILD/$t" "$out.named" >"$out.ranges" \
     || ! copy_instructions "$BUILD/$t" "$out.ranges" >"$out.watch"; then
    echo "its symbols, debug information or code CANNOT BE READ ($BUILD/$t)"
    return 1
  fi
  # Seed files named one by one: libFuzzer runs each (an empty one too) and
  # no input of its own, as it does before the files of a folder.
  if ! VAX_FUZZ_REACH="$ran" VAX_FUZZ_REACH_WATCH="$out.watch" \
       "$BUILD/$t" -timeout=20 -rss_limit_mb=4096 "${files[@]}" >"$log" 2>&1 || [ ! -f "$ran" ]; then
    echo "its seeds FAIL (see $log)"
    return 1
  fi
  LC_ALL=C sort -u "$ran" >"$ran.sorted"
  reach_eval "$out.ranges" "$ran.sorted" "$out.named" >"$out.eval"
  sed -n 's/^reached //p' "$out.eval" | sort >"$out.reached"
  sed -n 's/^absent //p' "$out.eval" | sort >"$out.absent"
  rm -f "$out.named" "$out.ranges" "$out.watch" "$out.eval" "$ran.sorted"
}

# The seeds of target $1 run once; prints "seeds reach N/N named functions"
# or what they miss, and fails when they miss one (or crash). A named
# function is reached when they run code of it, its own or a copy inlined
# into another function, whatever the length of its name.
reach_one() {
  local t=$1 n names
  local -a named=() missing=()
  if ! names=$(reach_names reach "fuzz/$t.cpp" 2>&1); then
    echo "names its functions WRONGLY in fuzz/$t.cpp: $names"
    return 1
  fi
  [ -z "$names" ] || mapfile -t named <<<"$names"
  if [ ${#named[@]} -eq 0 ]; then
    echo "names no function its seeds must reach (lines \"// reach: NAME\" in fuzz/$t.cpp)"
    return 1
  fi
  reach_run "$t" "fuzz/corpus/$t" "${named[@]}" || return 1
  for n in "${named[@]}"; do
    grep -qxF -- "$n" "$BUILD/logs/$t.reached" || missing+=("$n")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local list absent= unseen=
    list=$(printf '%s, ' "${missing[@]}")
    [ ! -s "$BUILD/logs/$t.absent" ] || absent="; no code in the target of $(awk -F'\t' '
      { printf "%s%s", (NR > 1 ? ", " : ""), $1; if ($2 != "") printf " (it has %s)", $2 }' "$BUILD/logs/$t.absent")"
    [ -n "$DWARFDUMP" ] || unseen=" (copies inlined into other functions unseen: no llvm-dwarfdump)"
    echo "seeds DO NOT REACH ${#missing[@]} of ${#named[@]} named functions: ${list%, }$absent$unseen"
    return 1
  fi
  echo "seeds reach ${#named[@]}/${#named[@]} named functions"
}

# The reach check's own test: fuzz/reachself.cpp names, in lines "// reach:
# NAME...", what its seeds run, each in a way the check must see, and in
# lines "// miss: NAME...", code it holds that they do not run, each in a way
# the check must not take for run. Prints a line "fuzz: ..." and fails when
# the check does not tell exactly so.
reach_self() {
  local want miss r n
  local -a wanted=() missed=() wrong=()
  if ! want=$(reach_names reach fuzz/reachself.cpp 2>&1) || ! miss=$(reach_names miss fuzz/reachself.cpp 2>&1); then
    echo "fuzz: the reach check's own test names its functions WRONGLY: $want$miss"
    return 1
  fi
  if [ -z "$DWARFDUMP" ] || [ -z "$OBJDUMP" ]; then
    echo "fuzz: the reach check's own test skipped: copies inlined into other functions unseen (no llvm-dwarfdump or objdump)"
    return 0
  fi
  [ -z "$want" ] || mapfile -t wanted <<<"$want"
  [ -z "$miss" ] || mapfile -t missed <<<"$miss"
  if ! r=$(reach_run reachself fuzz/corpus/reachself "${wanted[@]}" "${missed[@]}"); then
    echo "fuzz: the reach check's own test: $r"
    return 1
  fi
  local reached="$BUILD/logs/reachself.reached" absent="$BUILD/logs/reachself.absent"
  for n in "${wanted[@]}"; do
    if grep -qxF -- "$n" "$reached"; then continue; fi
    if cut -f1 "$absent" | grep -qxF -- "$n"; then wrong+=("$n (not in the program)"); else wrong+=("$n (not seen)"); fi
  done
  for n in "${missed[@]}"; do
    if grep -qxF -- "$n" "$reached"; then wrong+=("$n (taken for run)"); fi
    if cut -f1 "$absent" | grep -qxF -- "$n"; then wrong+=("$n (not in the program)"); fi
  done
  if [ ${#wanted[@]} -eq 0 ] || [ ${#missed[@]} -eq 0 ] || [ ${#wrong[@]} -gt 0 ]; then
    r=$(printf '%s, ' "${wrong[@]}")
    echo "fuzz: the reach check FAILS its own test (fuzz/reachself.cpp): ${r%, }"
    return 1
  fi
  echo "fuzz: the reach check passes its own test: ${#wanted[@]} functions seen run, ${#missed[@]} not"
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
self_test=0
reach_self || { failed=1; self_test=1; }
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
  [ "$self_test" -eq 0 ] || echo "fuzz: the reach check failed its own test, so what it says of the targets' seeds is not to be trusted"
  echo "fuzz: findings (inputs in $BUILD/findings/) or seeds that do not reach what their target names"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no finding, their seeds reach every function they name"
