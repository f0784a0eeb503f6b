// SccApi.h - the Source Control Plug-in API (version 1.1) as this provider speaks it:
// result codes, capability bits, command numbers, status bits, flags, option numbers,
// the host callbacks and the prototypes of the exports. Our own declarations.
#pragma once

#include <windows.h>

// Signed, as the error codes below are negative and the informational ones positive.
typedef LONG SCCRTN;

// Result codes.
enum : LONG {
    // Positive codes are not errors. A caller that took every nonzero result for a failure would
    // also report SCC_I_OPERATIONCANCELED, a user's cancel, as one; errors are the values below
    // zero.
    SCC_I_SHARESUBPROJOK = 7,
    SCC_I_FILEDIFFERS = 6,
    SCC_I_RELOADFILE = 5,
    SCC_I_FILENOTAFFECTED = 4,
    SCC_I_PROJECTCREATED = 3,
    SCC_I_OPERATIONCANCELED = 2,
    SCC_I_ADV_SUPPORT = 1,
    SCC_OK = 0,
    SCC_E_INITIALIZEFAILED = -1,
    SCC_E_UNKNOWNPROJECT = -2,
    SCC_E_COULDNOTCREATEPROJECT = -3,
    SCC_E_NOTCHECKEDOUT = -4,
    SCC_E_ALREADYCHECKEDOUT = -5,
    SCC_E_FILEISLOCKED = -6,
    SCC_E_FILEOUTEXCLUSIVE = -7,
    SCC_E_ACCESSFAILURE = -8,
    SCC_E_CHECKINCONFLICT = -9,
    SCC_E_FILEALREADYEXISTS = -10,
    SCC_E_FILENOTCONTROLLED = -11,
    SCC_E_FILEISCHECKEDOUT = -12,
    SCC_E_NOSPECIFIEDVERSION = -13,
    SCC_E_OPNOTSUPPORTED = -14,
    SCC_E_NONSPECIFICERROR = -15,
    SCC_E_OPNOTPERFORMED = -16,
    SCC_E_TYPENOTSUPPORTED = -17,
    SCC_E_VERIFYMERGE = -18,
    SCC_E_FIXMERGE = -19,
    SCC_E_SHELLFAILURE = -20,
    SCC_E_INVALIDUSER = -21,
    SCC_E_PROJECTALREADYOPEN = -22,
    SCC_E_PROJSYNTAXERR = -23,
    SCC_E_INVALIDFILEPATH = -24,
    SCC_E_PROJNOTOPEN = -25,
    SCC_E_NOTAUTHORIZED = -26,
    SCC_E_FILESYNTAXERR = -27,
    SCC_E_FILENOTEXIST = -28,
    SCC_E_CONNECTIONFAILURE = -29,
};
// What SccOpenProject answers when it is given no context (E_FAIL); it has no name.
const LONG SCC_E_NOCONTEXT_RAW = static_cast<LONG>(0x80004005UL);

