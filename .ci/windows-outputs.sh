#!/usr/bin/env bash
# The Windows build against the Linux build on the same inputs: the shipped
# example and small load files of bench_gen, converted by both. absform's
# modules, every message, exit code and the dump tools' outputs must be
# byte-identical; the Intel hex of hexform and ieeedump --image too once each Windows line end "\r\n"
# is read as "\n" (and every Windows line must end in "\r\n").
#   .ci/windows-outputs.sh <Linux build dir> <Windows build dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lin=$(cd "$1" && pwd)/bin
win=$(cd "$2" && pwd)/bin
work=$(cd "$2" && pwd)/outputs
rm -rf "$work"
mkdir -p "$work/lin" "$work/win"

export WINEPREFIX="$(cd "$2" && pwd)/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
export COPYRIGHT=QUORVEL  # no version header: the header names no platform, but keep the logs short

cd "$work"
cp "$root/examples/demo.out" demo.out
"$lin/bench_gen" image image.out image.bin 1 >/dev/null
"$lin/bench_gen" debug debug.out 20000 >/dev/null
inputs=(demo.out image.out debug.out)

fails=0
differs() {
  echo "DIFFERENT: $1"
  fails=$((fails + 1))
}
compared=0
same() {  # same <what> <Linux file> <Windows file>
  compared=$((compared + 1))
  if cmp -s "$2" "$3"; then echo "same: $1"; else differs "$1 ($2 vs $3)"; fi
}
# Hex text of the Windows side: every line must end in "\r\n"; compared with
# the Linux side's once "\r\n" is read as "\n".
same_hex() {  # same_hex <what> <Linux file> <Windows file>
  if [ -s "$3" ] && { grep -q $'[^\r]$' "$3" || grep -q '^$' "$3"; }; then differs "$1: a line of $3 without \"\\r\\n\""; fi
  tr -d '\r' <"$3" >"$3.lf"
  same "$1 (\\r\\n read as \\n)" "$2" "$3.lf"
}
# both [--hex] <program> <arguments...>: runs both sides, stdout to
# <side>/<name>.out, stderr to .err, the exit code to .rc, and compares them
# (--hex: stdout is hex text). An argument "@/file" names a file in the
# side's own folder; other names are relative to the work folder, so both
# sides see the same paths (and absform the same module names).
both() {
  local hex=0
  if [ "$1" = --hex ]; then hex=1; shift; fi
  local what="$*" name prog=$1
  shift
  name=$(printf '%s' "$what" | tr -c 'A-Za-z0-9.,=-' _)
  for side in lin win; do
    local rc=0 args=("${@//@/$side}")
    if [ "$side" = lin ]; then
      "$lin/$prog" "${args[@]}" >"$side/$name.out" 2>"$side/$name.err" || rc=$?
    else
      wine "$win/$prog.exe" "${args[@]}" >"$side/$name.out" 2>"$side/$name.err" || rc=$?
    fi
    echo "$rc" >"$side/$name.rc"
  done
  if [ "$hex" = 1 ]; then same_hex "$what (stdout)" "lin/$name.out" "win/$name.out"; else same "$what (stdout)" "lin/$name.out" "win/$name.out"; fi
  same "$what (stderr)" "lin/$name.err" "win/$name.err"
  same "$what (exit code)" "lin/$name.rc" "win/$name.rc"
}

for f in "${inputs[@]}"; do
  b=${f%.out}
  both absform "$f" "@/$b.ieee"
  same "absform $f (module)" "lin/$b.ieee" "win/$b.ieee"
  both absform -c1 -c2 -s0x200 "$f" "@/$b.strict.ieee"
  same "absform -c1 -c2 -s0x200 $f (module)" "lin/$b.strict.ieee" "win/$b.strict.ieee"
  for opts in "" "-i32 -l16" "-i16 -z -c1,1234"; do
    both hexform $opts "$f" "@/$b.hex"
    same_hex "hexform $opts $f (file)" "lin/$b.hex" "win/$b.hex"
    both --hex hexform $opts "$f"
  done
  both aoutdump "$f"
  both aoutdump --check "$f"
  both ieeedump "lin/$b.ieee"
  both ieeedump --check "lin/$b.ieee"
  both ieeedump --summary "lin/$b.ieee"
  both --hex ieeedump --image "lin/$b.ieee"  # Intel hex with the host line end, as hexform
  both ieeedump --image=bin -o "@/$b.bin" "lin/$b.ieee"
  same "ieeedump --image=bin lin/$b.ieee (file)" "lin/$b.bin" "win/$b.bin"
done
# Names outside ASCII: the module name holds the path's UTF-8 bytes on both.
export LC_ALL=C.UTF-8  # Wine reads the Linux side's names as UTF-8
for name in "Prüfstand ü" Δοκιμή Проверка 測試; do
  cp demo.out "$name.out"
  both absform "$name.out" "@/$name.ieee"
  same "absform $name.out (module)" "lin/$name.ieee" "win/$name.ieee"
  both hexform "$name.out" "@/$name.hex"
  same_hex "hexform $name.out (file)" "lin/$name.hex" "win/$name.hex"
done
both absform "nicht dä.out" "@/x.ieee"
# Messages and exit codes of failing runs.
both absform missing.out "@/x.ieee"
both hexform missing.out
both absform image.bin "@/y.ieee"
both aoutdump image.bin

if [ "$fails" -ne 0 ] || [ "$compared" -lt 100 ]; then
  echo "windows-outputs: $fails differences in $compared comparisons" >&2
  exit 1
fi
echo "windows-outputs: the Windows build writes the same bytes as the Linux build ($compared comparisons)"
