// The exported API. Every export (but SccTest and the setup hooks) writes its trace
// lines around the work: a title between two rules, INPUT lines, the work, OUTPUT
// lines and the RESULT line. The texts, with their irregularities, are what trace
// readers and tools match on; keep them byte for byte.
//
// Every export that may change working files first stops the marking of fresh files
// as read-only (ReadOnlyMarking.h), so the two never work on one file at once.
//
// Every export that works on a context holds it for the call (CContextHold): a host may let
// the context go (SccUninitialize) inside the call's modal windows, and the call must finish
// on a live context; the hold also keeps the IDE's window disabled behind those windows.
#include "api/ApiImpl.h"
#include "api/CurrentDirectoryKeeper.h"
#include "api/ReadOnlyMarking.h"
#include "api/TraceLog.h"
#include "engine/ContextHold.h"
#include "windowkit/ModuleState.h"

namespace {
// Written before and after each title.
const char kRule[] = "================================================\n";

// The title brings its own line end. Where a caller passes one without it, as SccGetEvents does,
// the closing rule continues on the title's line. Passing the texts through "%s" keeps them from
// being read as formats.
void TraceTitle(const char* title) {
    WriteTrace("%s", kRule);
    WriteTrace("%s", title);
    WriteTrace("%s", kRule);
}

// Hands the result back unchanged, so that an export can trace and return in one statement. The
// code is shown as eight hex digits: 0 gives 00000000 and -1 gives ffffffff.
SCCRTN TraceResult(SCCRTN result) {
    WriteTrace("RESULT: %08lx (%s)\n", static_cast<unsigned long>(result), GetResultName(result));
    return result;
}

// Passing a null pointer to %s is undefined behaviour, so texts from the host go through here on
// their way to the trace.
const char* Text(const char* text) {
    return text ? text : "(null)";
}
// A null pointer reads as 0, so the trace shows the same for a missing value as for a zero.
LONG ValueAt(const LONG* p) {
    return p ? *p : 0;
}
// BOOL is an int and LONG a long, so a pointer to one does not convert to a pointer to the other
// and each needs its own overload.
BOOL ValueAt(const BOOL* p) {
    return p ? *p : 0;
}

// The format must hold exactly one %s, since the name is the only argument. A null array or a
// count of 0 writes nothing; a null entry is written as "(null)".
void TraceFileList(const char* format, LONG count, LPCSTR* names) {
    for (LONG i = 0; names && i < count; ++i)
        WriteTrace(format, Text(names[i]));
}
} // namespace

extern "C" {

// Takes no context hold, because the context is only created inside impl::Initialize. The host's
// pointers may be null, both for the work and for the trace.
SCCRTN __cdecl SccInitialize(LPVOID* ppContext, HWND hWnd, LPCSTR lpCallerName, LPSTR lpSccName,
                             LPLONG lpSccCaps, LPSTR lpAuxPathLabel, LPLONG pnCheckoutCommentLen,
                             LPLONG pnCommentLen) {
    // Declared first in each export, so it is destroyed last: the folder is put back after the
    // work, the trace and the other guards are done.
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccInitialize\n");
    WriteTrace("INPUT:\n");
    WriteTrace("caller         '%s'\n", Text(lpCallerName));
    SCCRTN result = impl::Initialize(ppContext, hWnd, lpSccName, lpSccCaps, lpAuxPathLabel,
                                     pnCheckoutCommentLen, pnCommentLen);
    WriteTrace("OUTPUT:\n");
    // Read only after the work, when *ppContext holds the new context.
    WriteTrace("contextp       " TRACE_PTR "\n", TracePtr(ppContext ? *ppContext : nullptr));
    WriteTrace("caps           %08lx\n", static_cast<unsigned long>(ValueAt(lpSccCaps)));
    WriteTrace("co_comment_len %li\n", static_cast<long>(ValueAt(pnCheckoutCommentLen)));
    WriteTrace("comment_len    %li\n", static_cast<long>(ValueAt(pnCommentLen)));
    // The name and label buffers are traced as output only. Before impl::Initialize has filled
    // them and ended them with a zero, they need not hold a readable string.
    WriteTrace("name           '%s'\n", Text(lpSccName));
    WriteTrace("path           '%s'\n", Text(lpAuxPathLabel));
    return TraceResult(result);
}

// Takes no hold of its own. The context is therefore released at once, unless another request
// still running holds it.
SCCRTN __cdecl SccUninitialize(LPVOID pContext) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CModuleStateGuard guard;
    TraceTitle("SccUninitialize\n");
    // The RESULT line is written after the context may have been destroyed; TraceResult needs only
    // the code, so nothing here may touch pContext after the call.
    return TraceResult(impl::Uninitialize(pContext));
}