// Capability bits.
enum : DWORD {
    // Each name is one bit and together they fill all 32 bits of the mask, so a further capability
    // has no room here and is asked about by number through SccGetExtendedCapabilities.
    SCC_CAP_REMOVE = 0x00000001,
    SCC_CAP_RENAME = 0x00000002,
    SCC_CAP_DIFF = 0x00000004,
    SCC_CAP_HISTORY = 0x00000008,
    SCC_CAP_PROPERTIES = 0x00000010,
    SCC_CAP_RUNSCC = 0x00000020,
    SCC_CAP_GETCOMMANDOPTIONS = 0x00000040,
    SCC_CAP_QUERYINFO = 0x00000080,
    SCC_CAP_GETEVENTS = 0x00000100,
    SCC_CAP_GETPROJPATH = 0x00000200,
    SCC_CAP_ADDFROMSCC = 0x00000400,
    SCC_CAP_COMMENTCHECKOUT = 0x00000800,
    SCC_CAP_COMMENTCHECKIN = 0x00001000,
    SCC_CAP_COMMENTADD = 0x00002000,
    SCC_CAP_COMMENTREMOVE = 0x00004000,
    SCC_CAP_TEXTOUT = 0x00008000,
    SCC_CAP_CREATESUBPROJECT = 0x00010000,
    SCC_CAP_GETPARENTPROJECT = 0x00020000,
    SCC_CAP_BATCH = 0x00040000,
    SCC_CAP_DIRECTORYSTATUS = 0x00080000,
    SCC_CAP_DIRECTORYDIFF = 0x00100000,
    SCC_CAP_ADD_STORELATEST = 0x00200000,
    SCC_CAP_HISTORY_MULTFILE = 0x00400000,
    SCC_CAP_IGNORECASE = 0x00800000,
    SCC_CAP_IGNORESPACE = 0x01000000,
    SCC_CAP_POPULATELIST = 0x02000000,
    SCC_CAP_COMMENTPROJECT = 0x04000000,
    SCC_CAP_MULTICHECKOUT = 0x08000000,
    SCC_CAP_DIFFALWAYS = 0x10000000,
    SCC_CAP_GET_NOUI = 0x20000000,
    SCC_CAP_REENTRANT = 0x40000000,
    // Bit 31 needs the enum's unsigned DWORD base: 0x80000000 does not fit a LONG, and a signed
    // base would not compile.
    SCC_CAP_SCCFILE = 0x80000000,
};
// The capabilities this provider announces.
const DWORD kProviderCapabilities =
    SCC_CAP_REMOVE | SCC_CAP_RENAME | SCC_CAP_DIFF | SCC_CAP_HISTORY | SCC_CAP_PROPERTIES | SCC_CAP_RUNSCC |
    SCC_CAP_GETCOMMANDOPTIONS | SCC_CAP_QUERYINFO | SCC_CAP_GETPROJPATH | SCC_CAP_COMMENTCHECKOUT |
    SCC_CAP_COMMENTCHECKIN | SCC_CAP_COMMENTADD | SCC_CAP_COMMENTREMOVE | SCC_CAP_TEXTOUT |
    SCC_CAP_CREATESUBPROJECT | SCC_CAP_GETPARENTPROJECT | SCC_CAP_DIRECTORYSTATUS | SCC_CAP_ADD_STORELATEST |
    SCC_CAP_IGNORECASE | SCC_CAP_IGNORESPACE | SCC_CAP_POPULATELIST | SCC_CAP_COMMENTPROJECT |
    SCC_CAP_REENTRANT | SCC_CAP_SCCFILE;
// Pins the mask so that an edit to the list cannot change unnoticed what hosts are told. The
// second-lowest byte shows how it adds up: 0x02 + 0x08 + 0x10 + 0x20 + 0x40 + 0x80 = 0xFA, without
// GETEVENTS (0x01) and ADDFROMSCC (0x04). A deliberate change has to update both the list and this
// number.
static_assert(kProviderCapabilities == 0xC7ABFAFF, "announced capabilities");

// Command numbers.
enum SCCCOMMAND : LONG {
    // Consecutive numbers, not bits, so they cannot be combined. They are the nCommand values of
    // SccPopulateList and SccGetCommandOptions.
    SCC_COMMAND_GET = 0,
    SCC_COMMAND_CHECKOUT = 1,
    SCC_COMMAND_CHECKIN = 2,
    SCC_COMMAND_UNCHECKOUT = 3,
    SCC_COMMAND_ADD = 4,
    SCC_COMMAND_REMOVE = 5,
    SCC_COMMAND_DIFF = 6,
    SCC_COMMAND_HISTORY = 7,
    SCC_COMMAND_RENAME = 8,
    SCC_COMMAND_PROPERTIES = 9,
    SCC_COMMAND_OPTIONS = 10,
};

// File status bits.
enum : LONG {
    // As -1 has every bit set, it would pass a test for any single status bit; compare with it
    // before testing bits.
    SCC_STATUS_INVALID = -1,
    // Zero is the absence of bits, so it can be tested only by equality, not with a mask.
    SCC_STATUS_NOTCONTROLLED = 0x0000,
    // The bits from here on combine: a controlled file checked out by the current user is 0x0001 |
    // 0x0002 | 0x1000 = 0x1003.
    SCC_STATUS_CONTROLLED = 0x0001,
    SCC_STATUS_CHECKEDOUT = 0x0002,
    SCC_STATUS_OUTOTHER = 0x0004,
    SCC_STATUS_OUTEXCLUSIVE = 0x0008,
    SCC_STATUS_OUTOFDATE = 0x0020,
    SCC_STATUS_DELETED = 0x0040,
    SCC_STATUS_LOCKED = 0x0080,
    SCC_STATUS_MERGED = 0x0100,
    SCC_STATUS_SHARED = 0x0200,
    SCC_STATUS_PINNED = 0x0400,
    SCC_STATUS_MODIFIED = 0x0800,
    SCC_STATUS_OUTBYUSER = 0x1000,
    SCC_STATUS_NOMERGE = 0x2000,
    SCC_STATUS_RESERVED_1 = 0x4000,
    SCC_STATUS_RESERVED_2 = 0x8000,
};

