#!/bin/sh
# The manual page formats without a single warning (groff, and mandoc's lint
# where it is installed), carries the project's version, and lists every exit
# status the program has; so does the README.
#   check-manpage.sh PAGE README PLATFORM_H VERSION
set -eu
page=$1 readme=$2 platform_h=$3 version=$4
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed (Debian: groff-base)" >&2
  exit 77
fi

# -ww: every warning; -z: format, print nothing. Warnings go to standard error.
warnings=$(groff -ww -man -z -Tutf8 "$page" 2>&1) || fail "groff failed on $page"
[ -z "$warnings" ] || fail "groff warns about $page:
$warnings"

if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -Tlint "$page" 2>&1) || true
  [ -z "$lint" ] || fail "mandoc -Tlint on $page:
$lint"
else
  echo "note: mandoc not installed, its lint skipped"
fi

# .TH NAME SECTION DATE "quorvantelis VERSION" "Games"
th=$(grep '^\.TH ' "$page" | head -n 1)
case $th in
  '.TH QUORVANTELIS 6 '*'"quorvantelis '"$version"'" "Games"') ;;
  *) fail "the page's .TH line should name section 6 and version $version: $th" ;;
esac

# The exit statuses: 0 for the ending after the goodbye, and the console's own
# ones as the code defines them.
statuses="0 $(sed -n 's/.*constexpr int kExit[A-Za-z]* = \([0-9][0-9]*\);.*/\1/p' "$platform_h")"
[ "$(echo "$statuses" | wc -w)" -ge 4 ] ||
  fail "found too few exit statuses in $platform_h: $statuses"
# The EXIT STATUS section, up to the next section.
section=$(sed -n '/^\.SH "*EXIT STATUS"*$/,/^\.SH/p' "$page")
[ -n "$section" ] || fail "the page has no EXIT STATUS section"
for s in $statuses; do
  printf '%s\n' "$section" | grep -qx "\.B $s" ||
    fail "the page's EXIT STATUS does not list $s"
  grep -q "^| $s |" "$readme" || fail "the README's exit status table does not list $s"
done
printf '%s\n' "$section" | grep -qx '\.BI 128+ n' ||
  fail "the page's EXIT STATUS does not list 128+n (ended by a signal)"

[ "$failed" = 0 ] && echo "manual page: formats cleanly, version $version, exit statuses $statuses"
exit "$failed"
