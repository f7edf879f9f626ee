#!/usr/bin/env bash
# Runs every benchmark side by side with its anchor and prints one table.
#
#   bench/run.sh [--quick] [--runs N] [--build DIR]
#
# Data sets are made under $BENCH_DATA (default /tmp/vantrel-bench), in full/ or quick/, and kept
# for the next run. The GUI parts run on their own Xvfb screen of 1920 x 1080. The anchors are
# djpeg and feh (bench/install-deps installs them); without feh its columns read "n/a".
#   --quick   6 + 6 + 20 pictures, 5 000 files, 20 000 records, one run: a check in about a minute
#   --runs N  repetitions of the timed anchor/Vantrel pairs (median taken); default 3
#   --build   the Release build folder to use (made when missing); default build/h-bench
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/h-bench"
quick=0
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; runs=1 ;;
    --runs) runs=$2; shift ;;
    --build) build=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

data=${BENCH_DATA:-/tmp/vantrel-bench}
# The machine may be shared: its load (1, 5, 15 minutes) at the start and the end goes with the table.
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
if [ "$quick" -eq 1 ]; then
  set_dir="$data/quick"; make_args=(--count24 6 --count12 6 --count2 20 --folders 50 --files 100)
  records=20000; interval=400; hold_seconds=2
else
  set_dir="$data/full"; make_args=(); records=100000; interval=1000; hold_seconds=3
fi

# Build (Release) what is needed.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" vantrel bench_make_data bench_viewer bench_walk bench_sort bench_decode bench_png bench_key_probe >/dev/null
bin="$build/bench"

mkdir -p "$set_dir"
echo "Making the data sets in $set_dir (kept for the next run)..." >&2
"$bin/bench_make_data" "$set_dir" "${make_args[@]}"
# The real-world set: wallpapers of the distribution's packages in each class of file.
real_dir="$data/real"
real_count=8
[ "$quick" -eq 1 ] && real_count=4 && real_dir="$data/real-quick"
"$root/bench/make-real-set" "$real_dir" "$real_count"