LONG __cdecl SccGetVersion(void) {
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccGetVersion\n");
    const LONG version = 0x00010001;
    // The version is not a result code, so the line is written here rather than by TraceResult,
    // which would look up a name for it. It reads "RESULT: 00010001 ", with a blank before the
    // line end.
    WriteTrace("RESULT: %08lx \n", static_cast<unsigned long>(version));
    return version;
}

// Shows the pattern of the exports that work on a context: keep the folder, stop the marking, hold
// the context, set the module state, then trace and work. The locals are undone in reverse order.
SCCRTN __cdecl SccOpenProject(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName,
                              LPCSTR lpLocalProjPath, LPSTR lpAuxProjPath, LPCSTR lpComment,
                              LPTEXTOUTPROC lpTextOutProc, LONG dwFlags) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    // The cast from LPVOID checks nothing: pContext has to be the pointer that SccInitialize
    // handed out.
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccOpenProject\n");
    WriteTrace("INPUT: \n");
    WriteTrace("user         '%s'\n", Text(lpUser));
    WriteTrace("project      '%s'\n", Text(lpProjName));
    WriteTrace("local_proj   '%s'\n", Text(lpLocalProjPath));
    WriteTrace("aux_proj     '%s'\n", Text(lpAuxProjPath));
    WriteTrace("comment      '%s'\n", Text(lpComment));
    // A function pointer does not convert to const void* by itself, hence the cast, which serves
    // only to print the address.
    WriteTrace("outproc      " TRACE_PTR "\n", TracePtr(reinterpret_cast<const void*>(lpTextOutProc)));
    WriteTrace("flags        %08lx\n", static_cast<unsigned long>(dwFlags));
    // Two flags are written by name, each on its own line when set. Other bits show only in the
    // hex value above.
    if (dwFlags & SCC_OP_CREATEIFNEW)
        WriteTrace("SCC_OP_CREATEIFNEW\n");
    if (dwFlags & SCC_OP_SILENTOPEN)
        WriteTrace("SCC_OP_SILENTOPEN\n");
    SCCRTN result = impl::OpenProject(pContext, hWnd, lpUser, lpProjName, lpLocalProjPath, lpAuxProjPath,
                                      lpComment, lpTextOutProc, dwFlags);
    WriteTrace("OUTPUT:\n");
    return TraceResult(result);
}

// Nothing but the context comes in, so the trace has just the title and the RESULT line.
SCCRTN __cdecl SccCloseProject(LPVOID pContext) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    TraceTitle("SccCloseProject\n");
    return TraceResult(impl::CloseProject(pContext));
}

