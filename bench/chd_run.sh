#!/usr/bin/env bash
# CHD benchmark: velmora-voice on a CHD of each codec against what a user
# would otherwise do: `chdman extractcd` to a BIN/CUE pair, then the program
# on that. In alternating rounds (each into a new folder, removed after):
#   the program on the CHD, all cores and pinned to one core;
#   chdman extractcd alone;
#   chdman extractcd, then the program on the BIN/CUE it wrote;
# medians and their ratios, peak memory, and the hunks' decode rate on one
# core beside the codec libraries' own (build/bench/vv_chd_decode). Figures
# only: nothing is asserted.
#
#   bench/chd_run.sh [--tiny] [--mib N] [--runs N] [--keep DIR] [BUILD_DIR]
#
# The disc: about N MiB (600; 20 with --tiny) of voice files, 20 of them of
# a half to one and a half of the mean size with 8 voices each (the page's
# big image), as an ISO, our raw BIN/CUE rip of it, and CHDs that chdman
# makes of that rip with -c cdlz, cdzl, cdfl and none (and cdzs by our own
# writer where this build has it). --keep DIR leaves the CHDs there, for the
# page's benchmark (bench/web_bench.mjs --image DIR/cdlz.chd).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
mib=600
runs=3
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tiny) mib=20 runs=3 ;;
    --mib) mib=$2; shift ;;
    --runs) runs=$2; shift ;;
    --keep) keep=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(cd "$build" && pwd)
command -v chdman >/dev/null || { echo "chdman not installed (Debian: mame-tools): no CHD figures"; exit 0; }
for t in velmora-voice make-sample-disc make-raw-image; do
  [ -x "$build/$t" ] || cmake --build "$build" --target "$t" >/dev/null
