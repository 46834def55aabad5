#!/usr/bin/env bash
# Runs a Windows program under Wine in the test prefix: a prefix of its own in
# the temporary folder (initialised once with wineboot -i), Wine's messages off,
# and a test drive: a letter whose symbolic link in dosdevices leads to a
# folder the program run uses as the root of a disc, its own while it runs, so
# that tests run side by side (ctest --parallel). The tests find that letter
# in VV_TEST_DRIVE. Drive W: is the console test's.
#   wine-run.sh PROGRAM [ARGS]   runs PROGRAM
#   wine-run.sh --test-drive     prints the folder that drive W: shows
set -euo pipefail
wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (Debian: wine64)" >&2
  exit 127
fi
export WINEPREFIX="${VV_WINEPREFIX:-${TMPDIR:-/tmp}/velmora-wine-$(id -u)}"
export WINEDEBUG=-all
# No Mono or Gecko installers at the first start: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
(
  flock 9
  if [ ! -e "$WINEPREFIX/.initialised" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
    "${wine%64}server" -w 2>/dev/null || wineserver -w 2>/dev/null || true
    touch "$WINEPREFIX/.initialised"
  fi
  mkdir -p "$WINEPREFIX/test-drive-w"
  [ -L "$WINEPREFIX/dosdevices/w:" ] || ln -s "$WINEPREFIX/test-drive-w" "$WINEPREFIX/dosdevices/w:"
) 9>"${WINEPREFIX}.lock"
if [ "${1:-}" = --test-drive ]; then
  echo "$WINEPREFIX/test-drive-w"
  exit 0
fi
# The first letter no other run holds; its lock stays with the program (the
# descriptor is inherited through exec) until it ends. K and Q stay free: the
# tests use them as letters that lead nowhere and as mappings.
if [ -z "${VV_TEST_DRIVE_TAKEN:-}" ]; then
  letters="m n o p r s t u v x y"
  taken=""
  for l in $letters; do
    exec 8>"${WINEPREFIX}.drive-$l.lock"
    if flock -n 8; then taken=$l; break; fi
  done
  if [ -z "$taken" ]; then
    taken=m
    exec 8>"${WINEPREFIX}.drive-$taken.lock"
    flock 8
  fi
  mkdir -p "$WINEPREFIX/test-drive-$taken"
  [ -L "$WINEPREFIX/dosdevices/$taken:" ] ||
    ln -s "$WINEPREFIX/test-drive-$taken" "$WINEPREFIX/dosdevices/$taken:"
  export VV_TEST_DRIVE=${taken^^} VV_TEST_DRIVE_TAKEN=1
fi
exec "$wine" "$@"
