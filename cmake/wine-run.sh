#!/usr/bin/env bash
# Runs a Windows program under Wine in the test prefix: a prefix of its own in
# the temporary folder (initialised once with wineboot -i), Wine's messages off,
# and drive W: a symbolic link in dosdevices to the folder the tests use as the
# root of a disc. The tests find that letter in VV_TEST_DRIVE.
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
export VV_TEST_DRIVE=W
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
exec "$wine" "$@"
