# hexform, run as a user would: usage, version, messages, the example load
# file through files, redirections and pipes, and a full disk. Every test
# writes files of its own names: tests run in parallel.
program_command(hexform_run hexform_bin)
set(hexform_demo ${PROJECT_SOURCE_DIR}/examples/demo.out)
set(hexform_out ${PROJECT_BINARY_DIR}/cli_hexform)
file(MAKE_DIRECTORY ${hexform_out})

add_test(NAME cli.hexform.usage COMMAND ${hexform_run} -?)
set_tests_properties(cli.hexform.usage PROPERTIES
  PASS_REGULAR_EXPRESSION "Usage: hexform \\[-l<count>\\] \\[-z\\] \\[-s<sectlist>\\]")
add_test(NAME cli.hexform.version COMMAND ${hexform_run} -V)
set_tests_properties(cli.hexform.version PROPERTIES PASS_REGULAR_EXPRESSION "80166 Intel hex formatter v")
add_test(NAME cli.hexform.missing_input
  COMMAND sh -c "\"$0\" /nonexistent/in.out; echo \"exit $?\"" ${hexform_run})
set_tests_properties(cli.hexform.missing_input PROPERTIES
  PASS_REGULAR_EXPRESSION "Fatal: can't open \"/nonexistent/in.out\" for input\\.\nexit 1")
add_test(NAME cli.hexform.illegal_option COMMAND ${hexform_run} -x)
set_tests_properties(cli.hexform.illegal_option PROPERTIES
  PASS_REGULAR_EXPRESSION "illegal option: -x\nUsage: hexform")

# Named files, a redirected standard input and a piped standard output give
# the same records, which srec_cat reads without complaint.
add_test(NAME cli.hexform.example COMMAND sh -c [[
set -e
"$0" "$1" "$2/a.hex"
"$0" < "$1" > "$2/b.hex"
"$0" "$1" | cat > "$2/c.hex"
cmp "$2/a.hex" "$2/b.hex"
cmp "$2/a.hex" "$2/c.hex"
srec_cat "$2/a.hex" -intel -o /dev/null
]] ${hexform_run} ${hexform_demo} ${hexform_out})

# A pipe on standard input: sections without holes convert, skipping the
# others; holes need the range records, which a pipe cannot serve.
add_test(NAME cli.hexform.piped_input COMMAND sh -c [[
set -e
cat "$1" | "$0" -s0,2 > "$2/piped.hex"
"$0" -s0,2 "$1" "$2/piped_named.hex"
cmp "$2/piped.hex" "$2/piped_named.hex"
]] ${hexform_run} ${hexform_demo} ${hexform_out})
add_test(NAME cli.hexform.piped_input_with_holes
  COMMAND sh -c "cat \"$1\" | \"$0\" > /dev/null; echo \"exit $?\"" ${hexform_run} ${hexform_demo})
set_tests_properties(cli.hexform.piped_input_with_holes PROPERTIES
  PASS_REGULAR_EXPRESSION "Fatal: can't read the range records of \"stdin\": the input can't be repositioned\\.\nexit 1")

add_test(NAME cli.hexform.full_disk
  COMMAND sh -c "\"$0\" \"$1\" > /dev/full; echo \"exit $?\"" ${hexform_run} ${hexform_demo})
set_tests_properties(cli.hexform.full_disk PROPERTIES
  PASS_REGULAR_EXPRESSION "Fatal: error while writing \"stdout\"\\.\nexit 1")

# Standard input that a caller has already read from: the conversion starts
# where the stream stands, and the range records are found from there.
add_test(NAME cli.hexform.stdin_past_its_start COMMAND sh -c [[
set -e
{ printf 'JUNKJUN'; cat "$1"; } > "$2/prefixed.out"
"$0" "$1" "$2/advanced_named.hex"
{ dd bs=7 count=1 of=/dev/null 2>/dev/null; "$0"; } < "$2/prefixed.out" > "$2/advanced.hex"
cmp "$2/advanced_named.hex" "$2/advanced.hex"
]] ${hexform_run} ${hexform_demo} ${hexform_out})
