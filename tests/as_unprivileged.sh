#!/bin/sh
# Runs a command as an unprivileged user when started as root, else as it is:
# root may write to read-only files, so tests of that refusal need someone
# else. Where that user cannot reach the command (a build folder under a
# private home), the test is reported as skipped.
#   as_unprivileged.sh COMMAND [ARGS]
if [ "$(id -u)" != 0 ]; then exec "$@"; fi
as="setpriv --reuid=nobody --regid=nogroup --clear-groups"
if ! $as test -x "$1"; then
  echo "[  SKIPPED ] $1 cannot be run as nobody here"
  exit 0
fi
exec $as "$@"
