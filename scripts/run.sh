#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the programs.
#   scripts/run.sh VAXOL22|LoadDesk|VaxoConf [port-device ...]
# Without a port device the program talks to a simulated controller on a
# pseudo-terminal (LoadDesk: two, one per loading post), and the simulators
# first write their flag-description files into the program's INI folder
# when they are not there yet, so that the program finds them at once.
# RUN_DIR names the program's folder (default run/<program>).
set -euo pipefail
cd "$(dirname "$0")/.."
prog=${1:-VAXOL22}
shift || true
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
run=$(realpath -m "${RUN_DIR:-run/$prog}")
mkdir -p "$run"
sims=()
cleanup() { for p in "${sims[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
start_sim() {   # start_sim <simulator> <link> [args...]
  local exe=$1 link=$2; shift 2
  rm -f "$link"   # a link left by an earlier run must not pass for the new one
  "$BUILD/tools/$exe/$exe" --link "$link" "$@" &
  sims+=($!)
  for _ in $(seq 50); do [ -e "$link" ] && return 0; sleep 0.1; done
  echo "The simulated controller did not start ($exe)" >&2; exit 1
}
case "$prog" in
  VAXOL22)  exe=$BUILD/service/VAXOL22;       sim=vaxsim;  ports=1; targets="VAXOL22 vaxsim_app" ;;
  LoadDesk) exe=$BUILD/loaddesk/LoadDesk;     sim=postsim; ports=2; targets="LoadDesk postsim" ;;
  VaxoConf) exe=$BUILD/configurator/VaxoConf; sim=confsim; ports=1; targets="VaxoConf confsim_cli" ;;
  *) echo "usage: $0 VAXOL22|LoadDesk|VaxoConf [device ...]" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$(nproc)" --target $targets
for n in $(seq "$ports"); do
  if [ $# -ge 1 ]; then
    export COM$n="$1"; shift
  else
    ident=()
    [ "$sim" = postsim ] && ident=(--serial "PS-000$n")   # each post its own controller
    if [ "$sim" != confsim ]; then
      "$BUILD/tools/$sim/$sim" "${ident[@]}" --write-flag-files "$run/INI" ||
        echo "The program will ask for the flag-description files." >&2
    fi
    start_sim "$sim" "$run/COM$n" "${ident[@]}"
    export COM$n="$run/COM$n"
  fi
done
# The programs keep their folders beside the program file: run a copy in run/.
cp -f "$exe" "$run/"
cd "$run"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under a virtual X server (xvfb-run)."
  xvfb-run -a "./$(basename "$exe")"
else
  "./$(basename "$exe")"
fi
