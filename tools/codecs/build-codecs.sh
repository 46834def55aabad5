#!/usr/bin/env bash
# Builds the four libraries a CHD's hunks are decoded with (zlib, liblzma,
# libFLAC, libzstd) as static libraries for the Windows build (mingw) or the
# web page (emscripten), from Debian's own source packages of them:
#
#   tools/codecs/build-codecs.sh <mingw|emscripten> [prefix]
#
# The prefix (by default build-codecs/<target> in the source tree, where the
# cross builds look unless -DVV_CODEC_PREFIX names another) gets include/ and
# lib/. The sources come through `apt-get source` with deb-src entries made
# from this machine's own apt sources, in a private apt folder: the machine's
# apt setup is read, never changed. Each package is pinned in pins.txt to its
# exact Debian version and the sha256 of its .dsc; dpkg-source then checks
# every tarball against that .dsc. A second run with the same pins, script and
# compiler finds the prefix's stamp and returns at once.
#
# The cache (sources, the private apt folder) is VV_CODEC_CACHE, by default
# ~/.cache/velmora-voice-codecs; VV_JOBS sets the build's parallel jobs.
# Exit status: 0 built or up to date, 1 a build failed, 2 the sources cannot
# be had (no network, a pin the sources no longer offer, a checksum that
# differs), 64 a wrong command line.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
pins="$here/pins.txt"

usage() { echo "usage: $0 <mingw|emscripten> [prefix]" >&2; exit 64; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
target=$1
case "$target" in mingw | emscripten) ;; *) usage ;; esac
prefix=${2:-$root/build-codecs/$target}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
cache=${VV_CODEC_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora-voice-codecs}
jobs=${VV_JOBS:-$(nproc)}

say() { echo "build-codecs: $*" >&2; }
cannot_fetch() {
  say "$*"
  say "the CHD codec libraries cannot be built here; a build configured without"
  say "them says so and reads no CHD."
  exit 2
}

# The compiler and its version are part of the stamp: a new toolchain builds
# the libraries again.
case "$target" in
  mingw)
    cc=$(command -v x86_64-w64-mingw32-gcc-posix || command -v x86_64-w64-mingw32-gcc) ||
      { say "x86_64-w64-mingw32-gcc not found (Debian: g++-mingw-w64-x86-64)"; exit 1; }
    ;;
  emscripten)
    cc=$(command -v emcc) || { say "emcc not found (Debian: emscripten)"; exit 1; }
    ;;
esac
stamp_text=$({
  sha256sum "$pins" "$0" | cut -d' ' -f1
  echo "$target"
  "$cc" --version 2>/dev/null | head -n 1
})
stamp="$prefix/codecs.stamp"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
  say "$prefix is up to date"
  exit 0
fi

# --- the sources -----------------------------------------------------------

# The pins: package, version and .dsc sha256 a line.
pkgs=()
declare -A version sum
while read -r p v s; do
  case "$p" in '' | '#'*) continue ;; esac
  pkgs+=("$p")
  version[$p]=$v
  sum[$p]=$s
done <"$pins"

apt_dir="$cache/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
          -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists"
          -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root" -q)

# deb-src entries made from the machine's own deb entries: the one-line form
# (sources.list, *.list) and the deb822 form (*.sources), disabled stanzas
# left out. No host name is written here; they are the machine's.
write_sources() {
  local sl sp
  eval "$(apt-config shell sl Dir::Etc::sourcelist/f sp Dir::Etc::sourceparts/d)"
  rm -rf "$apt_dir/sources.list.d"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  {
    for f in "$sl" "$sp"*.list; do
      [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done
  } >"$apt_dir/sources.list"
  for f in "$sp"*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         {
           n = split($0, line, "\n"); deb = 0; off = 0; out = ""
           for (i = 1; i <= n; i++) {
             if (line[i] ~ /^Types:/) {
               if (line[i] ~ /[: ]deb( |$)/) deb = 1
               line[i] = "Types: deb-src"
             }
             if (tolower(line[i]) ~ /^enabled:[ \t]*no/) off = 1
             out = out line[i] "\n"
           }
           if (deb && !off) print out
         }' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  grep -qs . "$apt_dir/sources.list" "$apt_dir/sources.list.d/"* ||
    cannot_fetch "this machine's apt sources hold no deb entry to make deb-src entries from"
}

src="$cache/src"
mkdir -p "$src"
fetched() { # the .dsc is here and its sha256 is the pinned one
  local dsc="$src/$1_${version[$1]#*:}.dsc"
  [ -f "$dsc" ] && echo "${sum[$1]}  $dsc" | sha256sum --quiet -c - 2>/dev/null
}
need=()
for p in "${pkgs[@]}"; do fetched "$p" || need+=("$p=${version[$p]}"); done
if [ ${#need[@]} -gt 0 ]; then
  say "fetching Debian's sources: ${need[*]}"
  write_sources
  apt-get "${apt_opts[@]}" update >"$cache/apt-update.log" 2>&1 ||
    cannot_fetch "apt-get update of the deb-src entries failed (see $cache/apt-update.log)"
  # apt-get update ends with 0 even when no index came (no network): then
  # no source index is at hand.
  compgen -G "$apt_dir/lists/*_Sources*" >/dev/null ||
    cannot_fetch "apt-get update fetched no source index (no network? see $cache/apt-update.log)"
  for want in "${need[@]}"; do
    p=${want%%=*}
    apt-cache "${apt_opts[@]}" showsrc "$p" 2>/dev/null | grep -qx "Version: ${version[$p]}" ||
      cannot_fetch "this machine's apt sources do not offer $p ${version[$p]}, which pins.txt" \
        "names (they offer: $(apt-cache "${apt_opts[@]}" showsrc "$p" 2>/dev/null |
        sed -n 's/^Version: //p' | sort -u | tr '\n' ' '))"
  done
  (cd "$src" && apt-get "${apt_opts[@]}" source --download-only "${need[@]}") \
    >"$cache/apt-source.log" 2>&1 ||
    cannot_fetch "apt-get source failed (see $cache/apt-source.log)"
  for want in "${need[@]}"; do
    p=${want%%=*}
    fetched "$p" ||
      cannot_fetch "the .dsc of $p ${version[$p]} does not have the sha256 that pins.txt names"
  done
fi

# Each build unpacks afresh: dpkg-source checks each tarball against the
# .dsc and applies Debian's patches.
work=$(mktemp -d "${TMPDIR:-/tmp}/vv-codecs.XXXXXX")
trap 'rm -rf "$work"' EXIT
declare -A tree
for p in "${pkgs[@]}"; do
  v=${version[$p]#*:}
  tree[$p]="$work/$p"
  dpkg-source -x "$src/${p}_$v.dsc" "${tree[$p]}" >/dev/null 2>"$work/$p.log" ||
    { cat "$work/$p.log" >&2; cannot_fetch "dpkg-source could not unpack $p $v"; }
done

# --- the builds --------------------------------------------------------------

case "$target" in
  mingw) configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake") ;;
  emscripten) configure=(emcmake cmake) ;;