# One Xvfb for all GUI parts.
# $BENCH_DISPLAY picks the screen's number (when several runs share a machine).
display_number=${BENCH_DISPLAY:-$((90 + RANDOM % 400))}
while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
Xvfb ":$display_number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
have_feh=0
command -v feh >/dev/null && have_feh=1

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# value KEY < output: the number printed after KEY.
value() { awk -v k="$1" '$1 == k { print $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "n/a" || b == "n/a" || b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }
fmt() { awk -v v="$1" 'BEGIN { if (v == "n/a" || v == "" || v < 0) print "n/a"; else printf "%.1f", v }'; }
viewer() { "$bin/bench_viewer" "$@" 2>/dev/null; }

rows=()
row() { rows+=("$(printf '| %s | %s | %s | %s | %s |' "$@")"); }

# --- 1. Memory mode 0: picture to picture, against djpeg -scale 1/4 and feh.
for set in p24 p12 p2; do
  files=("$set_dir/$set"/*.jpg)
  n=${#files[@]}
  echo "Goal 1, $set: $n pictures x $runs runs..." >&2
  v=(); d=(); f=()
  for _ in $(seq "$runs"); do
    v+=("$(viewer step "$set_dir/$set" --mode 0 --interval-ms 0 --repaints 3 | value step_mean_ms)")
    start=$(now_ms)
    for file in "${files[@]}"; do djpeg -scale 1/4 "$file" >/dev/null; done
    d+=("$(awk -v t=$(($(now_ms) - start)) -v n="$n" 'BEGIN { print t / n }')")
    if [ "$have_feh" -eq 1 ]; then
      start=$(now_ms)
      feh --on-last-slide quit -D 0.001 -F "${files[@]}" >/dev/null 2>&1 || true
      f+=("$(awk -v t=$(($(now_ms) - start)) -v n="$n" 'BEGIN { print t / n }')")
    fi
  done
  vm=$(printf '%s\n' "${v[@]}" | median)
  dm=$(printf '%s\n' "${d[@]}" | median)
  fm=n/a
  [ "$have_feh" -eq 1 ] && fm=$(printf '%s\n' "${f[@]}" | median)
  row "1 mode 0, $set ms/picture" "$(fmt "$vm")" "djpeg -scale 1/4 $(fmt "$dm")" "$(ratio "$vm" "$dm")" "<= 1.25"
  row "1 mode 0, $set ms/picture" "$(fmt "$vm")" "feh $(fmt "$fm")" "$(ratio "$vm" "$fm")" "<= 0.55"
done

# --- J. The 2 MP anchor at the scale the screen needs: a 1920 x 1080 picture on the 1920 x 1080
# screen (toolbar auto-hidden) is decoded at full scale, so against djpeg at full scale.
echo "J and T: p2 at full scale, docked against auto-hidden..." >&2
files=("$set_dir/p2"/*.jpg)
n=${#files[@]}
v=(); d=()
for _ in $(seq "$runs"); do
  v+=("$(viewer step "$set_dir/p2" --mode 0 --interval-ms 0 --repaints 3 --auto-hide | value step_mean_ms)")
  start=$(now_ms)
  for file in "${files[@]}"; do djpeg "$file" >/dev/null; done
  d+=("$(awk -v t=$(($(now_ms) - start)) -v n="$n" 'BEGIN { print t / n }')")
done
vm=$(printf '%s\n' "${v[@]}" | median)
djpeg_full=$(printf '%s\n' "${d[@]}" | median)
dm=$djpeg_full
row "J mode 0, p2 on the whole screen (toolbar auto-hidden), ms/picture" "$(fmt "$vm")" "djpeg (full scale) $(fmt "$dm")" \
  "$(ratio "$vm" "$dm")" "<= 1.10"
# --- T. The docked toolbar's reduction: the same pictures decoded for a 1920 x 1056 picture area
# (fitted 1877 x 1056) and for the whole screen (1920 x 1080, no reduction), without a display; 40
# of them, one picture object reloaded as memory mode 0 does.
p2_some="$set_dir/p2-40"
if [ ! -d "$p2_some" ]; then
  mkdir -p "$p2_some"
  for file in "${files[@]:0:40}"; do ln -sf "$file" "$p2_some/"; done
fi
docked=$("$bin/bench_decode" "$p2_some" --runs "$runs" --width 1920 --height 1056 2>/dev/null | value reused_draw_median_ms)
hidden=$("$bin/bench_decode" "$p2_some" --runs "$runs" --width 1920 --height 1080 2>/dev/null | value reused_draw_median_ms)
row "T p2 decode for the docked toolbar's 1877 x 1056, ms/picture (bench_decode)" "$(fmt "$docked")" \
  "auto-hidden, 1920 x 1080 $(fmt "$hidden")" "$(ratio "$docked" "$hidden")" "<= 1.10"

# --- 2 and 3. Memory mode 1: Right key to the new picture on screen, one key a second; repaints.
echo "Goals 2 and 3: stepping once every $interval ms..." >&2
out1=$(viewer step "$set_dir/p24" --mode 1 --interval-ms "$interval" --repaints 20)
out0=$(viewer step "$set_dir/p24" --mode 0 --interval-ms 200 --repaints 20)
out2=$(viewer step "$set_dir/p24" --mode 2 --interval-ms 200 --repaints 20)
key1=$(value step_median_ms <<<"$out1")
key0=$(value step_median_ms <<<"$out0")
row "2 mode 1, p24 key to picture, median ms" "$(fmt "$key1") (p90 $(fmt "$(value step_p90_ms <<<"$out1")"))" \
  "target 10; mode 0 at the key $(fmt "$key0")" "$(ratio "$key1" 10)" "<= 1.00"
hold=$(viewer hold "$set_dir/p24" --mode 1 --seconds "$hold_seconds" --rate 30)
row "2 mode 1, Right held ${hold_seconds} s (30 keys/s): lag after release, ms" \
  "$(fmt "$(value lag_after_release_ms <<<"$hold")")" "last picture shown: $(value position_ok <<<"$hold")" "-" "no queue of seconds"
# A repaint figure: "median (paints, decodes)", or "not shown" when the window was left stale.
repaint_cell() {
  local key=$1 out=$2
  local missed events
  missed=$(value "${key}_missed" <<<"$out")
  events=$(value "${key}_events" <<<"$out")
  if [ "${missed:-0}" -gt 0 ]; then
    echo "$(fmt "$(value "${key}_median_ms" <<<"$out")") ($missed of $events not shown, $(value "${key}_paints" <<<"$out") paints, $(value "${key}_decodes" <<<"$out") decodes)"
  else
    echo "$(fmt "$(value "${key}_median_ms" <<<"$out")") ($(value "${key}_paints" <<<"$out") paints in $events, $(value "${key}_decodes" <<<"$out") decodes)"
  fi
}
for m in 0 1 2; do
  out_var="out$m"
  out=${!out_var}
  for event in "uncover:window uncovered" "menu:context menu closed" "caption:caption edited"; do
    key=${event%%:*}
    rep=$(value "${key}_median_ms" <<<"$out")
    row "3 repaint, ${event#*:}, mode $m, median ms" "$(repaint_cell "$key" "$out")" \
      "target 5" "$(ratio "$rep" 5)" "<= 1.00, 0 decodes"
  done
  row "3 full repaint (update()), mode $m, median ms" "$(repaint_cell full_repaint "$out")" "for information" "-" "-"
done

# --- 4. Memory mode 2: resident memory with the 24 MP set.
echo "Goal 4: memory mode 2..." >&2
mem=$(viewer memory "$set_dir/p24")
files_mb=$(value files_mb <<<"$mem")
limit=$(awk -v f="$files_mb" 'BEGIN { print 1.3 * f + 100 }')
rss=$(value rss_mb <<<"$mem")
row "4 mode 2, $(value pictures <<<"$mem") x 24 MP resident MB (full decode $(fmt "$(value full_decode_mb <<<"$mem")"))" \
  "$(fmt "$rss")" "1.3 x $(fmt "$files_mb") + 100 = $(fmt "$limit")" "$(ratio "$rss" "$limit")" "<= 1.00"

# --- 5. Folder scan against a plain readdir + fstatat walk.
echo "Goal 5: folder scan..." >&2
walk=$("$bin/bench_walk" "$set_dir/tree" --runs 5)
scan=$(viewer scan "$set_dir/tree" --runs 3)
wm=$(value walk_median_ms <<<"$walk")
sm=$(value scan_median_ms <<<"$scan")
row "5 scan of $(value files <<<"$walk") files to a sorted list, ms (wait dialog seen: $(value wait_visible <<<"$scan"), $(value wait_texts <<<"$scan") texts)" \
  "$(fmt "$sm")" "readdir+fstatat $(fmt "$wm")" "$(ratio "$sm" "$wm")" "<= 2.00"

# --- 6. Sorting.
echo "Goal 6: sorting..." >&2
sorted=$("$bin/bench_sort" --records "$records" --runs 3)
for key in path name date size; do
  ms=$(value "sort_${key}_ms" <<<"$sorted")
  ms_desc=$(value "sort_${key}_desc_ms" <<<"$sorted")
  worst=$(awk -v a="$ms" -v b="$ms_desc" 'BEGIN { print (a > b ? a : b) }')
  row "6 sort $records records by $key, ms (asc/desc)" "$(fmt "$ms") / $(fmt "$ms_desc")" "target 200" "$(ratio "$worst" 200)" "<= 1.00"
done

# --- 7. Start-up to the first picture painted.
echo "Goal 7: start-up..." >&2
first="$set_dir/p24/pic0000.jpg"
s=(); f=()
for _ in $(seq $((runs > 3 ? runs : 3))); do
  start=$(now_ms)
  viewer startup "$first" >/dev/null || true
  s+=($(($(now_ms) - start)))
  if [ "$have_feh" -eq 1 ]; then
    start=$(now_ms)
    feh --on-last-slide quit -D 0.001 -F "$first" >/dev/null 2>&1 || true
    f+=($(($(now_ms) - start)))
  fi
done
sm=$(printf '%s\n' "${s[@]}" | median)
fm=n/a
[ "$have_feh" -eq 1 ] && fm=$(printf '%s\n' "${f[@]}" | median)
row "7 start-up to the first 24 MP picture, ms" "$(fmt "$sm")" "feh $(fmt "$fm")" "$(ratio "$sm" "$fm")" "<= 1.00"

# --- 8. Find dialog search.
echo "Goal 8: find search..." >&2
if find_out=$(viewer find "$set_dir/tree" --runs 3); then
  fm=$(value find_median_ms <<<"$find_out")
  row "8 find search .* over the tree, $(value hits <<<"$find_out") hits, ms" "$(fmt "$fm")" "readdir+fstatat $(fmt "$wm")" \
    "$(ratio "$fm" "$wm")" "<= 2.00"
else
  row "8 find search .* over the tree" "failed" "readdir+fstatat $(fmt "$wm")" "-" "<= 2.00"
fi

# --- Key to screen from outside: bench_key_probe presses keys through XTest and reads the screen
# back, over the same folders for Vantrel (each memory mode) and the peers, under openbox (so that
# every program gets its full screen the same way).
echo "Key to screen from outside..." >&2
openbox >/dev/null 2>&1 &
openbox_pid=$!
trap 'kill "$openbox_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
probe_home=$(mktemp -d)
# qimgv as it comes (it prepares the next picture ahead) and with its preloading off: memory mode 0
# prepares nothing ahead, so the like-for-like figure is qimgv's without it.
for preload in true false; do
  mkdir -p "$probe_home/qimgv-$preload/.config/qimgv"
  printf '[General]\nfirstRun=false\nlastVer=1.0.2\nopenInFullscreen=true\nusePreloader=%s\n' "$preload" \
    >"$probe_home/qimgv-$preload/.config/qimgv/qimgv.conf"
done
# vantrel_home NAME MODE AUTOHIDE [AUTORUN]: a fresh settings file before every start (the program
# writes its settings back when it ends). The show does not run by itself (AUTORUN 0, the default
# here); the toolbar docked or auto-hidden.
vantrel_home() {
  mkdir -p "$probe_home/$1/.config/Vantrel"
  printf '[Config]\nLoadPicsToMem=%s\nAutoHide=%s\nAutoRunOnLoad=%s\nSlideSecInterva=3600\nExitQuestion=0\nShowLoadOnStart=0\nShowOpenOnStart=0\n' \
    "$2" "$3" "${4:-0}" >"$probe_home/$1/.config/Vantrel/vantrel.conf"
  echo "$probe_home/$1"
}
have() { command -v "$1" >/dev/null; }
# probe PROGRAM FOLDER OPTIONS...: the probe's output for PROGRAM (m0, m1, m2, m0h: mode 0 with the
# toolbar auto-hidden, m0s: mode 0 with the show running on load; feh, nsxiv, qimgv, qimgv0: qimgv
# without its preloading).
probe() {
  local program=$1 folder=$2
  shift 2
  local files=("$folder"/*)
  case "$program" in
    m[012]) HOME=$(vantrel_home "$program" "${program#m}" 0) "$bin/bench_key_probe" "$@" -- "$build/vantrel" "$folder" ;;
    m0h) HOME=$(vantrel_home "$program" 0 1) "$bin/bench_key_probe" "$@" -- "$build/vantrel" "$folder" ;;
    # Mode 0 with the show running on load, as the program comes: its first picture shows at once.
    m0s) HOME=$(vantrel_home "$program" 0 0 1) "$bin/bench_key_probe" "$@" -- "$build/vantrel" "$folder" ;;
    feh) have feh && "$bin/bench_key_probe" "$@" -- feh -F -S filename "$folder" ;;
    nsxiv) have nsxiv && "$bin/bench_key_probe" --key n "$@" -- nsxiv -f -s f -q "${files[@]}" ;;
    qimgv) have qimgv && HOME="$probe_home/qimgv-true" "$bin/bench_key_probe" "$@" -- qimgv "${files[0]}" ;;
    qimgv0) have qimgv && HOME="$probe_home/qimgv-false" "$bin/bench_key_probe" "$@" -- qimgv "${files[0]}" ;;
  esac 2>/dev/null || true
}
peers=(feh nsxiv qimgv qimgv0)
cell() { # cell OUT: "median (p90 p)" or n/a
  local med
  med=$(value step_median_ms <<<"$1")
  [ -z "$med" ] && { echo n/a; return; }
  echo "$(fmt "$med") (p90 $(fmt "$(value step_p90_ms <<<"$1")"))"
}
med_of() { local v; v=$(value step_median_ms <<<"$1"); awk -v v="$v" 'BEGIN { if (v == "" || v < 0) print "n/a"; else print v }'; }
p90_of() { local v; v=$(value step_p90_ms <<<"$1"); awk -v v="$v" 'BEGIN { if (v == "" || v < 0) print "n/a"; else print v }'; }
classes=(prog444 prog422 base24 pngphoto pngflat tiff16 webp)
steps=$((real_count - 1))
# The classes stepped at every pace (1.5 s, 0.5 s, back to back) by every program.
paced=(base24 p2)
declare -A out_start out_paced
for class in "${classes[@]}" p2; do
  folder="$real_dir/$class"
  [ "$class" = p2 ] && folder="$set_dir/p2"
  [ -d "$folder" ] || continue
  n=$(find "$folder" -maxdepth 1 -type f | wc -l)
  s=$((n - 1 < steps ? n - 1 : steps))
  [ "$class" = p2 ] && s=$((n - 1 < 10 ? n - 1 : 10))
  echo "  $class..." >&2
  declare -A o=() b=()
  for program in m0 m1 m2 "${peers[@]}"; do
    o[$program]=$(probe "$program" "$folder" --steps "$s" --pause-ms 500)
    out_start[$class,$program]=$(value startup_ms <<<"${o[$program]}")
    out_paced[$class,$program,500]=${o[$program]}
    # The burst from the first picture, so that viewers that stop at the last one have somewhere
    # to go.
    [ "$program" = qimgv0 ] || b[$program]=$(probe "$program" "$folder" --steps 0 --burst "$s" --burst-ms 100)
  done
  peer_cells="feh $(cell "${o[feh]}"), nsxiv $(cell "${o[nsxiv]}"), qimgv $(cell "${o[qimgv]}")"
  for m in 1 2; do
    row "K $class, keys 0.5 s apart, mode $m: key to screen ms, median (p90)" "$(cell "${o[m$m]}")" "$peer_cells" \
      "$(ratio "$(p90_of "${o[m$m]}")" 10) (p90 / 10)" "<= 1.00"
  done
  m0=$(med_of "${o[m0]}")
  row "K $class, keys 0.5 s apart, mode 0: key to screen ms, median (p90)" "$(cell "${o[m0]}")" "feh $(cell "${o[feh]}")" \
    "$(ratio "$m0" "$(med_of "${o[feh]}")")" "<= 0.50"
  row "K $class, keys 0.5 s apart, mode 0 against qimgv without its preloading (preloading, for information)" "$(fmt "$m0")" \
    "qimgv $(fmt "$(med_of "${o[qimgv0]}")") ($(fmt "$(med_of "${o[qimgv]}")"))" \
    "$(ratio "$m0" "$(med_of "${o[qimgv0]}")") ($(ratio "$m0" "$(med_of "${o[qimgv]}")"))" "<= 0.80"
  burst_cells=""
  for program in feh nsxiv qimgv; do burst_cells+="$program $(fmt "$(value burst_lag_ms <<<"${b[$program]}")"), "; done
  row "K $class, burst of $s at 10 keys/s: last key to its picture, ms (mode 0 / 1 / 2)" \
    "$(fmt "$(value burst_lag_ms <<<"${b[m0]}")") / $(fmt "$(value burst_lag_ms <<<"${b[m1]}")") / $(fmt "$(value burst_lag_ms <<<"${b[m2]}")")" \
    "${burst_cells%, }" "-" "within 1 decode"
done

# A person's pace: every program with 1.5 s between keys and back to back beside the 0.5 s above;
# mode 0 with the toolbar auto-hidden too (the picture has the whole screen).
echo "  paces..." >&2
for class in "${paced[@]}"; do
  folder="$real_dir/$class"
  [ "$class" = p2 ] && folder="$set_dir/p2"
  [ -d "$folder" ] || continue
  # Fewer keys at 1.5 s, to keep the run short.
  s=$steps s_slow=5
  [ "$class" = p2 ] && s=10 s_slow=8
  # The peers that matter at each pace: feh (goal of mode 0) and qimgv without its preloading (like
  # for like); the others are in the K rows at 0.5 s.
  for pause in 1500 0; do
    for program in m0 m1 m2 feh qimgv0; do
      out_paced[$class,$program,$pause]=$(probe "$program" "$folder" --steps "$([ "$pause" -eq 1500 ] && echo "$s_slow" || echo "$s")" --pause-ms "$pause")
    done
  done
  for pause in 1500 500 0; do
    out_paced[$class,m0h,$pause]=$(probe m0h "$folder" --steps "$([ "$pause" -eq 1500 ] && echo "$s_slow" || echo "$s")" --pause-ms "$pause")
  done
  for pause in 1500 500 0; do
    label="keys $pause ms apart"
    [ "$pause" -eq 0 ] && label="keys back to back"
    v="${out_paced[$class,m0,$pause]}"
    row "P $class, $label: key to screen ms, median (p90): mode 0 / 1 / 2" \
      "$(cell "$v") / $(cell "${out_paced[$class,m1,$pause]}") / $(cell "${out_paced[$class,m2,$pause]}")" \
      "feh $(cell "${out_paced[$class,feh,$pause]}"), qimgv without preloading $(cell "${out_paced[$class,qimgv0,$pause]}")" \
      "$(ratio "$(med_of "$v")" "$(med_of "${out_paced[$class,feh,$pause]}")") (mode 0 / feh)" "<= 0.50"
  done
  for m in m0 m0h; do
    what="mode 0"
    [ "$m" = m0h ] && what="mode 0, toolbar auto-hidden"
    slow=$(med_of "${out_paced[$class,$m,1500]}")
    row "P $class, $what: keys 1.5 s apart against back to back, median ms" "$(fmt "$slow")" \
      "back to back $(fmt "$(med_of "${out_paced[$class,$m,0]}")"); 0.5 s apart $(fmt "$(med_of "${out_paced[$class,$m,500]}")"); feh 1.5 s / back to back $(ratio "$(med_of "${out_paced[$class,feh,1500]}")" "$(med_of "${out_paced[$class,feh,0]}")")" \
      "$(ratio "$slow" "$(med_of "${out_paced[$class,$m,0]}")")" "<= 1.10, the same at every pace"
  done
done

# T from outside: the docked toolbar (the picture reduced to 1877 x 1056) against it
# auto-hidden (1920 x 1080, no reduction), mode 0 on the 2 MP set at each pace.
for pause in 1500 500 0; do
  label="keys $pause ms apart"
  [ "$pause" -eq 0 ] && label="keys back to back"
  docked=$(med_of "${out_paced[p2,m0,$pause]}")
  hidden=$(med_of "${out_paced[p2,m0h,$pause]}")
  row "T p2 mode 0, $label: docked toolbar (1877 x 1056) key to screen ms, median" "$(fmt "$docked")" \
    "auto-hidden (1920 x 1080) $(fmt "$hidden")" "$(ratio "$docked" "$hidden")" "<= 1.10"
  row "J p2 mode 0, toolbar auto-hidden, $label: key to screen ms, median (from outside)" "$(fmt "$hidden")" \
    "djpeg (full scale) $(fmt "$djpeg_full")" "$(ratio "$hidden" "$djpeg_full")" "<= 1.10"
done

# Start-up to the first picture on screen, from process start (the probe forks the program). The
# stepping runs above start with the show stopped, where the window keeps its start picture until
# the first key: their start-up figure is that of the start picture. Here the show runs on load, as
# it does by default, so the first picture comes at once; five starts of each program, interleaved,
# and their medians.
echo "Start-up..." >&2
for class in base24 pngflat p2; do
  folder="$real_dir/$class"
  [ "$class" = p2 ] && folder="$set_dir/p2"
  [ -d "$folder" ] || continue
  declare -A starts=()
  for _ in 1 2 3 4 5; do
    for program in m0s feh nsxiv qimgv; do
      starts[$program]+="$(value startup_ms <<<"$(probe "$program" "$folder" --steps 0)") "
    done
  done
  for program in m0s feh nsxiv qimgv; do
    out_start[$class,$program]=$(tr ' ' '\n' <<<"${starts[$program]}" | grep -v '^$' | median)
    [ "${out_start[$class,$program]}" = nan ] && out_start[$class,$program]=n/a
  done
  v=${out_start[$class,m0s]:-n/a}
  f=${out_start[$class,feh]:-n/a}
  want="<= 0.60"
  [ "$class" = p2 ] && want="<= 1.00"
  row "S start-up to the first picture, $class, ms (from outside)" "$(fmt "$v")" \
    "feh $(fmt "$f"), nsxiv $(fmt "${out_start[$class,nsxiv]:-n/a}"), qimgv $(fmt "${out_start[$class,qimgv]:-n/a}")" \
    "$(ratio "$v" "$f")" "$want"
done

# PNG decode without a display: the fitted draw against Qt's reader with its scaled size.
for class in pngphoto pngflat; do
  png=$("$bin/bench_png" "$real_dir/$class" --runs "$runs" 2>/dev/null) || continue
  row "D $class fitted 5120 x 2880 PNG decode, ms (full size: libpng path / Qt's reader / libspng)" \
    "$(fmt "$(value fitted_ms <<<"$png")") ($(fmt "$(value full_ms <<<"$png")") / $(fmt "$(value full_qt_ms <<<"$png")") / $(fmt "$(value full_spng_ms <<<"$png")"))" \
    "Qt's reader setScaledSize $(fmt "$(value fitted_qt_ms <<<"$png")"); whole + area average $(fmt "$(value fitted_qt_reduced_ms <<<"$png")")" \
    "$(ratio "$(value fitted_ms <<<"$png")" "$(value fitted_qt_ms <<<"$png")")" "<= 0.70"
done

cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "Vantrel benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $cpu, $([ "$quick" -eq 1 ] && echo quick || echo full) data, $runs run(s); load $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo
echo "| goal | Vantrel | anchor | ratio | wanted |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
