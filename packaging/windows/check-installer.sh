#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine in a fresh prefix:
# a silent install, the installed programs run on the installed example from
# a new command prompt that finds them through PATH, a silent uninstall, and
# then nothing of them left: no file, no registry key, no PATH entry. Then
# the user's Path across an install and an uninstall, compared byte for byte
# as the registry stores it: long (past 2,000 characters before the install,
# longer still before the uninstall), short, with the entry moved to the
# middle, and a Path value that is no text (left as it is).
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
# The user's Path value exactly as stored, as regedit exports it: "text" for
# REG_SZ, hex(2):<bytes> for REG_EXPAND_SZ, hex:<bytes> for REG_BINARY; empty
# when there is none.
path_value() {
  rm -f "$work/env.reg"
  wine regedit /E "$(winepath -w "$work/env.reg" | tr -d '\r')" 'HKEY_CURRENT_USER\Environment' >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$work/env.reg" | tr -d '\r' | sed -e ':a' -e '/\\$/{N;s/\\\n *//;ba}' |
    sed -n 's/^"Path"=//Ip'
}
# What path_value shows for a value of type $1 (REG_SZ or REG_EXPAND_SZ)
# holding the text $2 as reg add stores it, with its terminating NUL.
exported() {
  if [ "$1" = REG_SZ ]; then
    printf '"%s"\n' "$(printf '%s' "$2" | sed 's/\\/\\\\/g; s/"/\\"/g')"
  else
    printf 'hex(2):%s\n' "$({ printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE; printf '\0\0'; } |
      od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')"
  fi
}
set_path() { wine reg add 'HKCU\Environment' /v Path /t "$1" /d "$2" /f >/dev/null 2>&1 || fail "reg add failed"; }
# $1 names the moment; $2 is what path_value should show.
expect_path() {
  local got
  got=$(path_value)
  [ "$got" = "$2" ] || fail "$1: the user's Path is $got (${#got} characters exported), not $2"
}
install() { wine "$setup" /S; wineserver -w; }
uninstall() { wine "$inst/uninstall.exe" /S; wineserver -w; }
inst_win='C:\Program Files\absform and hexform'
inst=$(winepath -u "$inst_win" 2>/dev/null | tr -d '\r')
inst=${inst%/}

echo "== silent install"
[ -z "$(path_value)" ] || fail "a new Wine prefix has a Path of the user's own"
install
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
uninstall
[ ! -e "$inst" ] || fail "left behind: $(find "$inst")"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstaller's registry key is left"; fi
if user_path | grep -qiF "$inst_win"; then fail "the folder is still on the user's Path"; fi
[ -z "$(path_value)" ] || fail "the Path value the installer made is left: $(path_value)"
left=$(find "$WINEPREFIX/drive_c" -iname '*absform*' -o -iname '*hexform*' -o -iname '*ieeedump*' -o -iname '*aoutdump*')
[ -z "$left" ] || fail "left behind: $left"

# The Path cases: $1 the value's type, $2 the text before the install; the
# text after the install should be $2;<folder>. $3 is the text put in
# between (@ stands for the folder), $4 the text the uninstall should leave.
path_case() {
  set_path "$1" "$2"
  install
  expect_path "after the install" "$(exported "$1" "$2;$inst_win")"
  set_path "$1" "${3//@/"$inst_win"}"
  uninstall
  expect_path "after the uninstall" "$(exported "$1" "$4")"
  [ ! -e "$inst" ] || fail "left behind: $(find "$inst")"
}
entries() {  # $1 entries named after $2, with ";" between them
  local i out=""
  for ((i = 1; i <= $1; i++)); do out+="${out:+;}$2$(printf %03d "$i")\bin"; done
  printf '%s' "$out"
}
long=$(entries 60 'C:\Tools\long-lived set of tools, part ')
more=$(entries 40 '%USERPROFILE%\added since, part ')
[ ${#long} -gt 2000 ] || fail "the long Path has only ${#long} characters"
echo "== Path of ${#long} characters, ${#more} more between the install and the uninstall"
path_case REG_EXPAND_SZ "$long" "$long;@;$more" "$long;$more"
echo "== short Path (REG_SZ)"
path_case REG_SZ 'C:\short' 'C:\short;@' 'C:\short'
echo "== the entry moved to the middle"
path_case REG_EXPAND_SZ '%SystemRoot%\tools' '%SystemRoot%\tools;@;;D:\after;' '%SystemRoot%\tools;;D:\after;'

echo "== a Path that is no text: left as it is, by the install and by the uninstall"
set_path REG_BINARY 0102ab
install
expect_path "after the install" "hex:01,02,ab"
if wine reg query "$key" /v AddedToUserPath >/dev/null 2>&1; then fail "an entry is recorded that was not added"; fi
uninstall
expect_path "after the uninstall" "hex:01,02,ab"
set_path REG_SZ 'C:\short'
install
set_path REG_BINARY 0102ab
uninstall
expect_path "after the uninstall" "hex:01,02,ab"
[ ! -e "$inst" ] || fail "left behind: $(find "$inst")"
echo "check-installer: installed, ran through PATH and uninstalled without a trace; Path kept byte for byte"
