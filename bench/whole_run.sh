#!/usr/bin/env bash
# Whole-run benchmark: velmora-voice on synthetic discs, beside cp of the same
# .SND files (the floor for reading and writing those bytes) and beside sox
# converting the same voices, one process per voice (what a user would
# otherwise script). Runs alternate (the program, cp, sox, then again), each
# into a new folder that is removed afterwards; the median of each is quoted.
# Figures only: nothing is asserted.
#
#   bench/whole_run.sh [--tiny] [--runs N] [--only spread|filled|clips]
#                      [--against OLD_BUILD_DIR] [BUILD_DIR]
#
# The discs:
#   spread  18 files of 5 to 60 MiB, each record at 3/4 of its file, so the
#           voices are a quarter of what cp copies;
#   filled  9 INTER files of 60 MiB whose 4 voices fill them after the record,
#           and a LAST.SND whose record and one voice sit behind 60 MiB of
#           other data (601 MiB in all): the voices are nearly all of it;
#   clips   100 files of 256 voices of 2 KiB (25,600 clips): the cost per WAV,
#           into an empty folder, replacing the WAVs of the run just before,
#           and replacing them once they are settled on the disk (sync first:
#           the usual rerun, minutes later), beside a plain loop that creates,
#           writes and closes the same files (sox is left out: 25,600
#           processes measure process start-up).
# --tiny makes each disc a few MiB, for CI to keep the script working.
# --against BUILD_DIR also times that build's velmora-voice (an earlier
# version) on the same discs, in the same rounds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
runs=5
tiny=0
only=""
against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tiny) tiny=1 runs=3 ;;
    --runs) runs=$2; shift ;;
    --only) only=$2; shift ;;
    --against) against=$(cd "$2" && pwd); shift ;;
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
MiB=$((1 << 20))

