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

set(query_use ${PROJECT_BINARY_DIR}/cli_query_use)
file(MAKE_DIRECTORY ${query_use})

# The standard input of the query modes as a shell gives it: a read that
# fails is named and exits 1; it is never read twice; it is called
# "standard input" in messages and headings. (On Windows the system's reason
# for a failed read is its own, so only the message before it is compared.)
add_test(NAME cli.query.standard_input COMMAND sh -c [[
set -u
ieeedump=$0 absform=$1 demo=$2 dir=$3 windows=$4
reason() { [ "$windows" = 1 ] || printf '%s' "$1"; }
cd "$dir" || exit 1
"$absform" "$demo" s.ieee > /dev/null || exit 1
fail=0
check() {  # exit code, text expected at the start of standard error, command (run by sh -c, standard output to out.txt)
  want=$1 msg=$2; shift 2
  sh -c "$1" > out.txt 2> err.txt; rc=$?
  [ "$(head -c ${#msg} err.txt)" = "$msg" ] && { [ -n "$msg" ] || [ ! -s err.txt ]; } && [ $rc = "$want" ] || { echo "FAIL ($rc): $1: $(head -c 300 err.txt)"; fail=1; }
}
check 1 "ieeedump: cannot read the addresses from standard input: $(reason 'Is a directory')" "\"$ieeedump\" --where - s.ieee < ."
[ ! -s out.txt ] || { echo "FAIL: answers from a directory"; fail=1; }
check 1 "ieeedump: cannot read the addresses from standard input: $(reason 'Bad file descriptor')" "\"$ieeedump\" --where - s.ieee <&-"
check 1 "ieeedump: --where - and the module - both read the standard input" "\"$ieeedump\" --where - - < s.ieee"
check 1 "ieeedump: --where - is given twice" "\"$ieeedump\" --where - --where - s.ieee < /dev/null"
check 1 "ieeedump: - names more than one module: the standard input is read once" "\"$ieeedump\" --sizes - - < s.ieee"
check 1 "ieeedump: standard input line 1: longer than 262144 bytes" "\"$ieeedump\" --where - s.ieee < /dev/zero"
[ "$(wc -c < err.txt)" -lt 200 ] || { echo "FAIL: a long message"; fail=1; }
check 1 "ieeedump: standard input: not an IEEE-695 module: offset 0x0: " "\"$ieeedump\" --lines - < \"$demo\""
check 0 "" "\"$ieeedump\" --sizes - < s.ieee"
head -1 out.txt | grep -q "^Sizes of standard input: 5 sections" || { echo "FAIL: heading $(head -1 out.txt)"; fail=1; }
[ $fail = 0 ] && echo ok
]] ${ieeedump_run} ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${query_use}
   $<IF:$<BOOL:${WIN32}>,1,0>)
set_tests_properties(cli.query.standard_input PROPERTIES
  TIMEOUT 60 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "^ok\n$")