SCCRTN __cdecl SccGetProjPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPSTR lpLocalPath,
                              LPSTR lpAuxProjPath, BOOL bAllowChangePath, LPBOOL pbNew) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccGetProjPath\n");
    // Called before and after the work. It captures by reference and follows the host's pointers
    // each time, so the second call shows what impl::GetProjPath left in the buffers and in
    // *pbNew. Comparing the two blocks in a trace shows what changed.
    auto traceValues = [&] {
        WriteTrace("user          '%s'\n", Text(lpUser));
        WriteTrace("proj_name     '%s'\n", Text(lpProjName));
        WriteTrace("local_path    '%s'\n", Text(lpLocalPath));
        WriteTrace("aux_proj      '%s'\n", Text(lpAuxProjPath));
        WriteTrace("allow_change  %08x\n", static_cast<unsigned>(bAllowChangePath));
        WriteTrace("new           %08x\n", static_cast<unsigned>(ValueAt(pbNew)));
    };
    WriteTrace("INPUT:\n");
    traceValues();
    SCCRTN result = impl::GetProjPath(pContext, hWnd, lpUser, lpProjName, lpLocalPath, lpAuxProjPath,
                                      bAllowChangePath, pbNew);
    WriteTrace("OUTPUT:\n");
    traceValues();
    return TraceResult(result);
}

// Sub-projects are not supported: the names are traced and go no further, and the buffers of the
// host stay as they were.
SCCRTN __cdecl SccCreateSubProject(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPCSTR lpParentProjPath,
                                   LPCSTR lpSubProjName, LPSTR lpAuxProjPath, LPSTR lpSubProjPath) {
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccCreateSubProject\n");
    WriteTrace("user             '%s'\n", Text(lpUser));
    WriteTrace("parent proj path '%s'\n", Text(lpParentProjPath));
    WriteTrace("sub proj name    '%s'\n", Text(lpSubProjName));
    WriteTrace("aux proj path    '%s'\n", Text(lpAuxProjPath));
    WriteTrace("sub proj path    '%s'\n", Text(lpSubProjPath));
    SCCRTN result = impl::CreateSubProject(pContext, hWnd);
    // Written here because its form differs from that of TraceResult: the code is decimal, and no
    // line end follows, so the next trace text continues on this line. A negative code appears
    // wrapped, -1 as 4294967295 where long has 32 bits.
    WriteTrace("RESULT: %lu (%s)", static_cast<unsigned long>(result), GetResultName(result));
    return result;
}

// Answers without touching the context, so no hold is needed. lpParentProjPath is only read for
// the trace and is not filled.
SCCRTN __cdecl SccGetParentProjectPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPCSTR lpProjPath,
                                       LPSTR lpAuxProjPath, LPSTR lpParentProjPath) {
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccGetParentProjectPath");
    WriteTrace("INPUT:\n");
    WriteTrace("user          %s\n", Text(lpUser));
    WriteTrace("ProjPath      %s\n", Text(lpProjPath));
    WriteTrace("AuxProjPath   %s\n", Text(lpAuxProjPath));
    WriteTrace("ParProjPath   %s\n", Text(lpParentProjPath));
    // This export returns without a RESULT line; in a trace its block ends with ParProjPath.
    return SCC_E_OPNOTSUPPORTED;
}

// The marking is stopped before the files are fetched, since fetching may replace files that are
// still being marked.
SCCRTN __cdecl SccGet(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                      LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccGet\n");
    WriteTrace("INPUT:\n");
    // The count carries the same label as the names below it. For two files the trace has three
    // file_names lines, the first of them with the number 2.
    WriteTrace("file_names      %li\n", static_cast<long>(nFiles));
    TraceFileList("file_names      %s\n", nFiles, lpFileNames);
    WriteTrace("flags           %08lx\n", static_cast<unsigned long>(fOptions));
    // Only these two flags are written by name; the hex value above has them all.
    if (fOptions & SCC_GET_RECURSIVE)
        WriteTrace("SCC_GET_RECURSIVE\n");
    if (fOptions & SCC_GET_ALL)
        WriteTrace("SCC_GET_ALL\n");
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::Get(pContext, hWnd, nFiles, lpFileNames, fOptions, pvOptions);
    WriteTrace("OUTPUT:\n");
    return TraceResult(result);
}

