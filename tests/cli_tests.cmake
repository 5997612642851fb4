# The real programs, run as a user would.
program_command(absform_run absform_bin)
add_test(NAME cli.absform.usage COMMAND ${absform_run} only_one_path)
set_tests_properties(cli.absform.usage PROPERTIES
  PASS_REGULAR_EXPRESSION "Usage: absform \\[-s<startaddr>\\] \\[-c<num>\\] infile outfile")
add_test(NAME cli.absform.version COMMAND ${absform_run} -V)
set_tests_properties(cli.absform.version PROPERTIES PASS_REGULAR_EXPRESSION "C166/ST10 IEEE-695 formatter v")
add_test(NAME cli.absform.missing_input COMMAND ${absform_run} /nonexistent/in.out out.ieee)
set_tests_properties(cli.absform.missing_input PROPERTIES
  PASS_REGULAR_EXPRESSION "Fatal error: cannot open input file \"/nonexistent/in.out\"")
add_test(NAME cli.absform.example
  COMMAND ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_demo.ieee)
foreach(dir hexform tools)
  include(${CMAKE_CURRENT_SOURCE_DIR}/${dir}/cli.cmake OPTIONAL)
endforeach()

# Command files with CR LF line ends, named and on standard input, read by
# the real program: the same module as the paths given directly.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_crlf)
add_test(NAME cli.absform.crlf_command_files COMMAND sh -c [[
set -e
cd "$2"
cp "$1" demo.out
"$0" demo.out direct.ieee
printf '%s\r\n' '-s0' demo.out file.ieee > args.cmd
"$0" -f args.cmd
printf '%s\r\n' demo.out stdin.ieee | "$0" -s0 -f -
cmp direct.ieee file.ieee
cmp direct.ieee stdin.ieee
echo "command files OK"
]] ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_crlf)
set_tests_properties(cli.absform.crlf_command_files PROPERTIES TIMEOUT 120 ENVIRONMENT COPYRIGHT=QUORVEL
  PASS_REGULAR_EXPRESSION "command files OK")

