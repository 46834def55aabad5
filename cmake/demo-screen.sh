#!/bin/sh
# Runs velmora-voice on a pseudo-terminal through script(1), as a user at a
# terminal meets it: the texts come in the terminal's character set, and the
# reply is typed once the prompt is on the screen, so that the terminal echoes
# it right after "drive letter >".
#   demo-screen.sh PROGRAM REPLY SCREEN_LOG
# The working folder and the environment (the drive mapping) are the caller's;
# SCREEN_LOG receives what the screen shows. Exit status: the program's.
set -u
program=$1 reply=$2 screen=$3
: >"$screen"
export VV_DEMO_PROGRAM="$program"
(
  # At most 10 seconds for the prompt; the reply goes in all the same then.
  tries=0
  until grep -q 'drive letter >' "$screen"; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || break
    sleep 0.05
  done
  printf '%s\n' "$reply"
) | SHELL=/bin/sh script --quiet --flush --return --command '"$VV_DEMO_PROGRAM"' "$screen"