SCCRTN __cdecl SccCheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                           LONG fOptions, LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccCheckout\n");
    // No line end here, so the first value joins the line: with three files it reads
    // "INPUT:num_files       3".
    WriteTrace("INPUT:");
    WriteTrace("num_files       %li\n", static_cast<long>(nFiles));
    TraceFileList("file_names      %s \n", nFiles, lpFileNames);
    WriteTrace("comment         %s\n", Text(lpComment));
    WriteTrace("flags           %08lx\n", static_cast<unsigned long>(fOptions));
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::Checkout(pContext, hWnd, nFiles, lpFileNames, lpComment, fOptions, pvOptions);
    WriteTrace("OUTPUT:\n");
    // pvOptions is passed by value, so this is the same address as under INPUT. It does not show
    // whether the work changed what it points to.
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    return TraceResult(result);
}

SCCRTN __cdecl SccUncheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                             LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    // The title spells the name with a capital C, unlike the export itself. Searching a trace for
    // SccUncheckout does not find it.
    TraceTitle("SccUnCheckout\n");
    WriteTrace("INPUT:\n");
    WriteTrace("num_files        %li\n", static_cast<long>(nFiles));
    TraceFileList("file_names      %s\n", nFiles, lpFileNames);
    // Two lines carry the label options: this one has the flag bits of fOptions, the next one the
    // address in pvOptions.
    WriteTrace("options          %08lx\n", static_cast<unsigned long>(fOptions));
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::Uncheckout(pContext, hWnd, nFiles, lpFileNames, fOptions, pvOptions);
    WriteTrace("OUTPUT:\n");
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    return TraceResult(result);
}

SCCRTN __cdecl SccCheckin(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                          LONG fOptions, LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccCheckin\n");
    WriteTrace("INPUT\n");
    WriteTrace("num_files       %li\n", static_cast<long>(nFiles));
    TraceFileList("file_names      %s\n", nFiles, lpFileNames);
    WriteTrace("comment         %s\n", Text(lpComment));
    WriteTrace("flags           %08lx\n", static_cast<unsigned long>(fOptions));
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::Checkin(pContext, hWnd, nFiles, lpFileNames, lpComment, fOptions, pvOptions);
    // The output block of this export starts with "Out:", where most others write "OUTPUT:".
    WriteTrace("Out:\n");
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    // Decimal here, where TraceResult writes hex, so the same code looks different in the two
    // traces: -10 is 4294967286 here and fffffff6 there, with a 32-bit long.
    WriteTrace("RESULT: %lu (%s)\n", static_cast<unsigned long>(result), GetResultName(result));
    return result;
}

// pfOptions is an array that runs parallel to lpFileNames, with one set of flags for each file,
// not one value for the whole call.
SCCRTN __cdecl SccAdd(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                      LONG* pfOptions, LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccAdd\n");
    WriteTrace("INPUT:\n");
    WriteTrace("num_files       :%li\n", static_cast<long>(nFiles));
    // Needs its own loop, since TraceFileList prints only a name and each line here has the flags
    // too. A null pfOptions shows as 00000000 for every file.
    for (LONG i = 0; lpFileNames && i < nFiles; ++i)
        WriteTrace("file_names      '%s' (%08lx)\n", Text(lpFileNames[i]),
                   static_cast<unsigned long>(pfOptions ? pfOptions[i] : 0));
    WriteTrace("comment         :%s\n", Text(lpComment));
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::Add(pContext, hWnd, nFiles, lpFileNames, lpComment, pfOptions, pvOptions);
    WriteTrace("OUTPUT:\n");
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    return TraceResult(result);
}

SCCRTN __cdecl SccRemove(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                         LONG fOptions, LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    TraceTitle("SccRemove\n");
    WriteTrace("INPUT:\n");
    WriteTrace("num_files       %li\n", static_cast<long>(nFiles));
    TraceFileList("file_names      '%s'\n", nFiles, lpFileNames);
    // As in SccUncheckout, the label options stands for the flag bits here and for the pointer
    // further down.
    WriteTrace("options         %08lx\n", static_cast<unsigned long>(fOptions));
    WriteTrace("comment         '%s'\n", Text(lpComment));
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::Remove(pContext, hWnd, nFiles, lpFileNames, lpComment, fOptions, pvOptions);
    WriteTrace("OUTPUT:\n");
    WriteTrace("options         " TRACE_PTR "\n", TracePtr(pvOptions));
    return TraceResult(result);
}