esac
# Release code; no stack-protector or fortify hooks, which mingw's static
# runtime would need libssp for and which wasm has no use for.
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

build() { # name, source folder, target, cmake options...
  local name=$1 dir=$2 tgt=$3
  shift 3
  say "building $name"
  "${configure[@]}" -S "$dir" -B "$work/build-$name" "${common[@]}" "$@" \
    >"$work/$name-build.log" 2>&1 &&
    cmake --build "$work/build-$name" --target "$tgt" -j "$jobs" >>"$work/$name-build.log" 2>&1 ||
    { tail -n 40 "$work/$name-build.log" >&2; say "building $name failed"; exit 1; }
}
archive() { # build name, the library's file name in the prefix
  local a
  a=$(find "$work/build-$1" -name '*.a' -print -quit)
  [ -n "$a" ] || { say "building $1 left no static library"; exit 1; }
  cp "$a" "$stage/lib/$2"
}

stage="$work/stage"
mkdir -p "$stage/include" "$stage/lib"

# zlib's CMake file wants the Windows resource file that Debian's tarball
# leaves out for any target but mingw; elsewhere its own configure serves.
if [ "$target" = mingw ]; then
  build zlib "${tree[zlib]}" zlibstatic
  archive zlib libz.a
  cp "${tree[zlib]}/zlib.h" "$work/build-zlib/zconf.h" "$stage/include/"
else
  say "building zlib"
  (cd "${tree[zlib]}" && CFLAGS=-O2 emconfigure ./configure --static &&
    emmake make -j "$jobs" libz.a) >"$work/zlib-build.log" 2>&1 ||
    { tail -n 40 "$work/zlib-build.log" >&2; say "building zlib failed"; exit 1; }
  cp "${tree[zlib]}/libz.a" "$stage/lib/"
  cp "${tree[zlib]}/zlib.h" "${tree[zlib]}/zconf.h" "$stage/include/"
fi

# No getopt_long: xz's CMake file then makes none of its programs. Its byte
# order test cannot read a wasm object, so the order is given (both targets
# are little-endian).
build lzma "${tree[xz-utils]}" liblzma -DHAVE_GETOPT_LONG=OFF -DCMAKE_C_BYTE_ORDER=LITTLE_ENDIAN
archive lzma liblzma.a
cp -r "${tree[xz-utils]}/src/liblzma/api/lzma.h" "${tree[xz-utils]}/src/liblzma/api/lzma" \
  "$stage/include/"

build flac "${tree[flac]}" FLAC -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
  -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
archive flac libFLAC.a
cp -r "${tree[flac]}/include/FLAC" "$stage/include/"

build zstd "${tree[libzstd]}/build/cmake" libzstd_static -DZSTD_BUILD_PROGRAMS=OFF \
  -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF \
  -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF
archive zstd libzstd.a
cp "${tree[libzstd]}/lib/zstd.h" "${tree[libzstd]}/lib/zstd_errors.h" "$stage/include/"

# The prefix is replaced whole, and stamped last: a run cut short leaves no
# stamp and the next run builds again.
rm -rf "$prefix/include" "$prefix/lib" "$stamp"
cp -r "$stage/include" "$stage/lib" "$prefix/"
echo "$stamp_text" >"$stamp"
say "built into $prefix: $(cd "$prefix/lib" && echo *.a)"
