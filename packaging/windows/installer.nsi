; The Windows installer of absform and hexform, built by `make windows` with
;   makensis -DVERSION=<x.y> -DSTAGE=<the zip's folder> -DOUTFILE=<setup.exe> installer.nsi
; It installs the programs and documents of the zip under Program Files,
; offers to put them on the PATH of the current user, and registers an
; uninstaller with Windows. /S installs (PATH entry included) and uninstalls
; silently. The uninstaller removes exactly what was installed, and the PATH
; entry only if this installer added it.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrRep}

!define PRODUCT "absform and hexform"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\absform-hexform"
!define HOLDER "The absform and hexform developers"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
LicenseData "${STAGE}/LICENSE.txt"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${HOLDER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${HOLDER}. MIT License."

Page license
Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Programs and documents" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/absform.exe"
  File "${STAGE}/hexform.exe"
  File "${STAGE}/ieeedump.exe"
  File "${STAGE}/aoutdump.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/README.md"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/CHANGELOG.txt"
  SetOutPath "$INSTDIR\doc"
  File "${STAGE}/doc/absform.html"
  File "${STAGE}/doc/hexform.html"
  File "${STAGE}/doc/ieeedump.html"
  File "${STAGE}/doc/aoutdump.html"
  File "${STAGE}/doc/demo-map.png"
  SetOutPath "$INSTDIR\examples"
  File "${STAGE}/examples/demo.out"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${HOLDER}"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\absform.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" 4096
SectionEnd

; The user's Path value (HKCU\Environment) gets the folder at its end. NSIS
; strings hold 1024 characters: a longer Path is left alone, with a note,
; rather than cut.
Section "Add the programs to PATH (current user)" SecPath
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${If} ${Errors}  ; no Path of the user's own yet, or one too long to read
    StrCpy $3 0
    ${Do}
      EnumRegValue $2 HKCU "Environment" $3
      ${If} $2 == "Path"
        DetailPrint "Path is too long to change here: add $INSTDIR to it yourself."
        Return
      ${EndIf}
      IntOp $3 $3 + 1
    ${LoopUntil} $2 == ""
    StrCpy $0 ""
  ${EndIf}
  StrLen $1 $0
  StrLen $2 $INSTDIR
  IntOp $1 $1 + $2
  ${If} $1 > 1000
    DetailPrint "Path is too long to change here: add $INSTDIR to it yourself."
    Return
  ${EndIf}
  ${StrStr} $1 ";$0;" ";$INSTDIR;"
  ${If} $1 != ""
    DetailPrint "$INSTDIR is on Path already."
    Return
  ${EndIf}
  StrCpy $1 $0 1 -1
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${ElseIf} $1 == ";"
    StrCpy $0 "$0$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "AddedToUserPath" 1
  DetailPrint "Added $INSTDIR to Path; new command prompts find the programs."
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

Section "Uninstall"
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINST_KEY}" "AddedToUserPath"
  ${If} $0 == 1
    ReadRegStr $0 HKCU "Environment" "Path"
    ${UnStrRep} $0 ";$0;" ";$INSTDIR;" ";"
    StrCpy $1 $0 1
    ${If} $1 == ";"
      StrCpy $0 $0 "" 1
    ${EndIf}
    StrCpy $1 $0 1 -1
    ${If} $1 == ";"
      StrCpy $0 $0 -1
    ${EndIf}
    ${If} $0 == ""
      DeleteRegValue HKCU "Environment" "Path"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" $0
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}

  Delete "$INSTDIR\absform.exe"
  Delete "$INSTDIR\hexform.exe"
  Delete "$INSTDIR\ieeedump.exe"
  Delete "$INSTDIR\aoutdump.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\CHANGELOG.txt"
  Delete "$INSTDIR\doc\absform.html"
  Delete "$INSTDIR\doc\hexform.html"
  Delete "$INSTDIR\doc\ieeedump.html"
  Delete "$INSTDIR\doc\aoutdump.html"
  Delete "$INSTDIR\doc\demo-map.png"
  Delete "$INSTDIR\examples\demo.out"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\doc"
  RMDir "$INSTDIR\examples"
  RMDir "$INSTDIR"  ; only when empty: files the user put there stay
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
