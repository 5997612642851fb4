#!/usr/bin/env bash
# Robustness checks, run by CI after `make test` (and by `make check-robust`):
#   1. the whole test suite built with AddressSanitizer and UndefinedBehavior-
#      Sanitizer (g++, build-san/), the replay of the fuzz regression corpus
#      included;
#   2. the libFuzzer harnesses (clang++, build-fuzz/), each run briefly and
#      deterministically (fixed seed and execution count) over the seed corpus
#      and the regression corpus. Any crash, sanitizer report, leak, hang or
#      failed check ends the script with exit code 1.
#
# Environment: JOBS (build and test jobs, default nproc), FUZZ_RUNS (executions
# per harness; by default about a minute's worth of each: absform 50000,
# hexform 80000, argfile 300000, values 30000), FUZZ_SECONDS (time cap per harness, default
# 180), SAN_BUILD and FUZZ_BUILD (build directories).
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
SAN_BUILD=${SAN_BUILD:-build-san}
FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
declare -A RUNS=([absform]=50000 [hexform]=80000 [argfile]=300000 [values]=30000)
FUZZ_SECONDS=${FUZZ_SECONDS:-180}
HARNESSES="absform hexform argfile values"

echo "== Test suite with AddressSanitizer and UndefinedBehaviorSanitizer ($SAN_BUILD)"
cmake -S . -B "$SAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DABSFORM_SANITIZE=ON -DABSFORM_TESTS=ON
cmake --build "$SAN_BUILD" -j "$JOBS"
(cd "$SAN_BUILD" && ctest --output-on-failure -j "$JOBS")

echo "== Fuzz harnesses ($FUZZ_BUILD)"
cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DABSFORM_FUZZ=ON -DABSFORM_TESTS=OFF
targets=""
for h in $HARNESSES; do targets="$targets fuzz_$h"; done
cmake --build "$FUZZ_BUILD" -j "$JOBS" --target $targets fuzz_seeds

work="$FUZZ_BUILD/ci"
rm -rf "$work"
mkdir -p "$work"
"$FUZZ_BUILD/bin/fuzz_seeds" "$work/seeds" examples/demo.out
failed=""
for h in $HARNESSES; do
  mkdir -p "$work/corpus-$h" "$work/seeds/$h"  # new inputs go here, never into the source tree
  runs=${FUZZ_RUNS:-${RUNS[$h]}}
  echo "-- fuzz_$h: $runs runs, seed 1"
  if ! "$FUZZ_BUILD/bin/fuzz_$h" -seed=1 -runs="$runs" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
      -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$h-" \
      "$work/corpus-$h" "$work/seeds/$h" "fuzz/regressions/$h" > "$work/$h.log" 2>&1; then
    failed="$failed $h"
    tail -n 60 "$work/$h.log"
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::(number_of_executed_units|average_exec_per_sec)|INFO: fuzzing stopped)' \
    "$work/$h.log" || true
done
if [ -n "$failed" ]; then
  echo "fuzz: findings in:$failed (inputs in $work/)"
  exit 1
fi
echo "fuzz: no findings in $HARNESSES"
