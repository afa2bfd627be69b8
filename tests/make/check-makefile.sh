#!/bin/sh
# The Makefile's own promises, read without building anything:
# - every target is phony, so that a stray file of its name in the checkout
#   (say `deps`) cannot make it look done; and with such a `deps`, `make test`
#   still runs the installs;
# - every variable is defined above its first use.
#   check-makefile.sh SOURCE_DIR WORK_DIR
set -eu
src=$(cd "$1" && pwd)
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
rm -rf "$2"
mkdir -p "$2"
work=$(cd "$2" && pwd)

# The rules' names as written (the build's own files, $(BUILD)/..., are not
# among them), against the phony ones in make's database.
sed -n 's/^\([A-Za-z][A-Za-z0-9_-]*\):\([^=].*\)\{0,1\}$/\1/p' "$src/Makefile" | sort -u >"$work/targets"
make -pq -f "$src/Makefile" -C "$work" no-such-target-here 2>/dev/null | sed -n 's/^\.PHONY: //p' |
  tr ' ' '\n' | sort -u >"$work/phony" || true
[ -s "$work/targets" ] || fail "no targets read from $src/Makefile"
not_phony=$(comm -23 "$work/targets" "$work/phony")
[ -z "$not_phony" ] || fail "targets not marked .PHONY: $(echo "$not_phony" | tr '\n' ' ')"

# `make -n test` beside a stray file named deps: the installs are still there.
# (MAKE=true: the stages' own makes are not run.)
mkdir -p "$work/checkout"
cp "$src/Makefile" "$work/checkout/"
ln -s "$src/tools" "$work/checkout/tools"
touch "$work/checkout/deps"
(cd "$work/checkout" && make -n MAKE=true BUILD="$work/build" test) >"$work/test-n.log" 2>&1 || true
for script in install-test-deps install-startup-deps install-dos-deps; do
  grep -q "$script" "$work/test-n.log" || fail "a file named deps keeps make test from running $script"
done

# Each variable defined above the first line that uses it.
late=$(awk '
  { lines[NR] = ($0 ~ /^[ \t]*#/) ? "" : $0 }
  match($0, /^[A-Za-z_][A-Za-z0-9_]* *(\?|:|\+)?=/) {
    name = $0; sub(/ *(\?|:|\+)?=.*/, "", name)
    if (!(name in defined)) defined[name] = NR
  }
  END {
    for (n = 1; n <= NR; n++) {
      line = lines[n]
      while (match(line, /\$\([A-Za-z_][A-Za-z0-9_]*[):]/)) {
        name = substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
        if ((name in defined) && defined[name] > n) print "line " n " uses " name ", defined on line " defined[name]
      }
    }
  }' "$src/Makefile")
[ -z "$late" ] || fail "variables used above their definitions:
$late"

[ $status = 0 ] && echo "every target is phony, the installs run beside a file named deps, every variable is defined before use"
exit $status
