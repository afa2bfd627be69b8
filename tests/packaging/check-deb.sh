#!/bin/sh
# The Debian package that `make package` makes: its name and control fields,
# Depends computed from the binary, exactly the program and its compressed page
# with Debian's owners and modes, and a program in it that runs.
#   check-deb.sh SOURCE_DIR BUILD_DIR WORK_DIR PROGRAM_DIR VERSION
set -eu
src=$1 build=$2 work=$3 programdir=$4 version=$5
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file gzip readelf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (Debian: dpkg-dev, file, binutils)" >&2
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
# What the `package` target runs, with the package made here instead of in the build tree.
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/log" 2>&1; then
  cat "$work/log" >&2
  fail "cpack failed"
  exit 1
fi

arch=$(dpkg --print-architecture)
deb=$work/out/quorvantelis_${version}-1_${arch}.deb
if [ ! -f "$deb" ]; then
  fail "no $(basename "$deb"); cpack made: $(cd "$work/out" && ls ./*.deb 2>/dev/null)"
  exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvantelis ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] ||
  fail "Description has no long description: $description"
# Computed by dpkg-shlibdeps from what the binary links against: the C
# library, and the C++ runtime only where it is not linked in, with the
# versions the binary needs.
depends=$(field Depends)
needs() {
  case ", $depends" in
    *", $1 (>= "[0-9]*) ;;
    *) fail "Depends lacks $1 (>= version): $depends" ;;
  esac
}
needs libc6
if readelf -d "$build/quorvantelis" | grep -q 'NEEDED.*libstdc++'; then
  needs libstdc++6
else
  case ", $depends" in
    *", libstdc++6"*) fail "Depends has libstdc++6, which the program does not load: $depends" ;;
  esac
fi

# The data: ./usr/games/quorvantelis and ./usr/share/man/man6/quorvantelis.6.gz
# with their directories, and nothing else.
dpkg-deb -c "$deb" >"$work/contents"
program=./usr/$programdir/quorvantelis
page=./usr/share/man/man6/quorvantelis.6.gz
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
printf '%s\n' "$program" "$page" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >"$work/diff" ||
  fail "the package holds other files than the program and its page:
$(cat "$work/diff")"
awk '$1 ~ /^d/ { print $6 }' "$work/contents" | sed 's|/$||' | while read -r dir; do
  grep -q "^$dir/" "$work/expected" || echo "$dir"
done >"$work/stray-dirs"
[ ! -s "$work/stray-dirs" ] || fail "directories with nothing of ours: $(cat "$work/stray-dirs")"
# Owners root/root; 0755 for directories and the program, 0644 for the page.
awk -v program="$program" -v page="$page" '
  { want = ($1 ~ /^d/ || $6 == program) ? "rwxr-xr-x" : "rw-r--r--"
    if (substr($1, 2) != want || $2 != "root/root") print }' "$work/contents" >"$work/modes"
[ ! -s "$work/modes" ] || fail "wrong modes or owners:
$(cat "$work/modes")"

dpkg-deb -x "$deb" "$work/root"
if [ -f "$work/root/$page" ]; then
  gzip -dc "$work/root/$page" | cmp -s - "$src/quorvantelis.6" ||
    fail "$page is not quorvantelis.6, compressed"
  # gzip -n: no file name (flag 0x08) and no time in the header.
  header=$(od -An -tu1 -N8 "$work/root/$page" | tr -s ' ' ' ' | sed 's/^ //')
  set -- $header
  [ $(($4 & 8)) = 0 ] && [ "$5$6$7$8" = 0000 ] ||
    fail "$page carries a name or a time in its gzip header ($header)"
fi
if [ -f "$work/root/$program" ]; then
  kind=$(LC_ALL=C file -b "$work/root/$program")
  case $kind in
    *ELF*", stripped"*) ;;
    *) fail "$program is not a stripped executable: $kind" ;;
  esac
  # Without a controlling terminal it cannot start, and says so: it runs.
  if command -v setsid >/dev/null 2>&1; then
    status=0
    setsid -w "$work/root/$program" </dev/null >"$work/run.out" 2>"$work/run.err" || status=$?
    [ "$status" = 1 ] && grep -q 'no terminal' "$work/run.err" ||
      fail "$program without a terminal: status $status, said: $(cat "$work/run.err")"
  fi
fi

[ "$failed" = 0 ] && echo "deb $(basename "$deb"): Depends: $depends"
exit "$failed"