done
[ -x "$build/bench/vv_chd_decode" ] || cmake --build "$build" --target vv_chd_decode >/dev/null 2>&1 ||
  { echo "this build does not read CHD (no codec libraries): no CHD figures"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
MiB=$((1 << 20))
now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { echo "$1 / $2" | bc -l; }
timed() { local a b; a=$(now); "$@"; b=$(now); echo "$b - $a" | bc -l; }
fresh() { rm -rf "$work/out" "$work/x.bin" "$work/x.cue"; mkdir "$work/out"; }

# The program on an image as drive D; any arguments run it under a command.
ours() {
  local image=$1; shift
  (cd "$work/out" && echo D | VELMORA_DRIVE_D="$image" "$@" "$build/velmora-voice" >/dev/null)
}
one_core() { ours "$1" taskset -c 0; }
extract() { chdman extractcd -f -i "$1" -o "$work/x.cue" -ob "$work/x.bin" >/dev/null 2>&1; }
extract_then_ours() { extract "$1" && ours "$work/x.cue"; }
# Peak resident MiB of the program on an image, and of extractcd on it.
rss_mib() { echo "$(tail -n 1 "$work/rss") / 1024" | bc -l; }
peak_ours() { fresh; ours "$1" /usr/bin/time -f %M -o "$work/rss"; rss_mib; }
peak_extract() {
  fresh
  /usr/bin/time -f %M -o "$work/rss" chdman extractcd -f -i "$1" -o "$work/x.cue" -ob "$work/x.bin" \
    >/dev/null 2>&1
  rss_mib
}

per=$((mib * MiB / 20))
"$build/make-sample-disc" "$work/disc" --files 20 --min-size $((per / 2)) --max-size $((per * 3 / 2)) \
  --voices 8 >/dev/null
largest=$(ls -S "$work"/disc/*.SND | head -n 1)
largest_mib=$(echo "$(stat -c %s "$largest") / $MiB" | bc -l)
genisoimage -quiet -V VOICES -o "$work/disc.iso" "$work/disc"
rm -rf "$work/disc"
"$build/make-raw-image" "$work/disc.iso" "$work/disc.bin" "$work/disc.cue"
rm -f "$work/disc.iso"
printf '== the disc: %.0f MiB BIN/CUE rip (largest voice file %.1f MiB), %d rounds, %d cores\n' \
  "$(echo "$(stat -c %s "$work/disc.bin") / $MiB" | bc -l)" "$largest_mib" "$runs" "$(nproc)"

codecs=(cdlz cdzl cdfl none)
make_chd() { chdman createcd -f -c "$1" -i "$work/disc.cue" -o "$work/$1.chd" >/dev/null 2>&1; }
for c in "${codecs[@]}"; do
  t=$(timed make_chd "$c")
  printf 'chdman createcd -c %-4s %8.1f MiB, made in %.1f s\n' "$c" \
    "$(echo "$(stat -c %s "$work/$c.chd") / $MiB" | bc -l)" "$t"
done
if [ -x "$build/chd-writer" ] &&
   "$build/chd-writer" --cue "$work/disc.cue" --codecs cdzs "$work/cdzs.chd" >/dev/null 2>&1; then
  codecs+=(cdzs)
  printf 'chd-writer --codecs cdzs %6.1f MiB\n' "$(echo "$(stat -c %s "$work/cdzs.chd") / $MiB" | bc -l)"
else
  echo "chd-writer of this build does not write cdzs: no cdzs figures"
fi

# The program on the BIN/CUE itself, the floor of the path through extractcd.
t_bin=()
for ((i = 0; i < runs; i++)); do fresh; t_bin+=("$(timed ours "$work/disc.cue")"); done
m_bin=$(median "${t_bin[@]}")
printf '\nvelmora-voice on the BIN/CUE: median %.3f s\n' "$m_bin"

for c in "${codecs[@]}"; do
  chd="$work/$c.chd"
  echo
  echo "== $c"
  fresh
  if ! extract "$chd"; then
    # Debian's chdman 0.251 has no cdzs: the program alone, then.
    t_ours=() t_one=()
    for ((i = 0; i < runs; i++)); do
      fresh; t_ours+=("$(timed ours "$chd")")
      fresh; t_one+=("$(timed one_core "$chd")")
    done
    printf 'velmora-voice on the CHD      median %8.3f s   (chdman extractcd does not read %s)\n' \
      "$(median "${t_ours[@]}")" "$c"
    printf 'the same on one core          median %8.3f s\n' "$(median "${t_one[@]}")"
    printf 'peak memory: velmora-voice %.1f MiB (largest voice file %.1f MiB)\n' "$(peak_ours "$chd")" \
      "$largest_mib"
    "$build/bench/vv_chd_decode" "$chd" "$runs"
    continue
  fi
  t_ours=() t_one=() t_x=() t_xo=()
  for ((i = 0; i < runs; i++)); do
    fresh; t_ours+=("$(timed ours "$chd")")
    fresh; t_one+=("$(timed one_core "$chd")")
    fresh; t_x+=("$(timed extract "$chd")")
    fresh; t_xo+=("$(timed extract_then_ours "$chd")")
  done
  m_ours=$(median "${t_ours[@]}") m_one=$(median "${t_one[@]}")
  m_x=$(median "${t_x[@]}") m_xo=$(median "${t_xo[@]}")
  printf 'velmora-voice on the CHD      median %8.3f s   / extractcd = %.3f   / extractcd + velmora-voice = %.3f\n' \
    "$m_ours" "$(ratio "$m_ours" "$m_x")" "$(ratio "$m_ours" "$m_xo")"
  printf 'the same on one core          median %8.3f s   / extractcd = %.3f\n' "$m_one" "$(ratio "$m_one" "$m_x")"
  printf 'chdman extractcd              median %8.3f s\n' "$m_x"
  printf 'extractcd + velmora-voice     median %8.3f s\n' "$m_xo"
  printf 'peak memory: velmora-voice %.1f MiB (largest voice file %.1f MiB), chdman extractcd %.1f MiB\n' \
    "$(peak_ours "$chd")" "$largest_mib" "$(peak_extract "$chd")"
  "$build/bench/vv_chd_decode" "$chd" "$runs"
done

if [ -n "$keep" ]; then
  mkdir -p "$keep"
  for c in "${codecs[@]}"; do mv "$work/$c.chd" "$keep/"; done
  echo
  echo "the CHDs are in $keep"
fi
