#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine in a fresh prefix:
# a silent install, the installed programs run on the installed example from
# a new command prompt that finds them through PATH, a silent uninstall, and
# then nothing of them left: no file, no registry key, no PATH entry.
#   packaging/windows/check-installer.sh <Windows build dir> <setup.exe>
set -euo pipefail
build=$(cd "$1" && pwd)
setup=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$build/installer-check
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

fail() { echo "check-installer: $*" >&2; exit 1; }
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\absform-hexform'
user_path() { wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' || true; }
inst_win='C:\Program Files\absform and hexform'
inst=$(winepath -u "$inst_win" 2>/dev/null | tr -d '\r')
inst=${inst%/}

echo "== silent install"
wine "$setup" /S
wineserver -w
for f in absform.exe hexform.exe ieeedump.exe aoutdump.exe uninstall.exe README.txt README.md LICENSE.txt \
         CHANGELOG.txt doc/absform.html doc/hexform.html doc/ieeedump.html doc/aoutdump.html doc/demo-map.png \
         examples/demo.out; do
  [ -f "$inst/$f" ] || fail "not installed: $f"
done
wine reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no uninstaller registered"
user_path | grep -qiF "$inst_win" || fail "the folder is not on the user's Path"

echo "== the installed programs from a new command prompt, found through PATH"
cd "$work"
example='"%ProgramFiles%\absform and hexform\examples\demo.out"'
printf '%s\r\n' '@echo off' 'for %%p in (absform.exe hexform.exe) do echo found %%~$PATH:p' \
  "absform $example demo.ieee" 'echo absform: %ERRORLEVEL%' \
  "hexform $example demo.hex" 'echo hexform: %ERRORLEVEL%' \
  'ieeedump --check demo.ieee' "aoutdump --check $example" > run.bat
wine cmd /c run.bat > run.txt 2>&1 || true
tr -d '\r' < run.txt
grep -qiF 'found C:\Program Files\absform and hexform\absform.exe' run.txt || fail "absform was not found through PATH"
grep -qF 'absform: 0' run.txt || fail "absform failed"
grep -qF 'hexform: 0' run.txt || fail "hexform failed"
grep -qF 'demo.ieee: structure OK' run.txt || fail "ieeedump --check of the module failed"
grep -qF 'demo.out: structure OK' run.txt || fail "aoutdump --check of the example failed"
grep -q '^:00000001FF' demo.hex || fail "hexform wrote no complete hex file"

echo "== silent uninstall"
wine "$inst/uninstall.exe" /S
wineserver -w
[ ! -e "$inst" ] || fail "left behind: $(find "$inst")"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstaller's registry key is left"; fi
if user_path | grep -qiF "$inst_win"; then fail "the folder is still on the user's Path"; fi
left=$(find "$WINEPREFIX/drive_c" -iname '*absform*' -o -iname '*hexform*' -o -iname '*ieeedump*' -o -iname '*aoutdump*')
[ -z "$left" ] || fail "left behind: $left"
echo "check-installer: installed, ran through PATH and uninstalled without a trace"
