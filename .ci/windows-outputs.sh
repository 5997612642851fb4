#!/usr/bin/env bash
# The Windows build against the Linux build on the same inputs: the shipped
# example and small load files of bench_gen, converted by both. absform's
# modules, every message, exit code and the dump tools' outputs must be
# byte-identical; hexform's records too once each Windows line end "\r\n"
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
same() {  # same <what> <Linux file> <Windows file>
  if cmp -s "$2" "$3"; then
    echo "same: $1"
  else
    echo "DIFFERENT: $1 ($2 vs $3)"
    fails=$((fails + 1))
  fi
}
# run <side> <name> <program> <arguments...>: stdout to <side>/<name>.out,
# stderr to .err, the exit code to .rc; files named on the command line are
# relative to the work folder, so both sides see the same paths.
run() {
  local side=$1 name=$2 prog=$3
  shift 3
  local rc=0
  if [ "$side" = lin ]; then
    "$lin/$prog" "$@" >"$side/$name.out" 2>"$side/$name.err" || rc=$?
  else
    wine "$win/$prog.exe" "$@" >"$side/$name.out" 2>"$side/$name.err" || rc=$?
  fi
  echo "$rc" >"$side/$name.rc"
}
both() {  # both <name> <program> <arguments with @ for the side's folder>
  local name=$1 prog=$2
  shift 2
  for side in lin win; do
    run "$side" "$name" "$prog" "${@//@/$side}"
  done
  for part in out err rc; do same "$name ($part)" "lin/$name.$part" "win/$name.$part"; done
}

for f in "${inputs[@]}"; do
  b=${f%.out}
  both "absform $f" absform "$f" "@/$b.ieee"
  same "absform $f (module)" "lin/$b.ieee" "win/$b.ieee"
  both "absform -c1 -c2 $f" absform -c1 -c2 -s0x200 "$f" "@/$b.strict.ieee"
  same "absform -c1 -c2 $f (module)" "lin/$b.strict.ieee" "win/$b.strict.ieee"
  for opts in "" "-i32 -l16" "-i16 -z -c1,1234"; do
    both "hexform $opts $f" hexform $opts "$f" "@/$b.hex"
    both "hexform $opts $f (stdout)" hexform $opts "$f"
    for hex in "$b.hex" "hexform $opts $f (stdout).out"; do
      if grep -q $'[^\r]$' "win/$hex" || grep -q $'^$' "win/$hex"; then
        echo "DIFFERENT: win/$hex has a line without \"\\r\\n\""
        fails=$((fails + 1))
      fi
      tr -d '\r' <"win/$hex" >"win/$hex.lf"
      same "hexform $opts $f ($hex, \\r\\n read as \\n)" "lin/$hex" "win/$hex.lf"
    done
  done
  both "aoutdump $f" aoutdump "$f"
  both "aoutdump --check $f" aoutdump --check "$f"
  both "ieeedump lin/$b.ieee" ieeedump "lin/$b.ieee"
  both "ieeedump --check lin/$b.ieee" ieeedump --check "lin/$b.ieee"
  both "ieeedump --summary lin/$b.ieee" ieeedump --summary "lin/$b.ieee"
  both "ieeedump --image lin/$b.ieee" ieeedump --image "lin/$b.ieee"
  both "ieeedump --image=bin lin/$b.ieee" ieeedump --image=bin -o "@/$b.bin" "lin/$b.ieee"
  same "ieeedump --image=bin lin/$b.ieee (file)" "lin/$b.bin" "win/$b.bin"
done
# Messages and exit codes of failing runs.
both "absform missing input" absform missing.out "@/x.ieee"
both "hexform missing input" hexform missing.out
both "absform not a load file" absform image.bin "@/y.ieee"

if [ "$fails" -ne 0 ]; then
  echo "windows-outputs: $fails differences" >&2
  exit 1
fi
echo "windows-outputs: the Windows build writes the same bytes as the Linux build"
