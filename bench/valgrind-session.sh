#!/usr/bin/env bash
# A short session of the real program under valgrind's memcheck, on its own Xvfb screen, driven by
# xdotool as a user would:
#   1. vantrel <folder of 12 mixed pictures>   (the show starts by itself, interval 3 s)
#   2. Return (stop), Right, Right, Left, z, z, x, r, r (step, zoom, rotate)
#   3. s: the save dialog; the path of a new .vtl typed in, Return; waits until the file is there;
#      r (one more turn, which the show loaded next must undo)
#   4. a second launch, also under valgrind: vantrel <the .vtl>, which hands it to the running
#      window and ends; the window loads the show; Right, Right; the show saved again, and its
#      turns compared with the first file's (the hand-off took effect)
#   5. Alt+F4: "Do you realy want to exit?" answered Yes (Return); the program ends
# Both processes must end with "ERROR SUMMARY: 0 errors" (valgrind --error-exitcode=1); the
# definite-leak summaries are printed.
#
#   bench/valgrind-session.sh [--build DIR] [--origins]
#     --build    a build without sanitizers (default build/vg, RelWithDebInfo, made when missing)
#     --origins  valgrind --track-origins=yes (slower; for tracing an uninitialised value)
# Logs go to $VG_OUT (default /tmp/vantrel-valgrind): first.log, second.log and the pictures.
# Needs valgrind, xdotool and Xvfb (bench/install-deps). Takes some minutes: under valgrind the
# program runs some 30-50 times slower, so every step waits for what it needs, generously.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/vg"
origins=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --origins) origins=(--track-origins=yes) ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for tool in valgrind xdotool Xvfb xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bench/install-deps installs it)" >&2; exit 2; }
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j6 vantrel bench_soak >/dev/null
if grep -q 'fsanitize' "$build/build.ninja" 2>/dev/null; then
  echo "$build is a sanitizer build; valgrind needs one without" >&2
  exit 2
fi

