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
