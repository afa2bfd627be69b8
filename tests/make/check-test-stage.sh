#!/bin/sh
# tools/test-stage on made-up stages: the counts in its table, a failed stage
# that does not stop the next, and the suites: one that ran passes, one of
# which no case ran or one was skipped fails by name while what it needs is
# there, one whose needs are missing is named in one line and passes, and so
# do the cases of another that it takes in.
#   check-test-stage.sh SOURCE_DIR WORK_DIR
set -eu
stage="$1/tools/test-stage"
rm -rf "$2"
mkdir -p "$2"
work=$(cd "$2" && pwd)
unset MAKEFLAGS MFLAGS MAKELEVEL
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

cat >"$work/host.out" <<'END'
    Start 1: Dos/KeyEndsTheRun.Esc/0
1/4 Test #1: Dos/KeyEndsTheRun.Esc/0 ..........   Passed    0.10 sec
2/4 Test #2: GnuScreen.Bce ....................***Skipped   0.00 sec
3/4 Test #3: Cp437.Glyphs .....................***Failed    0.01 sec
4/4 Test #4: Cp437.Codes ......................   Passed    0.01 sec
75% tests passed, 1 tests failed out of 4
END
cat >"$work/web.out" <<'END'
TAP version 13
# Subtest: the title screen
ok 1 - the title screen
  ---
  duration_ms: 12.5
  ...
# Subtest: firefox: the title screen
ok 2 - firefox: the title screen # SKIP no firefox
# tests 2
# pass 1
# fail 0
# skipped 1
# todo 0
END
cat >"$work/suites" <<'END'
host ; the DOS cases ; ^Dos ; true ; dosbox
host ; the start-up in screen ; ^GnuScreen\. ; true ; screen
host ; the wine cases ; ^wine_ ; true ; wine
host ; the far cases ; ^Far ; false ; farpkg
web ; the page ; . ; true ; chromium
web ; the page in firefox ; ^firefox ; false ; firefox
END

runs="$work/runs"
"$stage" "$runs" start
"$stage" "$runs" run host sh -c "cat '$work/host.out'; exit 8" >/dev/null ||
  fail "the runner returned the failed stage's status: make would not run the next stage"
"$stage" "$runs" run web cat "$work/web.out" >/dev/null
code=0
TEST_STAGE_SUITES="$work/suites" "$stage" "$runs" table >"$work/table" || code=$?
cat "$work/table"
[ $code = 1 ] || fail "the table ended with status $code, not 1"
expect() { grep -q -- "$1" "$work/table" || fail "not in the table: $1"; }
refuse() { ! grep -q -- "$1" "$work/table" || fail "in the table: $1"; }
expect '^host  *3  *2  *1  *1  *[0-9]*s  FAILED (status 8)$'
expect '^web  *1  *1  *0  *1  *[0-9]*s  ok$'
expect 'the stage host failed'
expect 'the wine cases: none of its cases ran in the stage host'
expect 'the start-up in screen: skipped in the stage host'
expect '^ *GnuScreen\.Bce$'
expect 'left out here: the far cases (it needs farpkg)'
expect 'left out here: the page in firefox (it needs firefox)'
refuse 'the DOS cases:'
refuse 'the far cases:'
# The firefox case skipped, and firefox not here: no fault of the page's.
refuse 'the page:'
refuse 'the page in firefox:'

# Every stage and suite passing: status 0.
printf 'host ; the DOS cases ; ^Dos ; true ; dosbox\n' >"$work/suites"
"$stage" "$runs" start
"$stage" "$runs" run host sh -c "grep -v Failed '$work/host.out'" >/dev/null
code=0
TEST_STAGE_SUITES="$work/suites" "$stage" "$runs" table >"$work/table" || code=$?
[ $code = 0 ] || { cat "$work/table"; fail "all passed, yet the table ended with status $code"; }
expect 'every stage passed'

[ $status = 0 ] && echo "the table counts each stage's cases and fails the suites left out, by name"
exit $status