# "--where -" as a coprocess: one ieeedump kept running behind a pipe answers
# each line as soon as it is written (a reader that waited for the end of
# its input would hang here until the timeout); a bad word is answered with
# ?? and the run goes on, exiting 1 at the end. With --json each answer is
# one JSON document on one line.
add_test(NAME cli.query.where_coprocess COMMAND python3 -c [[
import json, subprocess, sys, select
ieeedump, absform, demo, folder = sys.argv[1:5]
subprocess.run([absform, demo, folder + "/c.ieee"], check=True, stdout=subprocess.DEVNULL)
def ask(p, line):
    p.stdin.write(line)
    p.stdin.flush()
    ready, _, _ = select.select([p.stdout], [], [], 20)
    if not ready:
        sys.exit("no answer to " + repr(line))
    return p.stdout.readline()
p = subprocess.Popen([ieeedump, "--where", "-", folder + "/c.ieee"], stdin=subprocess.PIPE,
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
assert ask(p, "0x27C\n") == "0x0000027C  code  _delay+0x2  delay  blink.c:36:1  blink\n"
assert ask(p, "# a comment\n\nzz\n") == "??  ??  ??  ??  ??  ??\n"
assert ask(p, "250 main loop\n") == "0x00000250  code  _main+0x10  main  blink.c:21:1  blink\n"
p.stdin.close()
assert p.wait(20) == 1
assert p.stderr.read() == 'ieeedump: warning: standard input line 4: bad address "zz" for --where: hex digits, with or without 0x\n'
p = subprocess.Popen([ieeedump, "--where", "-", "--json", folder + "/c.ieee"], stdin=subprocess.PIPE,
                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
a = json.loads(ask(p, "27C\n"))
assert a == {"address": "0x0000027C", "sections": ["code"], "symbol": {"name": "_delay", "offset": 2},
             "holders": [{"procedures": ["delay"], "file": "blink.c", "line": 36, "column": 1, "unit": "blink"}]}, a
assert json.loads(ask(p, "x1\n")) == {"line": 2, "input": "x1", "error": "bad address"}
assert json.loads(ask(p, "100\n")) == {"address": "0x00000100", "sections": [], "symbol": None, "holders": []}
p.stdin.close()
assert p.wait(20) == 1
print("ok")
]] ${ieeedump_run} ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${query_use})
set_tests_properties(cli.query.where_coprocess PROPERTIES
  TIMEOUT 60 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "^ok\n$")

# --json of every query mode, read back by a real JSON parser, tells what the
# text and CSV forms tell: the same rows, names and numbers.
add_test(NAME cli.query.json_round_trip COMMAND python3 -c [=[
import csv, io, json, subprocess, sys
ieeedump, absform, demo, folder = sys.argv[1:5]
m = folder + "/j.ieee"
subprocess.run([absform, demo, m], check=True, stdout=subprocess.DEVNULL)
def run(*args):
    r = subprocess.run([ieeedump, *args], capture_output=True, text=True)
    assert r.returncode == 0, (args, r.stderr)
    return r.stdout
lines = json.loads(run("--lines", "--json", m))
assert lines["module"] == m
text = [l.split("  ") for l in run("--lines", m).splitlines()]
assert [[e["address"], "%s:%d:%d" % (e["file"], e["line"], e["column"]), e["unit"]] for e in lines["lines"]] == text
syms = json.loads(run("--symbols=size", "--json", m))["symbols"]
text = [l.split() for l in run("--symbols=size", m).splitlines()[1:]]
assert [[s["address"], "-" if "size" not in s else "?" if s["size"] is None else str(s["size"]), "-" if s["frame"] is None else str(s["frame"]),
         s["kind"], ",".join(s["sections"]) or "??", s["unit"] or "-", s["name"]] for s in syms] == text, syms
addresses = [e["address"] for e in lines["lines"]] + ["0xC004", "0x100"]
answers = [json.loads(l) for l in run("--where", ",".join(addresses), "--json", m).splitlines()]
text = [l.split("  ") for l in run("--where", ",".join(addresses), m).splitlines()]
rows = []
for a in answers:
    sym = "??" if a["symbol"] is None else "%s+0x%X" % (a["symbol"]["name"], a["symbol"]["offset"])
    for h in a["holders"] or [{"procedures": [], "file": None, "unit": None}]:
        line = "??" if h["file"] is None else "%s:%d:%d" % (h["file"], h["line"], h["column"])
        rows.append([a["address"], ",".join(a["sections"]) or "??", sym, "<".join(h["procedures"]) or "??", line,
                     h["unit"] or "??"])
assert rows == text, (rows, text)
tree = json.loads(run("--sizes", "--json", m))
flat = []
def walk(n, path):
    flat.append(path + [""] * (3 - len(path)) + [n["kind"], str(n["bytes"]), "%.1f" % n["share"]])
    assert "children" not in n or sum(k["bytes"] for k in n["children"]) == n["bytes"], n["name"]
    for k in n.get("children", []):
        walk(k, path + [k["name"]])
walk(tree["tree"], [])
assert flat == list(csv.reader(io.StringIO(run("--sizes", "--csv", m))))[1:], flat
diff = json.loads(run("--sizes", "--json", m, m))
assert [[r["section"] or "", r["unit"] or "", r["symbol"] or "", r["kind"], str(r["old"]), str(r["new"]),
         "%+d" % r["delta"], r["status"]] for r in diff["rows"]] == list(csv.reader(io.StringIO(run("--sizes", "--csv", m, m))))[1:]
print("ok")
]=] ${ieeedump_run} ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${query_use})
set_tests_properties(cli.query.json_round_trip PROPERTIES
  TIMEOUT 60 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "^ok\n$")
