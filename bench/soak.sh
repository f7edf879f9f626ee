#!/usr/bin/env bash
# The soak run: 10 000 slide advances at interval 0 in each memory mode (0, 1, 2) over a folder of
# 200 mixed pictures, on the real main window, on its own Xvfb screen of 1920 x 1080.
#
#   bench/soak.sh [--asan] [--advances N] [--modes "0 1 2"] [--build DIR]
#
#   (default)  Release build (build/soak-rel, made when missing). Prints the resident memory every
#              1 000 advances per mode and fails when it grows by more than $SOAK_ALLOW_KB KiB
#              (default 16384 = 16 MiB) over the first mark.
#   --asan     the AddressSanitizer build (build/asan, made when missing) with the leak checker on:
#              fails on any error or leak report. No memory check (the sanitizer's quarantine and
#              shadow memory make the resident size meaningless).
#
# The pictures are made once under $SOAK_DATA (default /tmp/vantrel-soak) and kept; the standard
# error of each mode's run is kept there too (logs/<release|asan>-mode<M>.err).
# Long: run it in the background, e.g.
#   nohup bench/soak.sh --asan > /tmp/soak-asan.log 2>&1 &
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
asan=0
advances=10000
modes="0 1 2"
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) asan=1 ;;
    --advances) advances=$2; shift ;;
    --modes) modes=$2; shift ;;
    --build) build=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
allow_kb=${SOAK_ALLOW_KB:-16384}
every=$(( advances >= 1000 ? 1000 : (advances + 9) / 10 ))

if [ -z "$build" ]; then
  if [ "$asan" -eq 1 ]; then build="$root/build/asan"; else build="$root/build/soak-rel"; fi
fi
if [ ! -f "$build/build.ninja" ]; then
  if [ "$asan" -eq 1 ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON >/dev/null
  else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
fi
ninja -C "$build" -j6 bench_soak >/dev/null
bin="$build/bench/bench_soak"

data=${SOAK_DATA:-/tmp/vantrel-soak}
"$bin" make "$data/pictures" --count 200

# An Xvfb of our own, on a free display between 900 and 999.
display_number=$((900 + RANDOM % 100))
for _ in $(seq 100); do
  [ ! -e "/tmp/.X${display_number}-lock" ] && [ ! -e "/tmp/.X11-unix/X${display_number}" ] && break
  display_number=$((900 + (display_number - 899) % 100))
done
Xvfb ":$display_number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
scratch=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export DISPLAY=":$display_number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

growth_args=()
if [ "$asan" -eq 1 ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
  if [ -f "$root/bench/lsan.supp" ]; then
    export LSAN_OPTIONS="suppressions=$root/bench/lsan.supp:print_suppressions=1"
  fi
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
  growth_args=(--max-growth-kb "$allow_kb")
fi

logs="$data/logs"
mkdir -p "$logs"
kind=$([ "$asan" -eq 1 ] && echo asan || echo release)
cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
echo "Soak, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $cpu, $([ "$asan" -eq 1 ] && echo ASan+LSan || echo Release), $advances advances per mode"
failed=0
for mode in $modes; do
  echo
  echo "== memory mode $mode"
  log="$logs/$kind-mode$mode.err"
  start=$(date +%s)
  if ! "$bin" run "$data/pictures" --mode "$mode" --advances "$advances" --every "$every" "${growth_args[@]}" 2>"$log"; then
    echo "FAILED: memory mode $mode"
    failed=1
  fi
  echo "wall_seconds $(($(date +%s) - start))"
  # Qt's own warnings are kept out; every sanitizer report, leak summary or failure is shown.
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error|SUMMARY:|advance [0-9]+:|grew by|message:' "$log"; then
    echo "--- reports of mode $mode:"
    grep -vE '^qt\.|^QFont|^This plugin' "$log" | head -200
    failed=1
  fi
  [ -s "$log" ] && echo "(stderr: $(wc -l <"$log") lines in $log)"
done
echo
if [ "$failed" -eq 0 ]; then echo "soak passed"; else echo "soak FAILED"; fi
exit "$failed"