// The trace has only the title and the result; neither the old nor the new name is written.
SCCRTN __cdecl SccRename(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LPCSTR lpNewName) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccRename\n");
    return TraceResult(impl::Rename(pContext, hWnd, lpFileName, lpNewName));
}

// Leaves the marking of fresh files running, as a status query is not meant to change working
// files. lpStatus goes both ways: its values are traced before the work and again after it, one
// for each name.
SCCRTN __cdecl SccQueryInfo(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus) {
    CCurrentDirectoryKeeper keepDirectory;
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    TraceTitle("SccQueryInfo\n");
    WriteTrace("INPUT:\n");
    WriteTrace("num_files       %li\n", static_cast<long>(nFiles));
    // The IDE asks for thousands of files on every refresh: no status texts are
    // built for a trace that is off.
    bool tracing = !GetTraceFile().empty();
    // The trace setting is read once, so both loops agree and a trace never has one list without
    // the other. The text from GetStatusNames is a temporary that lives until the end of the
    // statement, long enough for its c_str().
    for (LONG i = 0; tracing && lpFileNames && i < nFiles; ++i)
        WriteTrace("file_names      '%s' (%s)\n", Text(lpFileNames[i]),
                   GetStatusNames(lpStatus ? lpStatus[i] : 0).c_str());
    // Runs between the two loops because it writes into lpStatus; the values of the host have to
    // be traced before this.
    SCCRTN result = impl::QueryInfo(pContext, nFiles, lpFileNames, lpStatus);
    WriteTrace("OUTPUT:\n");
    for (LONG i = 0; tracing && lpFileNames && i < nFiles; ++i) {
        // Read again after the work, so this is the new status. It is written in hex as well as by
        // name, while the input list has the names only.
        LONG status = lpStatus ? lpStatus[i] : 0;
        WriteTrace("file_names      '%s' (%08lx:%s)\n", Text(lpFileNames[i]),
                   static_cast<unsigned long>(status), GetStatusNames(status).c_str());
    }
    return TraceResult(result);
}

// Leaves the marking running, like SccQueryInfo. Unlike there, the lists are walked even when no
// trace is kept; they print only numbers and build no status texts.
SCCRTN __cdecl SccPopulateList(LPVOID pContext, LONG nCommand, LONG nFiles, LPCSTR* lpFileNames,
                               POPLISTFUNC pfnPopulate, LPVOID pvCallerData, LPLONG lpStatus, LONG fOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    TraceTitle("SccPopulateList\n");
    // Used for the list before and after the work. The statuses are read afresh on each call, so
    // the second list shows what impl::PopulateList changed.
    auto traceFiles = [&] {
        for (LONG i = 0; lpFileNames && i < nFiles; ++i)
            WriteTrace("file_names    '%s' (%08lx)\n", Text(lpFileNames[i]),
                       static_cast<unsigned long>(lpStatus ? lpStatus[i] : 0));
    };
    WriteTrace("INPUT:\n");
    WriteTrace("command       %li (%s)\n", static_cast<long>(nCommand), GetCommandName(nCommand));
    WriteTrace("num_files     %li\n", static_cast<long>(nFiles));
    traceFiles();
    WriteTrace("options       %08lx\n", static_cast<unsigned long>(fOptions));
    WriteTrace("popul_proc    " TRACE_PTR "\n", TracePtr(reinterpret_cast<const void*>(pfnPopulate)));
    WriteTrace("*callerdat    " TRACE_PTR "\n", TracePtr(pvCallerData));
    SCCRTN result = impl::PopulateList(pContext, nCommand, nFiles, lpFileNames, pfnPopulate, pvCallerData,
                                       lpStatus, fOptions);
    // No line end, so the first file, or the callerdat line when there is none, follows on the
    // same line.
    WriteTrace("OUTPUT:");
    traceFiles();
    WriteTrace("*callerdat    " TRACE_PTR "\n", TracePtr(pvCallerData));
    return TraceResult(result);
}

