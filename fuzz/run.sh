#!/usr/bin/env bash
# Runs fuzz targets for a given time, in parallel, and prints each one's executions and coverage.
#   fuzz/run.sh TARGET|all SECONDS
# TARGET is a name like fuzz_regex_matcher (or regex_matcher), or several joined by commas. JOBS=n runs n fuzzing processes per
# target (libFuzzer's fork mode). The corpus grows in build/h-fuzz/corpus/<target>; inputs that
# crash, leak or hang land in build/h-fuzz/artifacts/<target>; logs in build/h-fuzz/logs.
# Exits non-zero when a target found something.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${FUZZ_BUILD:-$here/../build/h-fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 TARGET|all SECONDS" >&2; exit 2; }
which="$1"
seconds="$2"
jobs="${JOBS:-1}"

"$here/build.sh" "$build" >/dev/null

targets=()
if [ "$which" = all ]; then
  for source in "$here"/fuzz_*.cpp; do
    name="$(basename "$source" .cpp)"
    [ "$name" = fuzz_support ] || targets+=("$name")
  done
else
  IFS=, read -ra names <<<"$which"
  for name in "${names[@]}"; do targets+=("fuzz_${name#fuzz_}"); done
fi

seeds="$build/seeds"
rm -rf "$seeds"
python3 "$here/make-corpus.py" "$seeds"

# Longest input each target is given, in bytes.
max_len() {
  case "$1" in
    fuzz_regex_matcher) echo 512 ;;
    fuzz_text_fields) echo 256 ;;
    fuzz_slide_show_file) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks are checked after each input (libFuzzer), not at exit, where the libraries keep their caches.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:leak_check_at_exit=0"

pids=()
for target in "${targets[@]}"; do
  [ -x "$build/$target" ] || { echo "no such target: $target" >&2; exit 2; }
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  options=(-max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=4096
           -artifact_prefix="$artifacts/" -print_final_stats=1)
  [ "$jobs" -gt 1 ] && options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  "$build/$target" "${options[@]}" "$corpus" "$seeds/$target" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

for pid in "${pids[@]}"; do wait "$pid" || true; done

found=0
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  # Fork mode prints one running total per line; a single process its final statistics.
  execs="$( (grep -oE '^#[0-9]+' "$log" || true) | tail -1 | tr -d '#')"
  cov="$( (grep -oE 'cov: [0-9]+' "$log" || true) | tail -1 | awk '{print $2}')"
  ft="$( (grep -oE 'ft: [0-9]+' "$log" || true) | tail -1 | awk '{print $2}')"
  count="$(find "$build/artifacts/$target" -type f | wc -l)"
  echo "$target: ${execs:-0} executions, cov ${cov:-?}, features ${ft:-?}, corpus $(ls "$build/corpus/$target" | wc -l), findings $count"
  [ "$count" -eq 0 ] || found=1
done
exit "$found"