// Flags of the individual calls.
enum : LONG {
    // These values are unique only within one call's flags: 0x1 is SCC_OP_CREATEIFNEW to
    // SccOpenProject, SCC_GET_ALL to SccGet and SCC_PL_DIR to SccPopulateList. The prefix tells
    // which call a flag belongs to.
    SCC_OP_CREATEIFNEW = 0x1,
    SCC_OP_SILENTOPEN = 0x2,
    SCC_GET_ALL = 0x1,
    SCC_GET_RECURSIVE = 0x2,
    SCC_KEEP_CHECKEDOUT = 0x1000,
    SCC_PL_DIR = 0x1,
    SCC_DIFF_QD_CONTENTS = 0x10,
    SCC_DIFF_QD_CHECKSUM = 0x20,
    SCC_DIFF_QD_TIME = 0x40,
    // A mask of the three kinds of quick diff, 0x10 | 0x20 | 0x40. Testing with & asks whether any
    // of them was requested; an equality test would miss a request for just one.
    SCC_DIFF_QUICK_DIFF = 0x70,
};

// Option numbers of SccSetOption.
enum : LONG {
    // Plain numbers, one to a SccSetOption call: 3 is SCC_OPT_HASCANCELMODE, not options 1 and 2
    // together.
    SCC_OPT_EVENTQUEUE = 1,
    SCC_OPT_USERDATA = 2,
    SCC_OPT_HASCANCELMODE = 3,
    SCC_OPT_NAMECHANGEPFN = 4,
    SCC_OPT_SCCCHECKOUTONLY = 5,
    SCC_OPT_SHARESUBPROJ = 6,
};

// Message kind of the text-out callback.
enum : LONG { SCC_MSG_INFO = 1 };

// Lengths the host's buffers are guaranteed to have.
enum { SCC_NAME_LEN = 31, SCC_AUXLABEL_LEN = 31, SCC_USER_LEN = 31, SCC_PRJPATH_LEN = 300 };

// Host callbacks.
typedef LONG(__cdecl* LPTEXTOUTPROC)(LPCSTR text, DWORD kind);
// callerData is the pvCallerData given to SccPopulateList, handed back untouched. addKeep tells
// the host whether to add or keep the named file in its list, or to take it out.
typedef BOOL(__cdecl* POPLISTFUNC)(LPVOID callerData, BOOL addKeep, LONG status, LPCSTR fileName);

// The exports, with the C calling convention.
extern "C" {
// Hands the host, through ppContext, the context it passes back as pContext in later calls. The
// name and label buffers come without a size, so what is written to them must keep to SCC_NAME_LEN
// and SCC_AUXLABEL_LEN.
SCCRTN __cdecl SccInitialize(LPVOID* ppContext, HWND hWnd, LPCSTR lpCallerName, LPSTR lpSccName,
                             LPLONG lpSccCaps, LPSTR lpAuxPathLabel, LPLONG pnCheckoutCommentLen,
                             LPLONG pnCommentLen);
// A host may unload the provider after this call, which is why StopReadOnlyMarking waits for its
// worker thread to end.
SCCRTN __cdecl SccUninitialize(LPVOID pContext);
// Takes no context, so a host can ask before SccInitialize. The API puts the major version in the
// high word and the minor in the low one, which makes 1.1 the value 0x00010001.
LONG __cdecl SccGetVersion(void);
// The non-const strings are host buffers that can be written to, with no size passed; SCC_USER_LEN
// and SCC_PRJPATH_LEN are the limits to keep to. dwFlags takes the SCC_OP_ values.
SCCRTN __cdecl SccOpenProject(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName,
                              LPCSTR lpLocalProjPath, LPSTR lpAuxProjPath, LPCSTR lpComment,
                              LPTEXTOUTPROC lpTextOutProc, LONG dwFlags);
SCCRTN __cdecl SccCloseProject(LPVOID pContext);
SCCRTN __cdecl SccGetProjPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPSTR lpLocalPath,
                              LPSTR lpAuxProjPath, BOOL bAllowChangePath, LPBOOL pbNew);
