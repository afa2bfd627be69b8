#!/bin/sh
# `make` on a bare machine: a compiler, CMake and make, and nothing else. No
# GoogleTest, no pkg-config (so no libvterm), no Google Benchmark or curses,
# no Ninja. The configure must go through with the tests left out and say so,
# plain make must build the program, and the program must run. Then, where
# the test libraries are, `make build` still builds the program alone, and a
# build directory keeps its generator when Ninja turns up.
# usage: check-bare-build.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build=$2
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

rm -rf "$build"
mkdir -p "$build"
bare="$build/bare"
log="$build/bare.log"
none="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON"
none="$none -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Curses=ON"
if ! make -C "$source_dir" --no-print-directory BUILD="$bare" NINJA=no-ninja-here CMAKE_FLAGS="$none" \
  >"$log" 2>&1; then
  cat "$log"
  fail "make on a bare machine"
  exit 1
fi
grep -q 'Tests left out' "$log" || fail "the configure did not say that the tests are left out"
grep -q '^CMAKE_GENERATOR:INTERNAL=Unix Makefiles$' "$bare/CMakeCache.txt" || fail "no Ninja, yet not plain make"
[ -x "$bare/quorvantelis" ] || fail "no program built"

# Without a terminal it says so and ends with status 1: it links and runs.
if command -v setsid >/dev/null 2>&1; then
  code=0
  setsid -w "$bare/quorvantelis" </dev/null >/dev/null 2>"$build/bare.err" || code=$?
  [ $code = 1 ] && grep -q 'no terminal' "$build/bare.err" ||
    fail "the program without a terminal: status $code, $(cat "$build/bare.err")"
fi

# Ninja turns up: the directory stays a plain make one, and builds again.
if command -v ninja >/dev/null 2>&1; then
  make -C "$source_dir" --no-print-directory BUILD="$bare" >>"$log" 2>&1 || fail "make again, with Ninja there"
  [ ! -e "$bare/build.ninja" ] || fail "a Ninja build was made over the plain make one"
fi

# The test libraries are there: `make build` builds the program and no test.
full="$build/with-tests"
make -C "$source_dir" --no-print-directory BUILD="$full" build >"$build/with-tests.log" 2>&1 ||
  fail "make build where the test libraries are"
if grep -q 'Tests left out' "$build/with-tests.log"; then
  echo "no test libraries here: make build beside the tests not checked"
else
  [ -x "$full/quorvantelis" ] || fail "make build made no program"
  [ ! -e "$full/tests/unit_tests" ] || fail "make build built the tests too"
fi

[ $status = 0 ] && echo "a bare machine builds the program with plain make"
exit $status
