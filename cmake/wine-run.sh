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
# The first letter no other run holds, locked for as long as the program runs
# by flock, which keeps the lock to itself (-o): Wine's services, which the
# first program of a prefix starts and which outlive it, must not hold it.
# Exit status 75 from flock says the letter is taken. K and Q stay free: the
# tests use them as letters that lead nowhere and as mappings.
[ -n "${VV_TEST_DRIVE:-}" ] && exec "$wine" "$@"
for l in m n o p r s t u v x y; do
  mkdir -p "$WINEPREFIX/test-drive-$l"
  [ -L "$WINEPREFIX/dosdevices/$l:" ] ||
    ln -s "$WINEPREFIX/test-drive-$l" "$WINEPREFIX/dosdevices/$l:" 2>/dev/null || true
  status=0
  VV_TEST_DRIVE=${l^^} flock -n -o -E 75 "${WINEPREFIX}.drive-$l.lock" "$wine" "$@" || status=$?
  [ "$status" -eq 75 ] || exit "$status"
done
# Every letter taken: wait for the first.
VV_TEST_DRIVE=M exec flock -o "${WINEPREFIX}.drive-m.lock" "$wine" "$@"
