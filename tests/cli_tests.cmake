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
endif()