out=${VG_OUT:-/tmp/vantrel-valgrind}
rm -rf "$out/config" "$out/run" "$out/data" "$out"/*.log "$out"/*.vtl
mkdir -p "$out"
"$build/bench/bench_soak" make "$out/pictures" --count 12
show="$out/show.vtl"

# An Xvfb of our own, on a free display between 900 and 999.
display_number=$((900 + RANDOM % 100))
for _ in $(seq 100); do
  [ ! -e "/tmp/.X${display_number}-lock" ] && [ ! -e "/tmp/.X11-unix/X${display_number}" ] && break
  display_number=$((900 + (display_number - 899) % 100))
done
Xvfb ":$display_number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
first_pid=""
second_pid=""
bus_pid=""
cleanup() {
  for pid in $second_pid $first_pid $bus_pid; do kill "$pid" 2>/dev/null || true; done
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display_number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# Settings, data folder and the instance socket of this session stay apart from the user's own.
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_RUNTIME_DIR="$out/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# A session bus of its own, as a desktop session has (the program asks it to keep the screen on,
# and Qt's accessibility bridge looks for it). Without one libdbus tries to start a bus itself.
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >/dev/null 2>&1 &
  bus_pid=$!
  wait_for_socket() { [ -S "$XDG_RUNTIME_DIR/bus" ]; }
  for _ in $(seq 100); do wait_for_socket && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
fi
# QRegularExpression compiles patterns to machine code (PCRE2's JIT) that memcheck cannot follow:
# its checks on that code report uninitialised values with no stack. Qt's own switch runs the
# patterns interpreted instead; the program is the same.
export QT_ENABLE_REGEXP_JIT=0

supp=()
[ -f "$root/bench/valgrind.supp" ] && supp=(--suppressions="$root/bench/valgrind.supp")
# --child-silent-after-fork: a child forked to start another program (QProcess) holds a copy of
# the whole heap without the threads that own it; its report would be about that copy.
memcheck=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --show-leak-kinds=definite
  --errors-for-leak-kinds=definite --num-callers=40 --child-silent-after-fork=yes --gen-suppressions=all
  "${supp[@]}" "${origins[@]}")

say() { echo "[$(date +%H:%M:%S)] $*"; }
# wait_for SECONDS COMMAND...: runs COMMAND every half second until it succeeds.
wait_for() {
  local limit=$(($(date +%s) + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -ge "$limit" ] && return 1
    sleep 0.5
  done
}
alive() { kill -0 "$1" 2>/dev/null; }
# The first visible window whose name matches the regular expression, not one of those given after it.
window_named() {
  local pattern=$1; shift
  local id
  for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
    case " $* " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
  done
  return 1
}
# key WINDOW KEY...: focuses the window (there is no window manager) and presses the keys, one by
# one, with a pause for the slow program between them.
key() {
  local window=$1; shift
  local k
  for k in "$@"; do
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key --clearmodifiers "$k"
    sleep "${KEY_PAUSE:-4}"
  done
}

say "first launch: vantrel $out/pictures (valgrind log: $out/first.log)"
"${memcheck[@]}" --log-file="$out/first.log" "$build/vantrel" "$out/pictures" >"$out/first.out" 2>&1 &
first_pid=$!
wait_for 300 window_named "^Vantrel$" || { say "no main window"; exit 1; }
main=$(window_named "^Vantrel$")
say "main window $main; letting the show run a while"
sleep 20

say "stop, step, zoom, rotate"
key "$main" Return Right Right Left z z x r r

# save_show PATH: the save command, the path typed into the save dialog; waits for the file.
save_show() {
  key "$main" s
  wait_for 120 window_named "^Save VTL -Slide Show file" || { say "no save dialog"; return 1; }
  local dialog
  dialog=$(window_named "^Save VTL -Slide Show file")
  sleep 5
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 "$1"
  sleep 2
  xdotool key --clearmodifiers Return
  wait_for 120 test -s "$1" || { say "the slide show $1 was not written"; return 1; }
  say "written: $1, $(wc -l <"$1") records"
}
# The quarter turns of each record (the second field), in file order.
turns_of() { cut -d@ -f2 "$1" | tr '\n' ' '; }

say "save show"
save_show "$show" || exit 1
records=$(wc -l <"$show")
# One more turn of the picture on screen: the handed-over show must bring back the saved turns.
key "$main" r

say "second launch: vantrel $show (valgrind log: $out/second.log)"
"${memcheck[@]}" --log-file="$out/second.log" "$build/vantrel" "$show" >"$out/second.out" 2>&1 &
second_pid=$!
second_status=0
wait "$second_pid" || second_status=$?
second_pid=""
say "second launch ended with $second_status"
sleep 30 # the running window loads the handed-over show

say "step in the loaded show, save it again, then exit"
key "$main" Right Right
save_show "$out/show-after-handoff.vtl" || exit 1
xdotool windowfocus --sync "$main" 2>/dev/null || true
# The question is a new window titled with the program's name; the windows shown before are not it.
shown_before=$(xdotool search --onlyvisible --name '.' 2>/dev/null | tr '\n' ' ')
xdotool key --clearmodifiers alt+F4
# shellcheck disable=SC2086
wait_for 120 window_named "^Vantrel" $shown_before || { say "no exit question"; exit 1; }
# shellcheck disable=SC2086
question=$(window_named "^Vantrel" $shown_before)
sleep 3
xdotool windowfocus --sync "$question" 2>/dev/null || true
xdotool key --clearmodifiers Return
say "exit question answered; waiting for the end and the leak check"
wait_for 600 bash -c "! kill -0 $first_pid" || { say "the program did not end"; exit 1; }
first_status=0
wait "$first_pid" || first_status=$?
first_pid=""
say "first launch ended with $first_status"

echo
status=0
for name in first second; do
  log="$out/$name.log"
  echo "== $name launch ($log)"
  grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|suppressed:' "$log" | sed 's/^==[0-9]*== *//'
  grep -q 'ERROR SUMMARY: 0 errors' "$log" || status=1
done
[ "$first_status" -eq 0 ] && [ "$second_status" -eq 0 ] || status=1
[ "$records" -eq 12 ] || { echo "the saved show has $records records, 12 expected"; status=1; }
saved_turns=$(turns_of "$show")
case " $saved_turns " in *" 2 "*) ;; *) echo "no picture of the saved show is turned twice: $saved_turns"; status=1 ;; esac
after_turns=$(turns_of "$out/show-after-handoff.vtl")
if [ "$after_turns" != "$saved_turns" ]; then
  echo "the handed-over show was not loaded: turns $after_turns, saved $saved_turns"
  status=1
fi
echo
if [ "$status" -eq 0 ]; then echo "valgrind session passed"; else echo "valgrind session FAILED"; fi
exit "$status"
