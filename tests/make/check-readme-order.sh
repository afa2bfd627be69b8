#!/bin/sh
# The README's order: `make play` first, on a machine without the test
# libraries, then `make test` once they are installed. The build directory is
# configured with GoogleTest, pkg-config and Google Benchmark out of sight (as
# on such a machine), then by `make test`'s own configure step with them back:
# it must then hold the same tests as a directory that `make test` configured
# from nothing.
#   check-readme-order.sh SOURCE_DIR WORK_DIR
set -eu
src=$1
rm -rf "$2"
mkdir -p "$2"
work=$(cd "$2" && pwd)
# Not the jobs or flags of a make that runs this test.
unset MAKEFLAGS MFLAGS MAKELEVEL
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
step() {
  log=$1
  shift
  make -C "$src" --no-print-directory "$@" >"$work/$log.log" 2>&1 || {
    cat "$work/$log.log"
    fail "make $*"
    exit 1
  }
}

hidden="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=TRUE"
hidden="$hidden -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE"
step played BUILD="$work/played" CMAKE_FLAGS="$hidden" configure
grep -q 'Tests left out' "$work/played.log" || fail "the libraries were not out of sight: the tests were not left out"
step then-tested BUILD="$work/played" test-configure
step fresh BUILD="$work/fresh" test-configure

# The tests each directory declares, its own path taken out.
declared() {
  (cd "$1" && find . -name CTestTestfile.cmake | sort | while read -r file; do
    echo "== $file"
    sed "s|$1|BUILD|g" "$file"
  done)
}
declared "$work/played" >"$work/played.tests"
declared "$work/fresh" >"$work/fresh.tests"
grep -q 'add_test' "$work/fresh.tests" || fail "a fresh configure declared no tests"
if ! diff -u "$work/fresh.tests" "$work/played.tests" >"$work/tests.diff"; then
  head -40 "$work/tests.diff"
  fail "after make play, make test's configure does not declare the tests a fresh one does"
fi
[ $status = 0 ] && echo "make play then make test's configure: the tests of a fresh configure"
exit $status