now() { date +%s.%N; }
fresh() { rm -rf "$work/out"; mkdir "$work/out"; sync; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { echo "$1 / $2" | bc -l; }

# The program on the disc as drive D; any arguments are a command to run it under.
run_velmora() {
  (cd "$work/out" && echo D | VELMORA_DRIVE_D="$work/disc" "$@" "$build/velmora-voice" >/dev/null)
}
# The same program of another build.
run_against() {
  (cd "$work/out" && echo D | VELMORA_DRIVE_D="$work/disc" "$against/velmora-voice" >/dev/null)
}
# The floor for writing the WAVs: each created (or cut to nothing), written and
# closed in place, the same names and sizes, nothing else.
run_plain() { (cd "$work/out" && "$build/bench/vv_plain_write" "$work/voices.tsv"); }
run_cp() { cp "$work"/disc/*.SND "$work/out/"; }
run_sox() {
  local n=0
  while IFS=$'\t' read -r file off len rate; do
    n=$((n + 1))
    sox -t raw -r "$rate" -e signed -b 16 -B -c 1 "$work/disc/$file" "$work/out/v$n.wav" \
      trim "$((off / 2))s" "$((len / 2))s"
  done < "$work/voices.tsv"
}
timed() { local a b; a=$(now); "$@"; b=$(now); echo "$b - $a" | bc -l; }

have_sox=0
command -v sox >/dev/null && have_sox=1
have_plain=0
[ -x "$build/bench/vv_plain_write" ] || cmake --build "$build" --target vv_plain_write >/dev/null 2>&1 || true
[ -x "$build/bench/vv_plain_write" ] && have_plain=1

make_disc() {
  rm -rf "$work/disc"
  mkdir -p "$work/disc"
  "$build/make-sample-disc" "$work/disc" --manifest "$work/voices.tsv" "$@"
  total=$(du -cb "$work"/disc/*.SND | tail -n 1 | cut -f1)
  largest=$(ls -S "$work"/disc/*.SND | head -n 1)
  largest_bytes=$(stat -c %s "$largest")
  voices=$(wc -l < "$work/voices.tsv")
  files=$(ls "$work"/disc/*.SND | wc -l)
}

describe() {
  echo
  echo "== $1: $files .SND files, $(((total + MiB / 2) / MiB)) MiB in all," \
       "largest $(((largest_bytes + MiB / 2) / MiB)) MiB, $voices voices; $runs rounds"
}

peak_memory() {
  fresh
  if [ -x /usr/bin/time ]; then
    run_velmora /usr/bin/time -f %M -o "$work/rss"
    rss=$(tail -n 1 "$work/rss")
    printf 'peak memory of velmora-voice %.1f MiB; largest input file %.1f MiB\n' \
      "$(echo "$rss / 1024" | bc -l)" "$(echo "$largest_bytes / $MiB" | bc -l)"
  else
    echo "GNU time not installed: no memory figure"
  fi
}

# The program, cp and sox in alternating rounds.
bench_against_cp_and_sox() {
  local -a t_vv=() t_cp=() t_sox=() t_old=()
  for ((i = 0; i < runs; i++)); do
    fresh; t_vv+=("$(timed run_velmora)")
    fresh; t_cp+=("$(timed run_cp)")
    if [ $have_sox = 1 ]; then fresh; t_sox+=("$(timed run_sox)"); fi
    if [ -n "$against" ]; then fresh; t_old+=("$(timed run_against)"); fi
  done
  local m_vv m_cp m_sox m_old
  m_vv=$(median "${t_vv[@]}")
  m_cp=$(median "${t_cp[@]}")
  printf 'velmora-voice  median %8.3f s\n' "$m_vv"
  printf 'cp             median %8.3f s   velmora-voice / cp  = %.2f\n' "$m_cp" "$(ratio "$m_vv" "$m_cp")"
  if [ -n "$against" ]; then
    m_old=$(median "${t_old[@]}")
    printf 'the other build median %7.3f s   velmora-voice / it  = %.2f\n' "$m_old" "$(ratio "$m_vv" "$m_old")"
  fi
  if [ $have_sox = 1 ]; then
    m_sox=$(median "${t_sox[@]}")
    printf 'sox per voice  median %8.3f s   velmora-voice / sox = %.2f\n' "$m_sox" "$(ratio "$m_vv" "$m_sox")"
  else
    echo "sox            not installed: no comparison"
  fi
  peak_memory
}

# Into an empty folder, then replacing the WAVs just written, then (after a
# sync) replacing them settled on the disk: for the program, the other build
# and the plain loop; and cp.
bench_clips() {
  local -a t_new=() t_again=() t_settled=() t_cp=()
  local -a o_new=() o_settled=() p_new=() p_settled=()
  for ((i = 0; i < runs; i++)); do
    fresh; t_new+=("$(timed run_velmora)")
    t_again+=("$(timed run_velmora)")
    sync; t_settled+=("$(timed run_velmora)")
    if [ -n "$against" ]; then
      fresh; o_new+=("$(timed run_against)")
      sync; o_settled+=("$(timed run_against)")
    fi
    if [ $have_plain = 1 ]; then
      fresh; p_new+=("$(timed run_plain)")
      sync; p_settled+=("$(timed run_plain)")
    fi
    fresh; t_cp+=("$(timed run_cp)")
  done
  local m_new m_again m_settled m_cp
  m_new=$(median "${t_new[@]}")
  m_again=$(median "${t_again[@]}")
  m_settled=$(median "${t_settled[@]}")
  m_cp=$(median "${t_cp[@]}")
  printf 'velmora-voice, empty folder        median %8.3f s   %6.0f clips/s\n' "$m_new" "$(ratio "$voices" "$m_new")"
  printf 'velmora-voice, replacing just now  median %8.3f s   %6.0f clips/s\n' "$m_again" "$(ratio "$voices" "$m_again")"
  printf 'velmora-voice, replacing settled   median %8.3f s   %6.0f clips/s\n' "$m_settled" "$(ratio "$voices" "$m_settled")"
  local m
  if [ -n "$against" ]; then
    m=$(median "${o_new[@]}")
    printf 'the other build, empty folder      median %8.3f s   velmora-voice / it = %.2f\n' "$m" "$(ratio "$m_new" "$m")"
    m=$(median "${o_settled[@]}")
    printf 'the other build, replacing settled median %8.3f s   velmora-voice / it = %.2f\n' "$m" "$(ratio "$m_settled" "$m")"
  fi
  if [ $have_plain = 1 ]; then
    m=$(median "${p_new[@]}")
    printf 'create-write-close, empty folder   median %8.3f s   velmora-voice / it = %.2f\n' "$m" "$(ratio "$m_new" "$m")"
    m=$(median "${p_settled[@]}")
    printf 'create-write-close, over settled   median %8.3f s   velmora-voice / it = %.2f\n' "$m" "$(ratio "$m_settled" "$m")"
  else
    echo "no vv_plain_write (built with the benchmarks): no create-write-close loop"
  fi
  printf 'cp of the .SND files               median %8.3f s\n' "$m_cp"
}

if [ -z "$only" ] || [ "$only" = spread ]; then
  if [ $tiny = 1 ]; then
    make_disc --files 3 --min-size $((1 * MiB)) --max-size $((3 * MiB)) --record-at 0.75 --voices 4
  else
    make_disc --files 18 --min-size $((5 * MiB)) --max-size $((60 * MiB)) --record-at 0.75 --voices 4
  fi
  describe "spread disc, records at 3/4 of each file"
  bench_against_cp_and_sox
fi

if [ -z "$only" ] || [ "$only" = filled ]; then
  if [ $tiny = 1 ]; then
    make_disc --files 3 --min-size $((2 * MiB)) --max-size $((2 * MiB)) --record-at 0 --voices 4 \
      --last-lead $((2 * MiB)) --last-size $((MiB / 4)) --last-voices 1
  else
    make_disc --files 10 --min-size $((60 * MiB)) --max-size $((60 * MiB)) --record-at 0 --voices 4 \
      --last-lead $((60 * MiB)) --last-size $((1 * MiB)) --last-voices 1
  fi
  describe "filled disc, voices filling their files"
  bench_against_cp_and_sox
fi

if [ -z "$only" ] || [ "$only" = clips ]; then
  # 256 voices of 1024 samples: the record and its table, 2 bytes of gap,
  # 512 KiB of samples and the generator's 256-byte tail.
  clip_file=$((78 + 32 * 256 + 2 + 256 + 256 * 2048))
  make_disc --files $([ $tiny = 1 ] && echo 3 || echo 100) --min-size $clip_file \
    --max-size $clip_file --record-at 0 --voices 256
  describe "clip disc, 256 voices of 2 KiB per file"
  bench_clips
fi