// The parent path is input here and the new project's path comes back in lpSubProjPath; in
// SccGetParentProjectPath the parent path is the output.
SCCRTN __cdecl SccCreateSubProject(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPCSTR lpParentProjPath,
                                   LPCSTR lpSubProjName, LPSTR lpAuxProjPath, LPSTR lpSubProjPath);
SCCRTN __cdecl SccGetParentProjectPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPCSTR lpProjPath,
                                       LPSTR lpAuxProjPath, LPSTR lpParentProjPath);
// With SCC_GET_ALL in fOptions the names are folders rather than files.
SCCRTN __cdecl SccGet(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                      LPVOID pvOptions);
SCCRTN __cdecl SccCheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                           LONG fOptions, LPVOID pvOptions);
SCCRTN __cdecl SccUncheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                             LPVOID pvOptions);
SCCRTN __cdecl SccCheckin(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                          LONG fOptions, LPVOID pvOptions);
// Unlike the neighbouring calls, the options come as a pointer: an array with one entry for each
// file, parallel to lpFileNames.
SCCRTN __cdecl SccAdd(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                      LONG* pfOptions, LPVOID pvOptions);
SCCRTN __cdecl SccRemove(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                         LONG fOptions, LPVOID pvOptions);
SCCRTN __cdecl SccRename(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LPCSTR lpNewName);
// lpStatus is the host's array of nFiles entries; entry i answers for lpFileNames[i].
SCCRTN __cdecl SccQueryInfo(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus);
SCCRTN __cdecl SccPopulateList(LPVOID pContext, LONG nCommand, LONG nFiles, LPCSTR* lpFileNames,
                               POPLISTFUNC pfnPopulate, LPVOID pvCallerData, LPLONG lpStatus, LONG fOptions);
SCCRTN __cdecl SccDirQueryInfo(LPVOID pContext, LONG nDirs, LPCSTR* lpDirNames, LPLONG lpStatus);
// Declared although SCC_CAP_GETEVENTS is not announced; the same goes for SccDirDiff,
// SccAddFromScc, the batch pair and SccIsMultiCheckoutEnabled. A declaration here does not tell a
// host that the feature is offered.
SCCRTN __cdecl SccGetEvents(LPVOID pContext, LPSTR lpFileName, LPLONG lpStatus, LPLONG pnEventsRemaining);
SCCRTN __cdecl SccDiff(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LONG fOptions, LPVOID pvOptions);
SCCRTN __cdecl SccDirDiff(LPVOID pContext, HWND hWnd, LPCSTR lpDirName, LONG dwFlags, LPVOID pvOptions);
SCCRTN __cdecl SccHistory(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                          LPVOID pvOptions);
SCCRTN __cdecl SccProperties(LPVOID pContext, HWND hWnd, LPCSTR lpFileName);
SCCRTN __cdecl SccRunScc(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames);
// The options handed out through ppvOptions come back as pvOptions of the command they were
// requested for.
SCCRTN __cdecl SccGetCommandOptions(LPVOID pContext, HWND hWnd, LONG nCommand, LPVOID* ppvOptions);
SCCRTN __cdecl SccAddFromScc(LPVOID pContext, HWND hWnd, LPLONG pnFiles, LPCSTR** lplpFileNames);
SCCRTN __cdecl SccBeginBatch(void);
SCCRTN __cdecl SccEndBatch(void);
// dwVal is as wide as a pointer, since some options, such as SCC_OPT_NAMECHANGEPFN, pass a
// function's address instead of a number.
SCCRTN __cdecl SccSetOption(LPVOID pContext, LONG nOption, DWORD_PTR dwVal);
SCCRTN __cdecl SccIsMultiCheckoutEnabled(LPVOID pContext, LPBOOL pbMultiCheckout);
// pbSccFiles is an array of nFiles answers, one for each name, not a single flag.
SCCRTN __cdecl SccWillCreateSccFile(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPBOOL pbSccFiles);
SCCRTN __cdecl SccGetExtendedCapabilities(LPVOID pContext, LONG lSccExCap, LPBOOL pbSupported);
LONG __cdecl SccTest(void);
}
