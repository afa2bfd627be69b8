#!/bin/sh
# `make install` (or `cmake --install` for a build tree the Makefile did not
# make) with PREFIX and DESTDIR puts exactly the program and its manual page
# in place, and nothing else: no libraries, no tests.
#   check-install.sh SOURCE_DIR BUILD_DIR WORK_DIR PROGRAM_DIR MAN_DIR
set -eu
src=$1 build=$2 work=$3 programdir=$4 mandir=$5
prefix=/opt/quorvantelis-test
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

rm -rf "$work"
mkdir -p "$work"
dest=$work/root
if [ -f "$build/build.ninja" ] && command -v make >/dev/null 2>&1; then
  how="make install PREFIX=$prefix DESTDIR=..."
  # -o build: install what is built, without building (other tests run it now).
  make -s -o build -C "$src" install BUILD="$build" PREFIX="$prefix" DESTDIR="$dest" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "$how failed"; exit 1; }
else
  how="cmake --install --prefix $prefix with DESTDIR"
  DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "$how failed"; exit 1; }
fi

program=${prefix#/}/$programdir/quorvantelis
page=${prefix#/}/$mandir/man6/quorvantelis.6
printf '%s\n' "$program" "$page" | sort >"$work/expected"
(cd "$dest" && find . ! -type d | sed 's|^\./||' | sort) >"$work/got"
diff -u "$work/expected" "$work/got" >"$work/diff" ||
  fail "$how installed other files than the program and its page:
$(cat "$work/diff")"

# Every directory made holds something of ours: no stray empty ones.
empty=$(cd "$dest" && find . -type d -empty)
[ -z "$empty" ] || fail "$how left empty directories: $empty"

if [ -f "$dest/$program" ]; then
  [ -x "$dest/$program" ] || fail "$program is not executable"
  cmp -s "$dest/$program" "$build/quorvantelis" || fail "$program is not the program built"
fi
if [ -f "$dest/$page" ]; then
  cmp -s "$dest/$page" "$src/quorvantelis.6" || fail "$page is not quorvantelis.6"
  mode=$(stat -c %a "$dest/$page")
  [ "$mode" = 644 ] || fail "$page has mode $mode, not 644"
fi

# make uninstall takes them away again.
if [ "${how#make}" != "$how" ]; then
  make -s -C "$src" uninstall BUILD="$build" DESTDIR="$dest" >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log"; fail "make uninstall failed"; }
  left=$(cd "$dest" && find . ! -type d)
  [ -z "$left" ] || fail "make uninstall left: $left"
fi

[ "$failed" = 0 ] && echo "install ($how): $(tr '\n' ' ' <"$work/got")"
exit "$failed"
