/*
 * Finds the user's application data folder and makes the provider's subfolder there, returning an
 * empty string on failure.
 */
#include "engine/CvsHome.h"

#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

std::string GetCvsHomeFolder() {
    char folder[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                folder)) ||
        !PathAppendA(folder, "Pendra"))
        return std::string();
    // An already existing name counts as success, so repeated calls work.
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return std::string();
    return folder;
}
