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

include(${CMAKE_CURRENT_LIST_DIR}/cli_query.cmake)
