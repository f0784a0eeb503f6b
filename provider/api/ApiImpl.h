// ApiImpl.h - the work behind each export. The exports in Exports.cpp trace the call
// and hand over to these; each group lives in the file named after what it does.
#pragma once

#include "api/SccApi.h"

class CCVSContext;

namespace impl {
// The context a request names, made to answer to the IDE window of the request; null when
// the IDE passed none (ContextExports.cpp).
CCVSContext* RequestContext(LPVOID pContext, HWND hWnd);

// Context lifecycle (ContextExports.cpp)
SCCRTN Initialize(LPVOID* ppContext, HWND hWnd, LPSTR lpSccName, LPLONG lpSccCaps, LPSTR lpAuxPathLabel,
                  LPLONG pnCheckoutCommentLen, LPLONG pnCommentLen);
SCCRTN Uninitialize(LPVOID pContext);
SCCRTN CreateSubProject(LPVOID pContext, HWND hWnd);
SCCRTN DirDiff(LPVOID pContext, HWND hWnd);

// Project binding (ProjectBinding.cpp)
SCCRTN OpenProject(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPCSTR lpLocalProjPath,
                   LPSTR lpAuxProjPath, LPCSTR lpComment, LPTEXTOUTPROC lpTextOutProc, LONG dwFlags);
SCCRTN CloseProject(LPVOID pContext);
SCCRTN GetProjPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPSTR lpLocalPath,
                   LPSTR lpAuxProjPath, BOOL bAllowChangePath, LPBOOL pbNew);

// File commands (FileCommands.cpp)
SCCRTN Get(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions, LPVOID pvOptions);
SCCRTN Checkout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
                LPVOID pvOptions);
SCCRTN Uncheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                  LPVOID pvOptions);
SCCRTN Checkin(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
               LPVOID pvOptions);
SCCRTN Add(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG* pfOptions,
           LPVOID pvOptions);
SCCRTN Remove(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
              LPVOID pvOptions);
SCCRTN Rename(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LPCSTR lpNewName);

// Status queries (StatusQueries.cpp)
SCCRTN QueryInfo(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus);
SCCRTN PopulateList(LPVOID pContext, LONG nCommand, LONG nFiles, LPCSTR* lpFileNames, POPLISTFUNC pfnPopulate,
                    LPVOID pvCallerData, LPLONG lpStatus, LONG fOptions);
SCCRTN DirQueryInfo(LPVOID pContext, LONG nDirs, LPCSTR* lpDirNames, LPLONG lpStatus);

// Diff, history, properties and options (DiffHistory.cpp)
SCCRTN Diff(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LONG fOptions, LPVOID pvOptions);
SCCRTN History(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions, LPVOID pvOptions);
SCCRTN Properties(LPVOID pContext, HWND hWnd, LPCSTR lpFileName);
SCCRTN RunScc(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames);
SCCRTN GetCommandOptions(LPVOID pContext, HWND hWnd, LONG nCommand, LPVOID* ppvOptions);
} // namespace impl
