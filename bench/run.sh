#!/usr/bin/env bash
# Benchmarks of absform and hexform against their peers, side by side in one
# run: whole-process wall-clock times (min and median over RUNS runs after one
# warm-up run), the peak resident memory of each process and, for reference,
# the median processor time (user + system). The targets are checked on the
# wall-clock medians.
#
#   bench/run.sh [build dir]          (default: build; `make bench` builds it)
#
# Environment: RUNS (timed runs per benchmark, default 10), SREC_RUNS (for
# srec_cat, which takes seconds, default 1), UPDATE_SUMS=1 (accept the current
# outputs as the reference sums in bench/outputs.sha256), CHECK_ONLY=1 (check
# the outputs, time nothing).
#
# The load files are generated into <build dir>/bench/ by bench_gen (fixed
# seeds, so the same bytes every time); the outputs of absform and hexform are
# checked against bench/outputs.sha256 before anything is timed, so an
# optimisation that changes a single output byte fails here. The exit code is
# 1 when an output differs, a run fails or a target is missed.
set -euo pipefail

# shellcheck source=common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/common.sh"
srec_runs=${SREC_RUNS:-1}
sums=$here/outputs.sha256

need_built absform hexform bench_gen bench_time
for tool in objcopy srec_cat cp sha256sum; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian packages binutils, srecord, coreutils)" >&2; exit 1; }
done
enter_bench_dir

# ---- inputs (regenerated when the generator is newer than a file) ----
gen image64.out image image64.out image64.bin 64
gen image4.out image image4.out image4.bin 4
gen dbg250k.out debug dbg250k.out 250000
gen dbg500k.out debug dbg500k.out 500000
gen dbg1m.out debug dbg1m.out 1000000

# ---- the benchmarks: name and command ----
# Every run writes a new output file: bench_time removes the old one first,
# outside the timed stretch (see bench/bench_time.cpp).
names=()
outs=()
cmds=()
add() {  # add <name> <output file> <command...>
  names+=("$1")
  outs+=("$2")
  shift 2
  cmds+=("$*")
}
add "hexform 64 MiB image" out/image64.hex "$bin/hexform" image64.out out/image64.hex
add "hexform -l16 (objcopy's length)" out/image64.l16.hex "$bin/hexform" -l16 image64.out out/image64.l16.hex
add "objcopy -I binary -O ihex" out/image64.objcopy.hex objcopy -I binary -O ihex image64.bin out/image64.objcopy.hex
add "srec_cat -binary -o -intel" out/image64.srec_cat.hex srec_cat image64.bin -binary -o out/image64.srec_cat.hex -intel
add "hexform 4 MiB image" out/image4.hex "$bin/hexform" image4.out out/image4.hex
add "absform 64 MiB image" out/image64.ieee "$bin/absform" image64.out out/image64.ieee
add "cp 64 MiB load file" out/image64.copy cp image64.out out/image64.copy
add "absform 4 MiB image" out/image4.ieee "$bin/absform" image4.out out/image4.ieee
add "absform 250k debug records" out/dbg250k.ieee "$bin/absform" dbg250k.out out/dbg250k.ieee
add "absform 500k debug records" out/dbg500k.ieee "$bin/absform" dbg500k.out out/dbg500k.ieee
add "absform 1M debug records" out/dbg1m.ieee "$bin/absform" dbg1m.out out/dbg1m.ieee
# The floor of each converter: a copy of what it writes (run after it, so the output is there).
add "cp of absform's 1M module" out/dbg1m.copy cp out/dbg1m.ieee out/dbg1m.copy
add "cp of hexform's 64 MiB hex" out/image64.hex.copy cp out/image64.hex out/image64.hex.copy

# ---- outputs: one run each, checked against the reference sums ----
for i in "${!cmds[@]}"; do
  ${cmds[$i]} >/dev/null || { echo "failed: ${cmds[$i]}" >&2; exit 1; }
done
ours=(image64.hex image64.l16.hex image4.hex image64.ieee image4.ieee dbg250k.ieee dbg500k.ieee dbg1m.ieee)
current=$(cd out && sha256sum "${ours[@]}")
status=0
if [ "${UPDATE_SUMS:-0}" = 1 ] || [ ! -f "$sums" ]; then
  echo "$current" >"$sums"
  echo "outputs: reference sums written to $sums"
elif [ "$current" = "$(cat "$sums")" ]; then
  echo "outputs: byte-identical to the reference sums (${#ours[@]} files)"
else
  echo "outputs: DIFFER from the reference sums:"
  diff <(cat "$sums") <(echo "$current") || true
  status=1
fi
[ "${CHECK_ONLY:-0}" = 1 ] && exit $status

