# The programs as a user meets them: the long options --help and --version of
# all four, the manual pages against the usage texts, and the memory map drawn
# by a real SVG renderer. Every case has a timeout, so a hang fails fast.
set(use_out ${PROJECT_BINARY_DIR}/cli_use)
file(MAKE_DIRECTORY ${use_out})
# The programs as the scripts start them (under Wine in a Windows build); a
# script names a program by its file name without "_bin".
program_command(absform_run absform_bin)
program_command(hexform_run hexform_bin)
program_command(ieeedump_run ieeedump)
program_command(aoutdump_run aoutdump)

# absform and hexform: --help and --version are -? and -V under another name:
# the same bytes on the same streams and the same exit code, with and without
# the version header switched off, typed or read from a command file.
add_test(NAME cli.use.long_options_are_the_short_ones COMMAND sh -c [[
set -u
run() {  # program, output prefix, arguments...
  p=$1; o=$2; shift 2
  "$p" "$@" > "$o.out" 2> "$o.err"; echo $? > "$o.rc"
}
same() {
  for s in out err rc; do
    cmp -s "$1.$s" "$2.$s" || { echo "differ: $1.$s $2.$s"; cat "$1.$s" "$2.$s"; exit 1; }
  done
}
for prog in "$0" "$1"; do
  for env in "" QUORVEL; do
    printf -- '--version\n' > "$2/version.opts"
    printf -- '--help\n' > "$2/help.opts"
    COPYRIGHT=$env run "$prog" "$2/s" -?
    COPYRIGHT=$env run "$prog" "$2/l" --help
    COPYRIGHT=$env run "$prog" "$2/f" -f "$2/help.opts"
    same "$2/s" "$2/l"; same "$2/s" "$2/f"
    name=$(basename "$prog"); name=${name%_bin}
    grep -q "Usage: $name" "$2/l.out" || { echo "no usage on stdout"; exit 1; }
    [ "$(cat "$2/l.rc")" = 0 ] || exit 1
    COPYRIGHT=$env run "$prog" "$2/s" -V
    COPYRIGHT=$env run "$prog" "$2/l" --version
    COPYRIGHT=$env run "$prog" "$2/f" in.out -f "$2/version.opts"
    same "$2/s" "$2/l"; same "$2/s" "$2/f"
    [ -s "$2/l.err" ] && [ ! -s "$2/l.out" ] && [ "$(cat "$2/l.rc")" = 0 ] || { echo "version header"; exit 1; }
  done
done
echo ok
]] ${absform_run} ${hexform_run} ${use_out})
set_tests_properties(cli.use.long_options_are_the_short_ones PROPERTIES
  TIMEOUT 60 PASS_REGULAR_EXPRESSION "^ok\n$")

# The dump tools: the usage on standard output, and one version line.
add_test(NAME cli.use.dump_tools_help_and_version COMMAND sh -c [[
set -e
for prog in "$0" "$1"; do
  name=$(basename "$prog")
  name=${name%_bin}
  "$prog" --help | grep -q "^Usage: $name "
  [ -z "$("$prog" --help 2>&1 >/dev/null)" ]
  "$prog" --version
done
]] ${ieeedump_run} ${aoutdump_run})
set_tests_properties(cli.use.dump_tools_help_and_version PROPERTIES
  TIMEOUT 60 PASS_REGULAR_EXPRESSION "^ieeedump v${TOOL_VERSION} r${TOOL_REVISION}\naoutdump v${TOOL_VERSION} r${TOOL_REVISION}\n$")