SCCRTN __cdecl SccDirQueryInfo(LPVOID pContext, LONG nDirs, LPCSTR* lpDirNames, LPLONG lpStatus) {
    CCurrentDirectoryKeeper keepDirectory;
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccDirQueryInfo\n");
    // Called on both sides of the work, so that a trace shows the status of each folder before and
    // after. A null lpStatus gives 00000000 for every folder.
    auto traceDirs = [&] {
        for (LONG i = 0; lpDirNames && i < nDirs; ++i)
            WriteTrace("Directory Names  '%s' (%08lx)\n", Text(lpDirNames[i]),
                       static_cast<unsigned long>(lpStatus ? lpStatus[i] : 0));
    };
    WriteTrace("INPUT:\n");
    WriteTrace("num directories  %li\n", static_cast<long>(nDirs));
    traceDirs();
    SCCRTN result = impl::DirQueryInfo(pContext, nDirs, lpDirNames, lpStatus);
    WriteTrace("OUTPUT:\n");
    traceDirs();
    return TraceResult(result);
}

// Events are not supported. The values traced are those the host passed in, and *pnEventsRemaining
// is left as it was, so only the result tells the host that no events come.
SCCRTN __cdecl SccGetEvents(LPVOID pContext, LPSTR lpFileName, LPLONG lpStatus, LPLONG pnEventsRemaining) {
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccGetEvents");
    WriteTrace("filename       %s\n", Text(lpFileName));
    WriteTrace("status         %08lx\n", static_cast<unsigned long>(ValueAt(lpStatus)));
    WriteTrace("evts remaining %08lx\n", static_cast<unsigned long>(ValueAt(pnEventsRemaining)));
    WriteTrace("OUTPUT:\n");
    return TraceResult(SCC_E_OPNOTSUPPORTED);
}

