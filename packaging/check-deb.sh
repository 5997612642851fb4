#!/bin/sh
# Checks the Debian package that `make package` left in the build folder:
# lintian reports no error (its warnings and notes are shown), the package
# depends on the C library alone, and, installed with dpkg into a scratch
# root, each program answers --version, the manual pages render, and the
# installed example load file, the same bytes as the one given, converts,
# checks and maps; removed again, it leaves no file behind.
# Usage: packaging/check-deb.sh <build folder> <example load file>
set -eu
build=$1 example=$2
deb=$(ls -t "$build"/absform_*_*.deb | head -n 1)
echo "== $deb"

echo "== lintian"
rc=0
report=$(lintian --fail-on error --display-info --pedantic "$deb" 2>&1) || rc=$?
printf '%s\n' "$report" | grep -v 'root privileges' || true
[ $rc = 0 ] || { echo "lintian reports errors"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "== Depends: $depends"
echo "$depends" | grep -Eq '^libc6 \(>= [0-9.]+\)$' || { echo "unexpected dependencies"; exit 1; }

# A scratch root with a dpkg database of its own; the C library comes from
# the host, so that dependency is forced.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root -i "$deb" 2>&1 | grep -v 'dependency problems\|depends on libc6\|libc6 is not installed' || true
dpkg --root="$root" -s absform | grep -q '^Status: install ok installed' || { echo "not installed"; exit 1; }
bin=$root/usr/bin
out=$(mktemp -d)
trap 'rm -rf "$root" "$out"' EXIT
echo "== installed into $root"
for p in absform hexform ieeedump aoutdump; do
  [ -x "$bin/$p" ] || { echo "missing $p"; exit 1; }
  env -i "$bin/$p" --version
  page=$root/usr/share/man/man1/$p.1.gz
  w=$(mandoc -T lint -W warning "$page" 2>&1) && [ -z "$w" ] || { echo "$page: $w"; exit 1; }
done
for f in README.md copyright changelog.gz examples/demo.out; do
  [ -f "$root/usr/share/doc/absform/$f" ] || { echo "missing /usr/share/doc/absform/$f"; exit 1; }
done

echo "== the installed example"
cmp "$example" "$root/usr/share/doc/absform/examples/demo.out" || { echo "the installed example differs"; exit 1; }
example=$root/usr/share/doc/absform/examples/demo.out
env -i COPYRIGHT=QUORVEL "$bin/absform" "$example" "$out/demo.ieee"
env -i COPYRIGHT=QUORVEL "$bin/hexform" "$example" "$out/demo.hex"
"$bin/ieeedump" --check "$out/demo.ieee"
"$bin/aoutdump" --check "$example"
tail -n 1 "$out/demo.hex"
"$bin/aoutdump" --map "$example"
"$bin/ieeedump" --map=svg -o "$out/demo-map.svg" "$out/demo.ieee"
head -c 38 "$out/demo-map.svg" | grep -q '^<?xml version="1.0" encoding="UTF-8"?>' || { echo "no SVG"; exit 1; }
echo "== removed again"
dpkg --root="$root" --force-not-root -r absform
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
echo "package OK"