# The manual pages render without a warning from either formatter, and every
# option that a program's usage text lists appears in its page.
add_test(NAME cli.use.manual_pages COMMAND sh -c [[
set -u
man=$0; shift
fail=0
for prog in "$@"; do
  name=$(basename "$prog")
  name=${name%_bin}
  page="$man/$name.1"
  w=$( { mandoc -T lint -W warning "$page"; groff -man -ww -z "$page"; } 2>&1 )
  [ -z "$w" ] || { echo "$name.1: $w"; fail=1; }
  text=$(groff -man -Tascii -P-cbou -rLL=250n -rHY=0 "$page")
  case $name in absform|hexform) usage=$("$prog" -? 2>/dev/null) ;; *) usage=$("$prog" --help) ;; esac
  opts=$(printf '%s\n' "$usage" | grep -oE '(^|[][ |,])--?[A-Za-z?][A-Za-z0-9-]*' | sed 's/^[^-]//' | sort -u)
  [ -n "$opts" ] || { echo "$name: no options in the usage text"; fail=1; }
  for o in $opts; do
    printf '%s\n' "$text" | grep -qF -- "$o" || { echo "$name.1 lacks $o"; fail=1; }
  done
done
[ $fail = 0 ] && echo ok
]] ${PROJECT_SOURCE_DIR}/man ${absform_run} ${hexform_run}
   ${ieeedump_run} ${aoutdump_run})
set_tests_properties(cli.use.manual_pages PROPERTIES TIMEOUT 60 PASS_REGULAR_EXPRESSION "^ok\n$")

# Every output of the four programs is checked before they end: a device
# whose every write fails (/dev/full; under Wine Z:\dev\full) as standard
# output, as standard error or as the named output file gives a message and
# exit code 1, whatever the mode, --help and --version included.
if(WIN32)
  set(full_device [[Z:\dev\full]])
else()
  set(full_device /dev/full)
