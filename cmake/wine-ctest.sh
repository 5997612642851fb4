#!/usr/bin/env bash
# Runs the CTest suite of a Windows cross build (cmake/mingw-w64-x86_64.cmake)
# under Wine: a fresh Wine prefix in the build tree, and one wineserver kept
# alive for the whole run (a program then starts in about 0.1 s instead of
# seconds), stopped at the end whatever the outcome.
#   cmake/wine-ctest.sh <build dir> [ctest arguments...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
# The same settings as the emulator of the toolchain file.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
cd "$build"
rc=0
ctest --output-on-failure "$@" || rc=$?
# The cases skipped on Windows, each with the reason it gives.
awk '/^\[ RUN      \]/ { name = $4 }
     / Skipped$/ { getline reason; print "skipped on Windows: " name ": " reason }' \
  Testing/Temporary/LastTest.log
exit "$rc"
