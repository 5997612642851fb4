# ieeedump's query modes on a generated debug benchmark module (compiled C
# units with nested blocks, lifetimes, source file changes and stack
# adjustments, made by bench_gen, converted by absform), run as a user would:
# every mode succeeds without a message; each line table address, read back
# through "--where -", has the line that the table gives last for it; and
# every level of the size tree adds up to its parent.
if(TARGET bench_gen)
  set(query_out ${PROJECT_BINARY_DIR}/cli_query)
  file(MAKE_DIRECTORY ${query_out})
  add_test(NAME cli.query.debug_benchmark_module COMMAND sh -c [[
set -eu
cd "$3"
"$2" debug q.out 30000 > /dev/null
"$1" q.out q.ieee > /dev/null
for mode in --lines --symbols --symbols=size --symbols=name --sizes "--sizes --csv"; do
  "$0" $mode q.ieee > "out$mode.txt" 2> err.txt || { echo "$mode failed"; cat err.txt; exit 1; }
  [ ! -s err.txt ] || { echo "$mode: message"; cat err.txt; exit 1; }
done
[ "$(wc -l < out--lines.txt)" -gt 1000 ] || { echo "too few lines"; exit 1; }
awk '{ print $1 }' out--lines.txt | "$0" --where - q.ieee > where.txt
awk 'NR == FNR { want[$1] = $2; next }
     { if ($5 != want[$1]) { print "where " $1 ": " $5 ", the table: " want[$1]; bad = 1 } }
     END { exit bad }' out--lines.txt where.txt
[ "$(wc -l < where.txt)" = "$(wc -l < out--lines.txt)" ]
awk -F, 'NR == 1 { next }
     $4 == "total" { total = $5; next }
     $4 == "section" { sec[$1] = $5; sum_all += $5; next }
     $4 == "unit" || $4 == "uncovered" { in_sec[$1] += $5; unit[$1 "," $2] = $5; next }
     { in_unit[$1 "," $2] += $5 }
     END {
       if (sum_all != total) { print "sections " sum_all " of " total; exit 1 }
       for (s in sec) if (in_sec[s] != sec[s]) { print "section " s; exit 1 }
       for (u in in_unit) if (in_unit[u] != unit[u]) { print "unit " u; exit 1 }
     }' "out--sizes --csv.txt"
"$0" --sizes q.ieee q.ieee | tail -1 | grep -qx "no change"
echo "queries OK"
]] ${ieeedump_run} ${absform_run} $<TARGET_FILE:bench_gen> ${query_out})
  set_tests_properties(cli.query.debug_benchmark_module PROPERTIES
    TIMEOUT 120 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "queries OK")
endif()