# Closed standard descriptors are opened on /dev/null at start: a file the
# program opens later never takes descriptor 0, 1 or 2, so no message lands
# in an output and no temporary copy is read back from itself. (Windows keeps
# the three descriptors reserved; the shell cannot close them there.) A closed
# standard input is named as such, never read as an empty one.
if(NOT WIN32)
  program_command(hexform_run hexform_bin)
  program_command(ieeedump_run ieeedump)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_closed_fds)
  add_test(NAME cli.closed_standard_descriptors COMMAND sh -c [[
cd "$4"
rm -f cut.out cut.ieee c1.hex
head -c 300 "$3" > cut.out
"$0" cut.out cut.ieee >&-
echo "absform exit $?"
if grep -a Fatal cut.ieee; then echo "message in the output"; fi
"$1" -o c1.hex < /dev/null 2>&-
echo "hexform exit $?"
[ -s c1.hex ] && echo "message in the output"
"$2" --check - <&- 2>&1
echo "ieeedump exit $?"
]] ${absform_run} ${hexform_run} ${ieeedump_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_closed_fds)
  set_tests_properties(cli.closed_standard_descriptors PROPERTIES TIMEOUT 60 ENVIRONMENT COPYRIGHT=QUORVEL
    PASS_REGULAR_EXPRESSION "^absform exit 1\nhexform exit 1\nieeedump: cannot read standard input: Bad file descriptor\nieeedump exit 1\n$"
    FAIL_REGULAR_EXPRESSION "message in the output")

  # Command files that are no short text, and a standard input that cannot
  # be read, end the run with the file named and the reason.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_command_files)
  add_test(NAME cli.command_file_faults COMMAND sh -c [[
cd "$3"
mkdir -p folder
"$0" -f /dev/zero; echo "exit $?"
yes | "$1" -f -; echo "exit $?"
"$1" -f - "$2" < folder; echo "exit $?"
"$0" -f folder; echo "exit $?"
]] ${absform_run} ${hexform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_command_files)
  set_tests_properties(cli.command_file_faults PROPERTIES TIMEOUT 60 ENVIRONMENT COPYRIGHT=QUORVEL
    PASS_REGULAR_EXPRESSION [[kvr_argfile: error while reading file "/dev/zero": it holds a NUL byte, which a command file \(a text\) cannot hold
exit 1
kvr_argfile: error while reading file "-": larger than 4 MiB, too large for a command file
exit 1
kvr_argfile: error while reading file "-": Is a directory
exit 1
kvr_argfile: error for file "folder": Is a directory
exit 1
]])

  # absform reads its input at several places at once: a pipe or a FIFO is
  # refused, naming the cause, before the output is created.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_absform_pipe)
  add_test(NAME cli.absform.pipe_input_refused COMMAND sh -c [[
cd "$2"
rm -f fifo piped.ieee fifo.ieee
cat "$1" | "$0" /dev/stdin piped.ieee; echo "exit $?"
mkfifo fifo
cat "$1" > fifo &
"$0" fifo fifo.ieee; echo "exit $?"
wait  # the writer ends when its reader has gone
ls piped.ieee fifo.ieee 2>/dev/null
"$0" /dev/stdin file.ieee < "$1"; echo "exit $?"
]] ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_absform_pipe)
  set_tests_properties(cli.absform.pipe_input_refused PROPERTIES TIMEOUT 60 ENVIRONMENT COPYRIGHT=QUORVEL
    PASS_REGULAR_EXPRESSION [[^Fatal error: cannot read input file "/dev/stdin": the input can't be repositioned
exit 1
Fatal error: cannot read input file "fifo": the input can't be repositioned
exit 1
exit 0
$]])
endif()

# Standard output appended to the input: each converter refuses before it
# writes, and the load file stays as it was.
program_command(hexform_run hexform_bin)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_stdout_input)
add_test(NAME cli.stdout_onto_input_refused COMMAND sh -c [[
cd "$3"
cp "$2" in.out
"$1" in.out >> in.out; echo "exit $?"
"$1" < in.out >> in.out; echo "exit $?"
"$0" in.out x.ieee >> in.out; echo "exit $?"
cmp "$2" in.out && echo "input unchanged"
]] ${absform_run} ${hexform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_stdout_input)
set_tests_properties(cli.stdout_onto_input_refused PROPERTIES TIMEOUT 120 ENVIRONMENT COPYRIGHT=QUORVEL
  PASS_REGULAR_EXPRESSION [[^Fatal: can't open "stdout" for output: it is the input file.
exit 1
Fatal: can't open "stdout" for output: it is the input file.
exit 1
Fatal error: cannot write messages to standard output: it is the input file "in.out"
exit 1
input unchanged
$]])

# Windows spellings of paths, run by the .exe files: drive letter and
# backslashes (Wine's drive Z: is the Linux root); the module name is the
# path as given up to its last "."; the input spelt in upper case, with
# backslashes, is still the same file and is refused as the output.
if(WIN32 AND TARGET ieeedump)
  program_command(ieeedump_run ieeedump)
  program_command(hexform_run hexform_bin)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_win)
  add_test(NAME cli.windows_paths COMMAND sh -c [[
set -e
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
cp "$3" "$4/app.v1.out"
in=$(winpath "$4/app.v1.out")
"$0" "$in" "$(winpath "$4/app.ieee")"
"$1" "$4/app.ieee" > "$4/app.dump"
grep -F "module \"$(printf '%s' "${in%.out}" | sed 's/\\/\\\\/g')\"" "$4/app.dump"  # shown with \\ for \
"$2" "$in" "$(winpath "$4/app.hex")"
upper=$(printf '%s' "$in" | tr '[:lower:]' '[:upper:]')
if "$0" "$in" "$upper"; then exit 1; fi
if "$2" "$in" "$upper"; then exit 1; fi
cmp "$3" "$4/app.v1.out"
echo "windows paths OK"
]] ${absform_run} ${ieeedump_run} ${hexform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_win)
  set_tests_properties(cli.windows_paths PROPERTIES TIMEOUT 120 ENVIRONMENT COPYRIGHT=QUORVEL
    PASS_REGULAR_EXPRESSION "Fatal error: cannot open output file \"Z:.*APP\\.V1\\.OUT\".*Fatal: can't open \"Z:.*APP\\.V1\\.OUT\" for output\\..*windows paths OK")
  # Messages reach a console through its wide calls: a non-ASCII name shows
  # as itself, not in the console's code page. script(1) gives the program a
  # terminal, for which Wine makes a console.
  add_test(NAME cli.windows_console_text COMMAND sh -c [[
script -qec "'$0' 'Δοκιμή/nö.out' x.ieee; '$1' 'Проверка/漢字.out' x.hex" /dev/null > console.txt || true
grep -aF 'Fatal error: cannot open input file "Δοκιμή/nö.out"' console.txt &&
grep -aF '"Проверка/漢字.out"' console.txt && echo "console text OK"
]] ${absform_run} ${hexform_run})
  set_tests_properties(cli.windows_console_text PROPERTIES TIMEOUT 120 ENVIRONMENT "COPYRIGHT=QUORVEL;LC_ALL=C.UTF-8"
    PASS_REGULAR_EXPRESSION "console text OK")
  # The dump tools' standard output reaches a console the same way (a name
  # in the console's code page would come out garbled); redirected, it holds
  # the UTF-8 bytes, as on Linux.
  program_command(aoutdump_run aoutdump)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_console)
  add_test(NAME cli.windows_console_listing COMMAND sh -c [[
set -e
cd "$3"
cp "$2" 'Δοκιμή.out'
"$1" 'Δοκιμή.out' 'Δοκιμή.ieee'
script -qec "'$0' --check 'Δοκιμή.out'; '$4' --check 'Δοκιμή.ieee'; '$0' --check 'Δοκιμή.out' > redirected.txt" \
  /dev/null > console.txt || true
grep -aF 'Δοκιμή.out: structure OK' console.txt
grep -aF 'Δοκιμή.ieee: structure OK' console.txt
grep -aF 'Δοκιμή.out: structure OK' redirected.txt
echo "console listing OK"
]] ${aoutdump_run} ${absform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_console
   ${ieeedump_run})
  set_tests_properties(cli.windows_console_listing PROPERTIES TIMEOUT 120 ENVIRONMENT "COPYRIGHT=QUORVEL;LC_ALL=C.UTF-8"
    PASS_REGULAR_EXPRESSION "console listing OK")
  # Every program carries its version resource and manifest, read back with
  # the resource compiler, and is stripped (no symbol table).
  string(REPLACE "windres" "objdump" objdump ${CMAKE_RC_COMPILER})
  add_test(NAME cli.windows_resources COMMAND sh -c [[
set -e
windres=$0 objdump=$1 version=$2
shift 2
for exe in "$@"; do
  name=$(basename "$exe" .exe)
  "$windres" -i "$exe" -O rc > "$name.rc"
  v=$(printf '%s' "$version.0.0.0" | cut -d. -f1-4 | tr . ,)
  grep -q "FILEVERSION $(echo "$v" | sed 's/,/, /g')" "$name.rc"
  grep -q "PRODUCTVERSION $(echo "$v" | sed 's/,/, /g')" "$name.rc"
  grep -qF "VALUE \"ProductVersion\", \"$version\"" "$name.rc"
  grep -qF "VALUE \"OriginalFilename\", \"$name.exe\"" "$name.rc"
  grep -qF "VALUE \"ProductName\", \"absform and hexform\"" "$name.rc"
  grep -q 'VALUE "FileDescription", "[^"]' "$name.rc"
  grep -q 'VALUE "LegalCopyright", ".*MIT' "$name.rc"
  for m in 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' '>UTF-8</activeCodePage>' '>true</longPathAware>' \
           'requestedExecutionLevel level=""asInvoker""'; do
    grep -qF "$m" "$name.rc"
  done
  "$objdump" -t "$exe" | grep -q 'no symbols'
  echo "$name: resources OK"
done
]] ${CMAKE_RC_COMPILER} ${objdump} ${PROJECT_VERSION}
     $<TARGET_FILE:absform_bin> $<TARGET_FILE:hexform_bin> $<TARGET_FILE:ieeedump> $<TARGET_FILE:aoutdump>)
  set_tests_properties(cli.windows_resources PROPERTIES
    PASS_REGULAR_EXPRESSION "absform: resources OK.*hexform: resources OK.*ieeedump: resources OK.*aoutdump: resources OK")
endif()

# File and folder names in Greek, Cyrillic and Chinese, a path of over 400
# characters, and UTF-8 command files with and without a byte-order mark: the
# programs convert, name the module with the path's UTF-8 bytes (the same
# bytes on every host) and quote the name in their messages as given. On
# Windows also the long path spelt absolute with a drive letter and in the
# extended form (\\?\). LC_ALL tells Wine that the Linux side's names are
# UTF-8.
program_command(hexform_run hexform_bin)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli_unicode)
add_test(NAME cli.unicode_and_long_names COMMAND sh -c [[
set -e
absform=$0 hexform=$1 demo=$2 work=$3 windows=$4
cd "$work"
rm -rf ./*
for name in Δοκιμή Проверка 測試ファイル한국; do
  mkdir "$name"
  cp "$demo" "$name/$name.out"
  "$absform" "$name/$name.out" "$name/$name.ieee"
  grep -aqF "$name/$name" "$name/$name.ieee"  # the module name, UTF-8 as given
  "$hexform" "$name/$name.out" "$name/$name.hex"
  grep -q '^:00000001FF' "$name/$name.hex"
  if "$absform" "$name/nicht dä.out" x.ieee > msg.txt; then exit 1; fi
  grep -qxF "Fatal error: cannot open input file \"$name/nicht dä.out\"" msg.txt
  if "$hexform" "$name/nicht dä.out" x.hex 2> msg.txt; then exit 1; fi
  grep -qF "\"$name/nicht dä.out\"" msg.txt
done
printf '%s %s\n' "Δοκιμή/Δοκιμή.out" plain.ieee > plain.cmd
printf '\357\273\277%s %s\r\n' "Проверка/Проверка.out" mark.ieee > mark.cmd
"$absform" -f plain.cmd
"$absform" -f mark.cmd
printf '\357\273\277%s\r\n' "Проверка/Проверка.out" > hexin.cmd
"$hexform" -f hexin.cmd mark.hex
grep -aqF "Δοκιμή/Δοκιμή" plain.ieee
grep -aqF "Проверка/Проверка" mark.ieee
cmp mark.hex Проверка/Проверка.hex
# A path of over 400 characters: nine folders of 48 with non-ASCII names.
long=.
for part in 1 2 3 4 5 6 7 8 9; do
  long=$long/Ωmέγα-$part-$(printf '%040d' "$part")
done
mkdir -p "$long"
cp "$demo" "$long/app.out"
[ "$(printf '%s' "$long/app.out" | wc -m)" -gt 400 ]
"$absform" "$long/app.out" "$long/app.ieee"
"$hexform" "$long/app.out" "$long/app.hex"
cmp "$long/app.hex" Δοκιμή/Δοκιμή.hex
if "$absform" "$long/app.out" "$long/app.out"; then exit 1; fi
if [ "$windows" = 1 ]; then
  abs=$(printf 'Z:%s' "$PWD/${long#./}" | tr / '\\')
  "$absform" "$abs\\app.out" "$abs\\drive.ieee"
  "$absform" "\\\\?\\$abs\\app.out" "\\\\?\\$abs\\extended.ieee"
  "$hexform" "\\\\?\\$abs\\app.out" "$abs\\extended.hex"
  cmp "$long/app.hex" "$long/extended.hex"
  if "$hexform" "$abs\\app.out" "\\\\?\\$abs\\APP.OUT"; then exit 1; fi
fi
cmp "$demo" "$long/app.out"
echo "unicode and long names OK"
]] ${absform_run} ${hexform_run} ${PROJECT_SOURCE_DIR}/examples/demo.out ${PROJECT_BINARY_DIR}/cli_unicode
   $<IF:$<BOOL:${WIN32}>,1,0>)
set_tests_properties(cli.unicode_and_long_names PROPERTIES TIMEOUT 300
  ENVIRONMENT "COPYRIGHT=QUORVEL;LC_ALL=C.UTF-8" PASS_REGULAR_EXPRESSION "unicode and long names OK")