// The result may also be SCC_I_FILEDIFFERS, which is an answer and not a failure. For a visual
// comparison it tells only whether the tool could be started.
SCCRTN __cdecl SccDiff(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LONG fOptions, LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccDiff\n");
    WriteTrace("INPUT:");
    WriteTrace("file_name        '%s'\n", Text(lpFileName));
    // The spelling of this label is part of the trace text. Searching for "flags" does not find
    // the options of this export.
    WriteTrace("falgs            %08lx\n", static_cast<unsigned long>(fOptions));
    WriteTrace("options          " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::Diff(pContext, hWnd, lpFileName, fOptions, pvOptions);
    WriteTrace("OUTPUT:");
    WriteTrace("options          " TRACE_PTR "\n", TracePtr(pvOptions));
    return TraceResult(result);
}

// The folder name, flags and options are only traced. impl::DirDiff gets just the context and the
// window, and answers that the operation is not supported.
SCCRTN __cdecl SccDirDiff(LPVOID pContext, HWND hWnd, LPCSTR lpDirName, LONG dwFlags, LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CModuleStateGuard guard;
    TraceTitle("SccDirDiff\n");
    WriteTrace("INPUT:\n");
    WriteTrace("Directory Name   '%s'\n", Text(lpDirName));
    WriteTrace("flags            %08lx\n", static_cast<unsigned long>(dwFlags));
    WriteTrace("options          " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::DirDiff(pContext, hWnd);
    WriteTrace("OUTPUT:\n");
    WriteTrace("options          " TRACE_PTR "\n", TracePtr(pvOptions));
    return TraceResult(result);
}

// fOptions and pvOptions appear in the trace, but impl::History leaves them unused: it shows the
// same sheet whatever they hold.
SCCRTN __cdecl SccHistory(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                          LPVOID pvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccHistory\n");
    WriteTrace("INPUT: \n");
    WriteTrace("num_files       %li\n", static_cast<long>(nFiles));
    TraceFileList("file_names      '%s'\n", nFiles, lpFileNames);
    WriteTrace("flags           %08lx\n", static_cast<unsigned long>(fOptions));
    WriteTrace("options          " TRACE_PTR "\n", TracePtr(pvOptions));
    SCCRTN result = impl::History(pContext, hWnd, nFiles, lpFileNames, fOptions, pvOptions);
    // Written once the modal sheet is closed, so other trace lines, from work done while it was
    // open, may stand between INPUT and OUTPUT.
    WriteTrace("OUTPUT:\n");
    WriteTrace("options          " TRACE_PTR "\n", TracePtr(pvOptions));
    return TraceResult(result);
}

SCCRTN __cdecl SccProperties(LPVOID pContext, HWND hWnd, LPCSTR lpFileName) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccProperties\n");
    WriteTrace("INPUT:\n");
    WriteTrace("file_name      '%s'\n", Text(lpFileName));
    // The argument is evaluated first, so the RESULT line comes after the sheet is closed.
    return TraceResult(impl::Properties(pContext, hWnd, lpFileName));
}

// The files serve the trace only: impl::RunScc opens the settings dialog whatever is selected.
SCCRTN __cdecl SccRunScc(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    TraceTitle("SccRunScc\n");
    WriteTrace("files        %li\n", static_cast<long>(nFiles));
    TraceFileList("file_names      '%s'\n", nFiles, lpFileNames);
    return TraceResult(impl::RunScc(pContext, hWnd, nFiles, lpFileNames));
}

SCCRTN __cdecl SccGetCommandOptions(LPVOID pContext, HWND hWnd, LONG nCommand, LPVOID* ppvOptions) {
    CCurrentDirectoryKeeper keepDirectory;
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccGetCommandOptions\n");
    WriteTrace("INPUT:\n");
    WriteTrace("command       %08lx (%s)\n", static_cast<unsigned long>(nCommand), GetCommandName(nCommand));
    // This is the address of the host's variable, not the options pointer in it. A null here marks
    // the call that only asks whether the command has advanced options.
    WriteTrace("pvOptions     " TRACE_PTR "\n", TracePtr(ppvOptions));
    // The pointer stored in *ppvOptions belongs to the context. It stays usable after this hold
    // ends, until the host lets the context go.
    return TraceResult(impl::GetCommandOptions(pContext, hWnd, nCommand, ppvOptions));
}

// Not supported: *pnFiles and *lplpFileNames are not written, so the host must go by the result
// and not read a list from them.
SCCRTN __cdecl SccAddFromScc(LPVOID pContext, HWND hWnd, LPLONG pnFiles, LPCSTR** lplpFileNames) {
    CCurrentDirectoryKeeper keepDirectory;
    StopReadOnlyMarking();
    CContextHold hold(static_cast<CCVSContext*>(pContext));
    CModuleStateGuard guard;
    TraceTitle("SccAddFromScc\n");
    return TraceResult(SCC_E_OPNOTSUPPORTED);
}

// Batches are not supported and nothing is remembered here, so SccEndBatch does not depend on an
// earlier call of this.
SCCRTN __cdecl SccBeginBatch(void) {
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccBeginBatch\n");
    return TraceResult(SCC_E_OPNOTSUPPORTED);
}

// Gives the same answer whether or not a batch was begun.
SCCRTN __cdecl SccEndBatch(void) {
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccEndBatch\n");
    return TraceResult(SCC_E_OPNOTSUPPORTED);
}

SCCRTN __cdecl SccSetOption(LPVOID pContext, LONG nOption, DWORD_PTR dwVal) {
    CCurrentDirectoryKeeper keepDirectory;
    // The names stand in the order of the option numbers and carry their own line ends. A new name
    // has to go at the place of its number, or the lookup below prints the wrong one.
    static const char* const kOptionNames[] = {
        "SCC_OPT_EVENTQUEUE\n",    "SCC_OPT_USERDATA\n",        "SCC_OPT_HASCANCELMODE\n",
        "SCC_OPT_NAMECHANGEPFN\n", "SCC_OPT_SCCCHECKOUTONLY\n", "SCC_OPT_SHARESUBPROJ\n",
    };
    TraceTitle("SccSetOption\n");
    WriteTrace("INPUT:\n");
    WriteTrace("context_arg " TRACE_PTR "\n", TracePtr(pContext));
    WriteTrace("option      %08lx\n", static_cast<unsigned long>(nOption));
    // The numbers start at 1 and the table at 0: option 1 prints SCC_OPT_EVENTQUEUE from index 0.
    // The range check keeps the index within the table; an option outside it is traced by number
    // alone.
    if (nOption >= SCC_OPT_EVENTQUEUE && nOption <= SCC_OPT_SHARESUBPROJ)
        WriteTrace("%s", kOptionNames[nOption - 1]);
    // DWORD_PTR is as wide as a pointer, so the format comes from PRIxPTR; a plain %08lx would not
    // fit in a 64-bit build. Eight is the least number of digits, and larger values print in full.
    WriteTrace("val         %08" PRIxPTR "\n", static_cast<uintptr_t>(dwVal));
    // Every option is accepted and none is kept: the provider needs none of them.
    return TraceResult(SCC_OK);
}

// *pbMultiCheckout is read for the trace and never set, so it is the result that tells the host
// there is no answer in it.
SCCRTN __cdecl SccIsMultiCheckoutEnabled(LPVOID pContext, LPBOOL pbMultiCheckout) {
    CCurrentDirectoryKeeper keepDirectory;
    CModuleStateGuard guard;
    TraceTitle("SccIsMultiCheckoutEnabled");
    WriteTrace("INPUT:\n");
    WriteTrace("multicheckout  %08x\n", static_cast<unsigned>(ValueAt(pbMultiCheckout)));
    WriteTrace("OUTPUT:\n");
    return TraceResult(SCC_E_OPNOTSUPPORTED);
}

SCCRTN __cdecl SccWillCreateSccFile(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPBOOL pbSccFiles) {
    CCurrentDirectoryKeeper keepDirectory;
    TraceTitle("SccWillCreateSccFile\n");
    WriteTrace("INPUT:\n");
    WriteTrace("files         %li\n", static_cast<long>(nFiles));
    // The values are those the host put into pbSccFiles; the array is not changed. A null array
    // shows as 00000000 for every file.
    for (LONG i = 0; lpFileNames && i < nFiles; ++i)
        WriteTrace("file_names    '%s' (%08x)\n", Text(lpFileNames[i]),
                   static_cast<unsigned>(pbSccFiles ? pbSccFiles[i] : 0));
    return TraceResult(SCC_E_OPNOTSUPPORTED);
}

SCCRTN __cdecl SccGetExtendedCapabilities(LPVOID pContext, LONG lSccExCap, LPBOOL pbSupported) {
    CCurrentDirectoryKeeper keepDirectory;
    TraceTitle("SccGetExtendedCapabilities\n");
    auto traceValues = [&] {
        WriteTrace("lSccExCaps     %li\n", static_cast<long>(lSccExCap));
        // Prints the pointer itself as a decimal number, not the BOOL it points to. As neither
        // value changes, the INPUT and OUTPUT blocks are the same.
        WriteTrace("pbSupported    %" PRIdPTR "\n", reinterpret_cast<intptr_t>(pbSupported));
    };
    WriteTrace("INPUT:\n");
    traceValues();
    // The host keeps whatever it put into *pbSupported: no extended capability is claimed.
    WriteTrace("OUTPUT:\n");
    traceValues();
    // Returned without a RESULT line, so the trace of this export ends with its output values.
    return SCC_OK;
}

// Writes no trace and needs no context; it returns 0 on every call.
LONG __cdecl SccTest(void) {
    CCurrentDirectoryKeeper keepDirectory;
    return 0;
}

} // extern "C"