endif()
add_test(NAME cli.use.full_device_is_never_success COMMAND sh -c [[
set -u
ieeedump=$0 aoutdump=$1 absform=$2 hexform=$3 demo=$4 dir=$5 full=$6
cd "$dir" || exit 1
"$absform" "$demo" m.ieee || exit 1
fail=0
expect() {  # message expected on standard error, then the command; its standard output is /dev/full
  msg=$1; shift
  "$@" > /dev/full 2> err.txt; rc=$?
  grep -qF -- "$msg" err.txt && [ $rc = 1 ] || { echo "FAIL ($rc): $*: $(cat err.txt)"; fail=1; }
}
for mode in "" --check --summary --image --image=bin --map --map=svg; do
  expect "ieeedump: cannot write standard output: " "$ieeedump" $mode m.ieee
done
for mode in "" --check --map --map=svg; do
  expect "aoutdump: cannot write standard output: " "$aoutdump" $mode "$demo"
done
for p in "$ieeedump" "$aoutdump"; do
  for o in --help --version; do expect ": cannot write standard output: " "$p" $o; done
done
expect "ieeedump: cannot write $full: " "$ieeedump" --image -o "$full" m.ieee
expect "ieeedump: cannot write $full: " "$ieeedump" --image=bin -o "$full" m.ieee
expect "ieeedump: cannot write $full: " "$ieeedump" --map=svg -o "$full" m.ieee
expect "aoutdump: cannot write $full: " "$aoutdump" --map -o "$full" "$demo"
expect "Fatal error: cannot write standard output" "$absform" -?
"$absform" "$demo" "$full" > out.txt; rc=$?
[ "$(cat out.txt)" = "Fatal error: cannot write output file" ] && [ $rc = 1 ] || { echo "FAIL ($rc): absform"; fail=1; }
expect "Fatal: error while writing \"stdout\"." "$hexform" -?
expect "Fatal: error while writing \"stdout\"." "$hexform" "$demo"
expect "Fatal: error while writing \"$full\"." "$hexform" "$demo" "$full"
# The version header goes to standard error: nothing can say that it failed
# but the exit code.
for p in "$absform" "$hexform"; do
  "$p" -V 2> /dev/full; rc=$?
  [ $rc = 1 ] || { echo "FAIL ($rc): $p -V 2> /dev/full"; fail=1; }
done
[ $fail = 0 ] && echo ok
]] ${ieeedump_run} ${aoutdump_run} ${absform_run} ${hexform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out
   ${use_out} ${full_device})
set_tests_properties(cli.use.full_device_is_never_success PROPERTIES
  TIMEOUT 120 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "^ok\n$")

# The dump tools never write over their input, however the output is spelt:
# the same path, ./ and dir/../ spellings, a hard link, a symbolic link, the
# input read from standard input (and on Windows the name in upper case).
# They read standard input as "-", and "--" ends their options.
file(MAKE_DIRECTORY ${use_out}/same)
add_test(NAME cli.use.dump_tools_refuse_their_input COMMAND sh -c [[
set -u
ieeedump=$0 aoutdump=$1 absform=$2 demo=$3 dir=$4 windows=$5
cd "$dir" || exit 1
rm -rf -- * 2>/dev/null
cp "$demo" aw.out
"$absform" aw.out m.ieee || exit 1
cp m.ieee m.keep
mkdir sub
ln m.ieee hard.ieee; ln -s m.ieee soft.ieee; ln aw.out hard.out; ln -s aw.out soft.out
fail=0
refused() {  # the output's spelling, then the command
  out=$1; shift
  "$@" > out.txt 2> err.txt; rc=$?
  grep -qF -- "cannot create $out: it is the input file" err.txt && [ $rc = 1 ] && [ ! -s out.txt ] ||
    { echo "FAIL ($rc): $*: $(cat err.txt)"; fail=1; }
}
spellings_m="m.ieee ./m.ieee sub/../m.ieee $PWD/m.ieee hard.ieee soft.ieee"
spellings_a="aw.out ./aw.out sub/../aw.out $PWD/aw.out hard.out soft.out"
[ "$windows" = 1 ] && spellings_m="$spellings_m M.IEEE" spellings_a="$spellings_a AW.OUT"
for o in $spellings_m; do
  refused "$o" "$ieeedump" --image -o "$o" m.ieee
  refused "$o" "$ieeedump" --image=bin -o "$o" m.ieee
  refused "$o" "$ieeedump" --map=svg -o "$o" m.ieee
done
for o in $spellings_a; do
  refused "$o" "$aoutdump" --map=svg -o "$o" aw.out
  refused "$o" "$aoutdump" --map -o "$o" aw.out
done
# (Wine gives an inherited standard input no volume serial number, so there
# the identity of a redirected input cannot be compared.)
if [ "$windows" = 0 ]; then
  refused m.ieee "$ieeedump" --image -o m.ieee - < m.ieee
  refused aw.out "$aoutdump" --map -o aw.out - < aw.out
  # Standard output opened onto the input (read and write, so that nothing
  # truncates it first) is refused by every mode that writes it.
  onto() {  # the file, then the command
    f=$1; shift
    "$@" 1<> "$f" 2> err.txt; rc=$?
    [ "$(cat err.txt)" = "$(basename "$1"): cannot write standard output: it is the input file" ] && [ $rc = 1 ] ||
      { echo "FAIL ($rc): $* 1<> $f: $(cat err.txt)"; fail=1; }
  }
  for mode in "" --check --summary --image --image=bin --map --map=svg "--summary --image -o x.hex" \
              --lines --symbols --sizes "--where 0x100" "--symbols --json"; do
    onto m.ieee "$ieeedump" $mode m.ieee
    onto m.ieee "$ieeedump" $mode hard.ieee
    onto m.ieee "$ieeedump" $mode - < m.ieee
  done
  for mode in "" --check --map --map=svg; do
    onto aw.out "$aoutdump" $mode aw.out
    onto hard.out "$aoutdump" $mode - < aw.out
  done
  onto m.ieee "$ieeedump" --values m.ieee --base 0 aw.out
  # Written to a file with -o, standard output is not written at all.
  "$ieeedump" --image -o x.hex m.ieee 1<> m.ieee && "$aoutdump" --map -o x.txt aw.out 1<> aw.out || fail=1
fi
cmp m.ieee m.keep && cmp aw.out "$demo" || fail=1
# "-" reads standard input, from a file or a pipe, and "--" ends the options.
"$ieeedump" m.ieee > named.txt
"$ieeedump" - < m.ieee > redirected.txt && cat m.ieee | "$ieeedump" - > piped.txt || fail=1
cmp named.txt redirected.txt && cmp named.txt piped.txt || fail=1
"$aoutdump" --check aw.out | sed 's/^aw.out/standard input/' > named.txt
cat aw.out | "$aoutdump" --check - > piped.txt && cmp named.txt piped.txt || fail=1
# Standard input that a caller has already read from is the file from where it stands.
{ printf 'JUNKJUN'; cat aw.out; } > prefixed.out
{ dd bs=7 count=1 of=/dev/null 2>/dev/null; "$aoutdump" --check -; } < prefixed.out > advanced.txt
cmp named.txt advanced.txt || fail=1
{ printf 'JUNKJUN'; cat m.ieee; } > prefixed.ieee
"$ieeedump" --check - < m.ieee > named.txt
{ dd bs=7 count=1 of=/dev/null 2>/dev/null; "$ieeedump" --check -; } < prefixed.ieee > advanced.txt
cmp named.txt advanced.txt || fail=1
cp m.ieee ./-m.ieee; cp aw.out ./--check
"$ieeedump" --check -- -m.ieee | grep -q "^-m.ieee: structure OK" || fail=1
"$aoutdump" -- --check | grep -q "^00000000  header" || fail=1
[ $fail = 0 ] && echo ok
]] ${ieeedump_run} ${aoutdump_run} ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${use_out}/same
   $<IF:$<BOOL:${WIN32}>,1,0>)
set_tests_properties(cli.use.dump_tools_refuse_their_input PROPERTIES
  TIMEOUT 120 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "^ok\n$")

# A failed read is named as one, with the system's reason, not taken for the
# end of the input: standard input opened for writing only (every read fails
# with EBADF), a directory, and /proc/self/mem, whose first page is unmapped
# (EIO). POSIX shells and Linux only.
if(NOT WIN32)
  file(MAKE_DIRECTORY ${use_out}/readerr)
  add_test(NAME cli.use.read_errors_are_named COMMAND sh -c [[
set -u
ieeedump=$0 aoutdump=$1 absform=$2 hexform=$3 demo=$4 dir=$5
cd "$dir" || exit 1
cp "$demo" aw.out
"$absform" aw.out m.ieee || exit 1
fail=0
expect() {  # message, then the command (its input redirections follow in the calls)
  msg=$1; shift
  "$@" > /dev/null 2> err.txt; rc=$?
  [ "$(cat err.txt)" = "$msg" ] && [ $rc = 1 ] || { echo "FAIL ($rc): $*: $(cat err.txt)"; fail=1; }
}
for mode in "" --check --summary --image --map; do
  expect "ieeedump: cannot read standard input: Bad file descriptor" "$ieeedump" $mode - 0>> m.ieee
done
for mode in "" --check --map; do
  expect "aoutdump: cannot read standard input: Bad file descriptor" "$aoutdump" $mode - 0>> aw.out
  expect "aoutdump: cannot read standard input: Is a directory" "$aoutdump" $mode - < .
done
expect "ieeedump: cannot read .: Is a directory" "$ieeedump" .
expect 'Fatal: error while reading "stdin": Bad file descriptor.' "$hexform" 0>> aw.out
expect 'Fatal: error while reading "stdin": Is a directory.' "$hexform" < .
expect 'Fatal: error while reading "/proc/self/mem": Input/output error.' "$hexform" /proc/self/mem
"$absform" /proc/self/mem x.ieee > out.txt; rc=$?
[ "$(cat out.txt)" = "Fatal error: read error on input: Input/output error" ] && [ $rc = 1 ] ||
  { echo "FAIL ($rc): absform: $(cat out.txt)"; fail=1; }
[ $fail = 0 ] && echo ok
]] ${ieeedump_run} ${aoutdump_run} ${absform_run} ${hexform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out
     ${use_out}/readerr)
  set_tests_properties(cli.use.read_errors_are_named PROPERTIES
    TIMEOUT 120 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "^ok\n$")
endif()

# Piped standard input is copied only as far as it can be a valid file: an
# endless stream stops at its first bytes, a sound file followed by more
# stops one byte after its end, each with the fault --check names on the same
# bytes in a file; the copy goes where TMPDIR says. POSIX shells only.
if(NOT WIN32)
  file(MAKE_DIRECTORY ${use_out}/stream)
  add_test(NAME cli.use.endless_standard_input_is_bounded COMMAND sh -c [[
set -u
ieeedump=$0 aoutdump=$1 absform=$2 demo=$3 dir=$4
cd "$dir" || exit 1
rm -f failed
cp "$demo" aw.out
"$absform" aw.out m.ieee || exit 1
fail=0
expect() {  # message, then the command (its input follows in the calls; a pipe runs it in a subshell)
  msg=$1; shift
  "$@" > /dev/null 2> err.txt; rc=$?
  [ "$(cat err.txt)" = "$msg" ] && [ $rc = 1 ] || { echo "FAIL ($rc): $*: $(cat err.txt)"; touch failed; }
}
hex() { printf '0x%X' "$1"; }
for mode in --check "" --map; do
  damaged="damaged module: "; [ "$mode" = --check ] && damaged=
  cat /dev/zero | expect "ieeedump: standard input: ${damaged}offset 0x0: unknown record type byte 0x00 (standard input not read past 0x400)" "$ieeedump" $mode -
  cat /dev/zero | expect "aoutdump: standard input: offset 0x0: magic word 0x0000 is not an a.out load file's (standard input not read past 0x2)" "$aoutdump" $mode -
done
# The query modes and --values copy a module from standard input as far too.
for mode in --lines --symbols --sizes "--where 0x100"; do
  cat /dev/zero | expect "ieeedump: standard input: not an IEEE-695 module: offset 0x0: unknown record type byte 0x00" "$ieeedump" $mode -
done
cat /dev/zero | expect "ieeedump: standard input: damaged module: offset 0x0: unknown record type byte 0x00" "$ieeedump" --values - --base 0 aw.out
m=$(wc -c < m.ieee) a=$(wc -c < aw.out)
{ cat m.ieee; cat /dev/zero; } |
  expect "ieeedump: standard input: offset $(hex $m): 1 bytes after the ME record (standard input not read past $(hex $((m + 1))))" "$ieeedump" --check -
{ cat aw.out; cat /dev/zero; } |
  expect "aoutdump: standard input: offset $(hex $a): 0x1 bytes after the range part (standard input not read past $(hex $((a + 1))))" "$aoutdump" --check -
# The same bytes in a file get the same fault.
{ cat m.ieee; printf 'x'; } > m1.ieee
"$ieeedump" --check m1.ieee 2>&1 | grep -qF "m1.ieee: offset $(hex $m): 1 bytes after the ME record" || fail=1
# A sound file piped whole is read whole.
cat m.ieee | "$ieeedump" --check - > /dev/null && cat aw.out | "$aoutdump" --check - > /dev/null || fail=1
# The copy goes to TMPDIR.
cat m.ieee | TMPDIR=$PWD/none expect "ieeedump: cannot read standard input: cannot make a temporary copy: No such file or directory" "$ieeedump" -
cat aw.out | TMPDIR=$PWD/none expect "aoutdump: cannot read standard input: cannot make a temporary copy: No such file or directory" "$aoutdump" -
[ $fail = 0 ] && [ ! -e failed ] && echo ok
]] ${ieeedump_run} ${aoutdump_run} ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${use_out}/stream)
  set_tests_properties(cli.use.endless_standard_input_is_bounded PROPERTIES
    TIMEOUT 60 ENVIRONMENT COPYRIGHT=QUORVEL PASS_REGULAR_EXPRESSION "^ok\n$")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/cli_query.cmake)
