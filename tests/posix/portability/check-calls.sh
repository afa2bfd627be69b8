#!/bin/sh
# The program waits with the calls its build chose, and never with the ones it
# passed over: a build that takes the fallbacks must not call poll() on the
# terminal or clock_nanosleep() (on macOS the one would spin, the other is not
# there), and a build on a system that has them takes them.
# usage: check-calls.sh PROGRAM WAIT SLEEP
#   WAIT: poll or select; SLEEP: clock_nanosleep or nanosleep
set -eu
program=$1
wait=$2
sleep=$3

if ! command -v nm >/dev/null 2>&1; then
  echo "nm not found: skipped"
  exit 77
fi
# The functions it takes from the C library, by their plain names
# (poll@GLIBC_2.2.5, __poll_chk, _poll and _select$1050 on macOS: poll, select).
calls=$( (nm -D -u "$program" 2>/dev/null || nm -u "$program") |
  awk '{ print $NF }' | sed 's/@.*//; s/\$.*//; s/^__\(.*\)_chk$/\1/; s/^_//')
if [ -z "$calls" ]; then
  echo "nm lists no calls of $program: skipped"
  exit 77
fi

status=0
calls() { printf '%s\n' "$calls" | grep -qx "$1"; }
# chosen, passed over
expect() {
  if ! calls "$1"; then
    echo "FAIL: $program does not call $1()"
    status=1
  fi
  if calls "$2"; then
    echo "FAIL: $program calls $2(), which its build passed over for $1()"
    status=1
  fi
}
case $wait in
  poll) expect poll select ;;
  select) expect select poll ;;
  *) echo "unknown wait: $wait" >&2; exit 2 ;;
esac
case $sleep in
  clock_nanosleep) expect clock_nanosleep nanosleep ;;
  nanosleep) expect nanosleep clock_nanosleep ;;
  *) echo "unknown sleep: $sleep" >&2; exit 2 ;;
esac
[ $status = 0 ] && echo "waits with $wait(), sleeps with $sleep()"
exit $status
