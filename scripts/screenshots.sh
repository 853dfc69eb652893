#!/usr/bin/env bash
# Takes the README's pictures again (docs/screenshots/): each program started
# by the run command on its simulated controllers, in a fresh folder of its
# own, under a virtual X server of its own, after the first steps a newcomer
# takes; then a picture of its window.
#   scripts/screenshots.sh [VAXOL22|LoadDesk|VaxoConf ...]   (default: all three)
# Fails, naming the windows, when a program shows anything else than what is
# expected here (a question about a missing file, for one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Screen grabs and input under X: ImageMagick's import, xdotool, xwininfo.
missing=()
for p in imagemagick xdotool x11-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

out=$PWD/docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/xdg
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
xvfb="" runpid="" prog=""

stop_program() {
  if [ -n "$runpid" ]; then
    local child
    child=$(pgrep -P "$runpid" -x "$prog" || true)
    [ -n "$child" ] && kill "$child" 2>/dev/null || true
    wait "$runpid" 2>/dev/null || true
    runpid=""
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
  fi
}
cleanup() { stop_program; rm -rf "$work"; }
trap cleanup EXIT

fail() {
  echo "screenshots: $prog: $*" >&2
  echo "  windows on screen: $(windows | tr '\n' '|')" >&2
  local pic=${TMPDIR:-/tmp}/screenshots-$prog-failed.png
  import -window root "$pic" 2>/dev/null && echo "  the screen: $pic" >&2
  echo "  run log (last lines):" >&2
  tail -n 20 "$work/$prog.log" >&2 || true
  exit 1
}
# Names of the visible top-level windows, one a line.
windows() {
  local id
  for id in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null || true
  done | grep -v '^$' | sort -u
}
# wait_window <name pattern> <seconds>: prints the id of the first visible
# window whose name matches.
wait_window() {
  local id
  for _ in $(seq $(($2 * 10))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$runpid" 2>/dev/null || fail "the run command ended"
    sleep 0.1
  done
  fail "no window \"$1\" after $2 s"
}
# only_windows <pattern>: every visible window's name matches the pattern.
only_windows() {
  local others
  others=$(windows | grep -v -E "$1" || true)
  [ -z "$others" ] || fail "unexpected window(s): $(echo "$others" | tr '\n' '|')"
}
key_to() { sleep 0.5; xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.2; xdotool key "$2"; }
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.7; }

# start <program> <screen size>: a virtual screen, then the run command in a
# fresh program folder (the first start also builds).
start() {
  prog=$1
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "$2x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  RUN_DIR=$work/$prog scripts/run.sh "$prog" >"$work/$prog.log" 2>&1 &
  runpid=$!
}
shoot() {
  import -window "$1" "$out/$2"
  echo "screenshots: $out/$2"
}

vaxol22() {
  start VAXOL22 1024x576
  # The connection dialog comes first; "Связаться" is its default button.
  local dlg main
  dlg=$(wait_window "Установка связи с устройством" 1200)
  key_to "$dlg" Return
  main=$(wait_window "Программа обслуживания" 30)
  sleep 5   # identification, state buttons, the first status polls
  only_windows "^Программа обслуживания"
  shoot "$main" vaxol22.png
  stop_program
}

loaddesk() {
  start LoadDesk 1024x720
  local main id
  main=$(wait_window "TANKO" 1200)
  # Both controllers report external readiness: each post asks for a plate
  # in its blinking window; Esc closes it.
  for _ in $(seq 200); do
    [ "$(xdotool search --onlyvisible --name "^Внимание" 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
  only_windows "^(TANKO|Внимание)"
  for _ in $(seq 20); do
    id=$(xdotool search --onlyvisible --name "^Внимание" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] || break
    key_to "$id" Escape
    sleep 0.5
  done
  sleep 2
  only_windows "^TANKO"
  shoot "$main" loaddesk.png
  stop_program
}

vaxoconf() {
  start VaxoConf 1280x800
  local main dlg box form
  main=$(wait_window "Конфигурирование одоризации" 1200)
  sleep 1
  # "COM-порт " > "Выбрать COM-порт": COM1, OK.
  click_at "$main" 44 8
  click_at "$main" 60 30
  dlg=$(wait_window "Параметры связи с устройством" 10)
  click_at "$dlg" 110 42
  click_at "$dlg" 62 74
  wait_window "Порт COM1" 10 >/dev/null
  # "Работа" > "Прочитать уставки из устройства": identification, then the settings.
  click_at "$main" 121 8
  click_at "$main" 200 30
  # Information boxes on the way (version, clock) are answered with Enter.
  for _ in $(seq 120); do
    form=$(xdotool search --onlyvisible --name "^Конфигурация устройства" 2>/dev/null | head -n 1 || true)
    [ -n "$form" ] && break
    box=$(xdotool search --onlyvisible --name "^Информация" 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && key_to "$box" Return
    sleep 0.5
  done
  form=$(wait_window "^Конфигурация устройства" 5)
  sleep 2
  only_windows "^(Конфигурирование одоризации|Конфигурация устройства)"
  shoot "$form" vaxoconf.png
  stop_program
}

progs=("$@")
[ ${#progs[@]} -gt 0 ] || progs=(VAXOL22 LoadDesk VaxoConf)
for p in "${progs[@]}"; do
  case "$p" in
    VAXOL22) vaxol22 ;;
    LoadDesk) loaddesk ;;
    VaxoConf) vaxoconf ;;
    *) echo "usage: $0 [VAXOL22|LoadDesk|VaxoConf ...]" >&2; exit 2 ;;
  esac
done
