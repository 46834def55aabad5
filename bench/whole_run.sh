#!/usr/bin/env bash
# Whole-run benchmark: velmora-voice on a CD-sized synthetic disc, beside cp of
# the same .SND files (the floor for reading and writing those bytes) and
# beside sox converting the same voices, one process per voice (what a user
# would otherwise script). Runs alternate; the median of each is quoted.
# Figures only: nothing is asserted.
#
#   bench/whole_run.sh [--tiny] [--runs N] [BUILD_DIR]
#
# --tiny makes a disc of a few MiB, for CI to keep the script working.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
runs=5
files=18 min=$((5 << 20)) max=$((60 << 20))
while [ $# -gt 0 ]; do
  case "$1" in
    --tiny) files=3 min=$((1 << 20)) max=$((3 << 20)) runs=3 ;;
    --runs) runs=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(cd "$build" && pwd)
for t in velmora-voice make-sample-disc; do
  [ -x "$build/$t" ] || cmake --build "$build" --target "$t" >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disc"
"$build/make-sample-disc" "$work/disc" --files "$files" --min-size "$min" --max-size "$max" \
  --record-at 0.75 --voices 4 --manifest "$work/voices.tsv"
total=$(du -cb "$work"/disc/*.SND | tail -n 1 | cut -f1)
largest=$(ls -S "$work"/disc/*.SND | head -n 1)
largest_bytes=$(stat -c %s "$largest")
voices=$(wc -l < "$work/voices.tsv")
echo "disc: $files voice files, $((total >> 20)) MiB in all, largest $(((largest_bytes + 524288) >> 20)) MiB," \
     "$voices voices; record at 3/4 of each file; $runs runs each"

now() { date +%s.%N; }
fresh() { rm -rf "$work/out"; mkdir "$work/out"; sync; }

# The program on the disc as drive D; any arguments are a command to run it under.
run_velmora() {
  (cd "$work/out" && echo D | VELMORA_DRIVE_D="$work/disc" "$@" "$build/velmora-voice" >/dev/null)
}
run_cp() { cp "$work"/disc/*.SND "$work/out/"; }
run_sox() {
  local n=0
  while IFS=$'\t' read -r file off len rate; do
    n=$((n + 1))
    sox -t raw -r "$rate" -e signed -b 16 -B -c 1 "$work/disc/$file" "$work/out/v$n.wav" \
      trim "$((off / 2))s" "$((len / 2))s"
  done < "$work/voices.tsv"
}

have_sox=0
command -v sox >/dev/null && have_sox=1
declare -a t_vv t_cp t_sox
for ((i = 0; i < runs; i++)); do
  fresh; a=$(now); run_velmora; b=$(now); t_vv+=("$(echo "$b - $a" | bc -l)")
  fresh; a=$(now); run_cp; b=$(now); t_cp+=("$(echo "$b - $a" | bc -l)")
  if [ $have_sox = 1 ]; then
    fresh; a=$(now); run_sox; b=$(now); t_sox+=("$(echo "$b - $a" | bc -l)")
  fi
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
m_vv=$(median "${t_vv[@]}")
m_cp=$(median "${t_cp[@]}")
printf 'velmora-voice  median %8.3f s\n' "$m_vv"
printf 'cp             median %8.3f s   velmora-voice / cp  = %.2f\n' "$m_cp" "$(echo "$m_vv / $m_cp" | bc -l)"
if [ $have_sox = 1 ]; then
  m_sox=$(median "${t_sox[@]}")
  printf 'sox per voice  median %8.3f s   velmora-voice / sox = %.2f\n' "$m_sox" "$(echo "$m_vv / $m_sox" | bc -l)"
else
  echo "sox            not installed: no comparison"
fi

fresh
if [ -x /usr/bin/time ]; then
  run_velmora /usr/bin/time -f %M -o "$work/rss"
  rss=$(tail -n 1 "$work/rss")
  printf 'peak memory of velmora-voice %.1f MiB; largest input file %.1f MiB\n' \
    "$(echo "$rss / 1024" | bc -l)" "$(echo "$largest_bytes / 1048576" | bc -l)"
else
  echo "GNU time not installed: no memory figure"
fi