# ---- timings ----
declare -A min med rss
printf '\n%-34s %9s %9s %10s %9s\n' "benchmark ($runs runs)" "min s" "median s" "peak RSS" "CPU s"
for i in "${!cmds[@]}"; do
  n=$runs
  [[ ${cmds[$i]} == srec_cat* ]] && n=$srec_runs
  read -r mn md _ kib cpu < <("$bin/bench_time" -n "$n" -w 1 -r "${outs[$i]}" -- ${cmds[$i]})
  min[$i]=$mn
  med[$i]=$md
  rss[$i]=$kib
  printf '%-34s %9s %9s %6.1f MiB %9s\n' "${names[$i]}" "$mn" "$md" "$(awk "BEGIN { print $kib / 1024 }")" "$cpu"
done

# ---- paired runs: a converter against the copy of its output ----
# One run of each in turn, RUNS times after a warm-up run of each, so that a
# change in the machine's load meets both alike; the medians of both, wall
# clock and processor time.
median_of() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A pair
paired() {  # paired <index A> <index B>: sets pair[a_wall] pair[b_wall] pair[a_cpu] pair[b_cpu]
  local a=$1 b=$2 k aw=() bw=() ac=() bc=() md cpu
  for k in $a $b; do "$bin/bench_time" -n 1 -w 1 -r "${outs[$k]}" -- ${cmds[$k]} >/dev/null; done
  for ((k = 0; k < runs; k++)); do
    read -r _ md _ _ cpu < <("$bin/bench_time" -n 1 -w 0 -r "${outs[$a]}" -- ${cmds[$a]})
    aw+=("$md") ac+=("$cpu")
    read -r _ md _ _ cpu < <("$bin/bench_time" -n 1 -w 0 -r "${outs[$b]}" -- ${cmds[$b]})
    bw+=("$md") bc+=("$cpu")
  done
  pair[a_wall]=$(median_of "${aw[@]}") pair[b_wall]=$(median_of "${bw[@]}")
  pair[a_cpu]=$(median_of "${ac[@]}") pair[b_cpu]=$(median_of "${bc[@]}")
  printf '%-34s %9s %9s  against %-28s %9s %9s\n' "${names[$a]}" "${pair[a_wall]}" "${pair[a_cpu]}" "${names[$b]}" "${pair[b_wall]}" "${pair[b_cpu]}"
}
echo
printf 'paired runs (%s each, medians: wall s, CPU s)\n' "$runs"
paired 10 11
declare -A dbg_pair=([wall]=$(awk "BEGIN { print ${pair[a_wall]} / ${pair[b_wall]} }") [cpu]=$(awk "BEGIN { print ${pair[a_cpu]} / ${pair[b_cpu]} }"))
paired 0 12
declare -A hex_pair=([wall]=$(awk "BEGIN { print ${pair[a_wall]} / ${pair[b_wall]} }") [cpu]=$(awk "BEGIN { print ${pair[a_cpu]} / ${pair[b_cpu]} }"))

# ---- targets, as ratios of medians measured above ----
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
check() {  # check <text> <value> <op> <limit>
  if awk "BEGIN { exit !($2 $3 $4) }"; then res=ok; else res=MISSED; status=1; fi
  printf '%-58s %8s  %s %s  %s\n' "$1" "$2" "$3" "$4" "$res"
}
echo
echo "targets (medians):"
check "objcopy -O ihex time / hexform time" "$(ratio "${med[2]}" "${med[0]}")" ">=" 4
check "absform image time / cp time" "$(ratio "${med[5]}" "${med[6]}")" "<=" 2
check "absform 500k / 250k debug records" "$(ratio "${med[9]}" "${med[8]}")" "<=" 2.1
check "absform 1M / 500k debug records" "$(ratio "${med[10]}" "${med[9]}")" "<=" 2.1
check "absform 1M debug records, seconds" "${med[10]}" "<" 1
check "absform 1M / cp of its module, paired wall" "$(ratio "${dbg_pair[wall]}" 1)" "<=" 4
check "absform 1M / cp of its module, paired CPU" "$(ratio "${dbg_pair[cpu]}" 1)" "<=" 5
check "hexform 64 MiB / cp of its hex, paired wall" "$(ratio "${hex_pair[wall]}" 1)" "<=" 1.3
max_rss=0
for i in 0 1 4 5 7 8 9 10; do [ "${rss[$i]}" -gt "$max_rss" ] && max_rss=${rss[$i]}; done
check "peak RSS of absform and hexform, MiB" "$(ratio "$max_rss" 1024)" "<" 16
check "hexform RSS 64 MiB - 4 MiB image, KiB" "$((rss[0] - rss[4]))" "<" 512
check "absform RSS 64 MiB - 4 MiB image, KiB" "$((rss[5] - rss[7]))" "<" 512
exit $status
