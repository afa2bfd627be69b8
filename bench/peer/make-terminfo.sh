#!/bin/sh
# make-terminfo.sh INFOCMP TIC DIR: writes into DIR a copy of the system's
# xterm-256color without smcup and rmcup, so that ncurses draws on the normal
# screen, as our console does, and not on the alternate one.
set -eu
infocmp=$1
tic=$2
out=$3
mkdir -p "$out"
"$infocmp" -x xterm-256color | sed -e 's/smcup=[^,]*,//' -e 's/rmcup=[^,]*,//' >"$out/xterm-256color.src"
"$tic" -x -o "$out" "$out/xterm-256color.src"
if "$infocmp" -x -A "$out" xterm-256color | grep -q 'smcup\|rmcup'; then
  echo "make-terminfo.sh: the alternate screen is still there" >&2
  exit 1
fi
touch "$out/stamp"
