#!/usr/bin/env bash
# ieeedump's query modes on the largest debug benchmark module (1,000,000
# symbol records, converted by absform): `--where` of 100,000 addresses read
# from standard input against `--check` of the same module, and one run of
# each other mode. Whole-process wall-clock times (min and median over RUNS
# runs after one warm-up run) and peak resident memory, as bench/run.sh
# measures them; the target is checked on the medians.
#
#   bench/query.sh [build dir]        (default: build; after bench/run.sh or
#                                      with bench_gen and absform built)
#
# The addresses come from a fixed sequence (Park-Miller, exact in awk's
# doubles): nine in ten inside a section, chosen by section size, the rest
# anywhere in the 32-bit address space. The same addresses are also fed
# through a pipe from awk, in blocks and a line at a time (fflush after each,
# as a coprocess gets them); the feeder alone (awk into cat) is timed too and
# taken out of the comparison of the two. `--values` reads every variable of
# the same module from a 1 MiB raw dump at the start of its first variables
# (the module's own first MiB as the bytes), also within 2 times `--check`.
# The exit code is 1 when a run fails or a target is missed.
set -euo pipefail

# shellcheck source=common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/common.sh"
need_built absform ieeedump bench_gen bench_time
enter_bench_dir
gen dbg1m.out debug dbg1m.out 1000000
"$bin/absform" dbg1m.out out/dbg1m.ieee >/dev/null

# The sections: "start 0x... size 0x..." in the summary.
"$bin/ieeedump" --summary out/dbg1m.ieee |
  awk '/^ +[0-9]+ .* start 0x/ { for (i = 1; i <= NF; ++i) { if ($i == "start") s = $(i + 1); if ($i == "size") z = $(i + 1) }
                                print s, z }' > out/sections.txt
awk -v n=100000 '
  function hex(s,  v, i, c) { v = 0; s = tolower(s); sub(/^0x/, "", s)
    for (i = 1; i <= length(s); ++i) { c = index("0123456789abcdef", substr(s, i, 1)) - 1; v = v * 16 + c }
    return v }
  function next_rand() { x = (x * 48271) % 2147483647; return x }
  { start[NR] = hex($1); size[NR] = hex($2); total += size[NR] }
  END {
    x = 1
    for (k = 0; k < n; ++k) {
      if (next_rand() % 10 == 9) { a = (next_rand() % 65536) * 65536 + next_rand() % 65536 }
      else { r = next_rand() % total; for (i = 1; r >= size[i]; ++i) r -= size[i]; a = start[i] + r }
      printf "%X\n", a
    }
  }' out/sections.txt > out/where100k.txt

head -c 1048576 out/dbg1m.ieee > out/ram1m.bin
ram=$("$bin/ieeedump" --symbols=address out/dbg1m.ieee | awk '!f && ($4 == "var" || $4 == "static-var") { print $1; f = 1 }')
printf '%-44s %9s %9s %10s\n' "benchmark ($runs runs)" "min s" "median s" "peak RSS"
declare -A med rss
bench() {  # bench <key> <name> <shell command>
  read -r mn md _ kib _ < <("$bin/bench_time" -n "$runs" -w 1 -- sh -c "$3")
  med[$1]=$md
  rss[$1]=$kib
  printf '%-44s %9s %9s %6.1f MiB\n' "$2" "$mn" "$md" "$(awk "BEGIN { print $kib / 1024 }")"
}
bench check "ieeedump --check, 1M debug records" "'$bin/ieeedump' --check out/dbg1m.ieee > /dev/null"
bench where "ieeedump --where of 100,000 addresses" "'$bin/ieeedump' --where - out/dbg1m.ieee < out/where100k.txt > out/where.txt"
bench where_pipe "ieeedump --where, in blocks from a pipe" "awk '{ print }' out/where100k.txt | '$bin/ieeedump' --where - out/dbg1m.ieee > out/where_pipe.txt"
bench where_lines "ieeedump --where, line by line from a pipe" "awk '{ print; fflush() }' out/where100k.txt | '$bin/ieeedump' --where - out/dbg1m.ieee > out/where_lines.txt"
bench feed_pipe "awk in blocks into cat (the feeder alone)" "awk '{ print }' out/where100k.txt | cat > /dev/null"
bench feed_lines "awk line by line into cat (the feeder alone)" "awk '{ print; fflush() }' out/where100k.txt | cat > /dev/null"
bench lines "ieeedump --lines" "'$bin/ieeedump' --lines out/dbg1m.ieee > out/lines.txt"
bench symbols "ieeedump --symbols" "'$bin/ieeedump' --symbols out/dbg1m.ieee > out/symbols.txt"
bench sizes "ieeedump --sizes" "'$bin/ieeedump' --sizes out/dbg1m.ieee > out/sizes.txt"
bench values "ieeedump --values, 1 MiB dump" "'$bin/ieeedump' --values out/dbg1m.ieee --base $ram out/ram1m.bin > out/values.txt"
bench diff "ieeedump --sizes, two modules" "'$bin/ieeedump' --sizes out/dbg1m.ieee out/dbg1m.ieee > out/diff.txt"
echo
res=ok
target() {  # target <label> <value> <most>
  local r=ok
  awk "BEGIN { exit !($2 <= $3) }" || { r=MISSED; res=MISSED; }
  printf '%-58s %8s  <= %-5s %s\n' "$1" "$2" "$3" "$r"
}
ratio() { awk "BEGIN { printf \"%.2f\", ${med[$1]} / ${med[$2]} }"; }
target "--where of 100,000 addresses / --check (medians)" "$(ratio where check)" 2
# The cost of the answers, the feeder's own taken out: awk writing, and a
# reader that only copies what comes (cat) reading, a line or a block a time.
target "--where line by line / in blocks, feeder taken out (medians)" \
  "$(awk "BEGIN { printf \"%.2f\", (${med[where_lines]} - ${med[feed_lines]}) / (${med[where_pipe]} - ${med[feed_pipe]}) }")" 1.10
target "--sizes of two modules / --check (medians)" "$(ratio diff check)" 2.5
target "--symbols / --check (medians)" "$(ratio symbols check)" 2
target "--symbols peak RSS, MiB" "$(awk "BEGIN { printf \"%.1f\", ${rss[symbols]} / 1024 }")" 40
target "--values from a 1 MiB dump / --check (medians)" "$(ratio values check)" 2
cmp -s out/where.txt out/where_lines.txt || { echo "line by line answers differ from the block answers"; res=MISSED; }
echo "answers: $(wc -l < out/where.txt) lines, $(grep -c '  ??  ??  ??  ??  ??$' out/where.txt) outside every section, $(awk '$5 != "??"' out/where.txt | wc -l) with a source line"
[ "$res" = ok ]
