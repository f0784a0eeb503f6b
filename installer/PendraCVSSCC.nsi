; The Pendra CVS SCC installer, one per architecture:
;   makensis -DARCH=x64 -DDIST=<dist/x64> -DOUTFILE=<setup.exe> -DVERSION=1.0.0 PendraCVSSCC.nsi
; It installs the provider, its CVS client library, cvs.exe, the switcher and the help
; file into "Pendra CVS SCC" under Program Files, registers the provider for the IDEs of
; its architecture (their registry view), starts the switcher through orvik.dll's Commit2
; and, on removal, ends running switchers through Uninstall before deleting anything.
; /S installs and uninstalls silently.

Unicode true
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "x64.nsh"

!ifndef ARCH | DIST | OUTFILE | VERSION
  !error "define ARCH (x64 or x86), DIST, OUTFILE and VERSION"
!endif

!define PRODUCT "Pendra CVS SCC"
!define PROVIDER_KEY "SOFTWARE\Pendra\ORVIK"
!define SCC_KEY "SOFTWARE\SourceCodeControlProvider"
!define INSTALLED_KEY "SOFTWARE\SourceCodeControlProvider\InstalledSCCProviders"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PendraCVSSCC"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

!if "${ARCH}" == "x64"
  Target amd64-unicode
  !define REGVIEW 64
  !define STANDARD_FOLDER "$PROGRAMFILES64\${PRODUCT}"
!else if "${ARCH}" == "x86"
  Target x86-unicode
  !define REGVIEW 32
  !define STANDARD_FOLDER "$PROGRAMFILES32\${PRODUCT}"
!else
  !error "ARCH must be x64 or x86"
!endif

InstallDir "${STANDARD_FOLDER}"
Name "${PRODUCT} (${ARCH})"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Pendra"
VIAddVersionKey "FileDescription" "${PRODUCT} setup (${ARCH})"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Pendra"

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Calls one of orvik.dll's setup exports (int, no arguments) and unloads the library again,
; so the uninstaller never holds the file it is about to delete.
!macro CallSetupHook FOLDER NAME
  ${If} ${FileExists} "${FOLDER}\orvik.dll"
    System::Call '"${FOLDER}\orvik.dll"::${NAME}() i .r0 ?u'
  ${EndIf}
!macroend

Section "${PRODUCT}" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; An earlier installation's switcher holds hopvane.exe open: end it before replacing files.
  !insertmacro CallSetupHook "$INSTDIR" "Uninstall"
  File "${DIST}\orvik.dll"
  File "${DIST}\cvs2ntlib.dll"
  File "${DIST}\hopvane.exe"
  File "${DIST}\cvs.exe"
  File "${DIST}\PendraCVS.chm"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${PROVIDER_KEY}" "SCCServerName" "${PRODUCT}"
  WriteRegStr HKLM "${PROVIDER_KEY}" "SCCServerPath" "$INSTDIR\orvik.dll"
  WriteRegStr HKLM "${INSTALLED_KEY}" "${PRODUCT}" "${PROVIDER_KEY}"
  ReadRegStr $0 HKLM "${SCC_KEY}" "ProviderRegKey"
  ${If} $0 == ""
    WriteRegStr HKLM "${SCC_KEY}" "ProviderRegKey" "${PROVIDER_KEY}"
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (${ARCH})"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Pendra"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\hopvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Make ${PRODUCT} the active provider" SecActive
  WriteRegStr HKLM "${SCC_KEY}" "ProviderRegKey" "${PROVIDER_KEY}"
SectionEnd

Section "-Start the switcher"
  ; Commit2 starts the switcher from the standard folder; one installed elsewhere is
  ; started here.
  !insertmacro CallSetupHook "$INSTDIR" "Commit2"
  ${If} "$INSTDIR" != "${STANDARD_FOLDER}"
    Exec '"$INSTDIR\hopvane.exe"'
  ${EndIf}
SectionEnd

Section "Uninstall"
  ; The switcher's program must not be in use when it is deleted.
  !insertmacro CallSetupHook "$INSTDIR" "Uninstall"
  Delete "$INSTDIR\orvik.dll"
  Delete "$INSTDIR\cvs2ntlib.dll"
  Delete "$INSTDIR\hopvane.exe"
  Delete "$INSTDIR\cvs.exe"
  Delete "$INSTDIR\PendraCVS.chm"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  ; With the provider gone, no provider is active rather than a missing one.
  ReadRegStr $0 HKLM "${SCC_KEY}" "ProviderRegKey"
  ${If} $0 == "${PROVIDER_KEY}"
    WriteRegStr HKLM "${SCC_KEY}" "ProviderRegKey" ""
  ${EndIf}
  DeleteRegValue HKLM "${INSTALLED_KEY}" "${PRODUCT}"
  DeleteRegKey HKLM "${PROVIDER_KEY}"
  DeleteRegKey /ifempty HKLM "SOFTWARE\Pendra"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The switcher's autostart entry would name a program that is gone. The user's own
  ; settings (HKCU\Software\Pendra\ORVIK) stay for a later installation.
  ReadRegStr $0 HKCU "${RUN_KEY}" "Hopvane"
  ${If} $0 == '"$INSTDIR\hopvane.exe"'
  ${OrIf} $0 == "$INSTDIR\hopvane.exe"
    DeleteRegValue HKCU "${RUN_KEY}" "Hopvane"
  ${EndIf}
SectionEnd

Function .onInit
  SetRegView ${REGVIEW}
!if "${ARCH}" == "x64"
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "This installer is for 64-bit Windows. Use PendraCVSSCC-x86-setup.exe." /SD IDOK
    Abort
  ${EndIf}
!endif
  ; Offer to make the provider active only when another one is; with none active it becomes
  ; the active one anyway.
  ReadRegStr $0 HKLM "${SCC_KEY}" "ProviderRegKey"
  ${If} $0 == ""
  ${OrIf} $0 == "${PROVIDER_KEY}"
    SectionSetText ${SecActive} ""
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView ${REGVIEW}
FunctionEnd
