; The Windows installer of absform and hexform, built by `make windows` with
;   makensis -DVERSION=<x.y> -DSTAGE=<the zip's folder> -DHELPER=<path_entry.exe> -DOUTFILE=<setup.exe> installer.nsi
; It installs the programs and documents of the zip under Program Files,
; offers to put them on the PATH of the current user, and registers an
; uninstaller with Windows. /S installs (PATH entry included) and uninstalls
; silently. The uninstaller removes exactly what was installed, and the PATH
; entry only if this installer added it; no other part of PATH changes.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "WinMessages.nsh"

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

; The user's Path value (HKCU\Environment) gets the folder at its end.
; path_entry.exe (path_entry.cpp, built with the programs) reads and writes
; the value whole, whatever its length, and keeps every other byte of it;
; the installer and the uninstaller carry it and run it from their temporary
; folder, with no console window (nsExec; what it says on failure goes to
; the details). Its exit code says what it did; the way the entry went in
; (1, 2 or 3) is kept for the uninstaller, which takes out the separator that
; came with it. Where Path cannot be read or written whole, it stays as it
; was and the details say so (the message box does not stop a silent run).

; $R0: the folder as one quoted argument. A "\" that ends it (a drive's root)
; is doubled: a single one would make the closing quote a literal one.
!macro FolderArgument
  StrCpy $R1 $INSTDIR 1 -1
  ${If} $R1 == "\"
    StrCpy $R0 '"$INSTDIR\"'
  ${Else}
    StrCpy $R0 '"$INSTDIR"'
  ${EndIf}
!macroend

Section "Add the programs to PATH (current user)" SecPath
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "${HELPER}"
  SetOutPath "$INSTDIR"
  !insertmacro FolderArgument
  nsExec::ExecToLog '"$PLUGINSDIR\path_entry.exe" add $R0'
  Pop $0  ; the exit code, or "error" when it did not run
  ${If} $0 == 0
    DetailPrint "$INSTDIR is on Path already."
  ${ElseIf} $0 >= 1
  ${AndIf} $0 <= 3
    WriteRegDWORD HKLM "${UNINST_KEY}" "AddedToUserPath" $0
    DetailPrint "Added $INSTDIR to Path; new command prompts find the programs."
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${Else}
    DetailPrint "Path could not be changed safely and is left as it was: add $INSTDIR to it yourself."
    MessageBox MB_OK|MB_ICONEXCLAMATION "Path could not be changed safely and is left as it was.$\r$\nAdd $INSTDIR to it yourself to run the programs from any folder." /SD IDOK
  ${EndIf}
SectionEnd

Section "Uninstall"
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINST_KEY}" "AddedToUserPath"
  ${If} $0 >= 1
  ${AndIf} $0 <= 3
    InitPluginsDir
    SetOutPath "$PLUGINSDIR"  ; also the working folder from here on: not $INSTDIR, which goes
    File "${HELPER}"
    !insertmacro FolderArgument
    nsExec::ExecToLog '"$PLUGINSDIR\path_entry.exe" remove $R0 $0'
    Pop $1
    ${If} $1 == 0
      DetailPrint "Took $INSTDIR off Path."
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${ElseIf} $1 == 1
      DetailPrint "$INSTDIR is not on Path any more."
    ${Else}
      DetailPrint "Path could not be changed safely and is left as it was: take $INSTDIR off it yourself."
      MessageBox MB_OK|MB_ICONEXCLAMATION "Path could not be changed safely and is left as it was.$\r$\nTake $INSTDIR off it yourself." /SD IDOK
    ${EndIf}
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
