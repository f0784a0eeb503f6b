// Difference, history, properties, the settings dialog and the option sheets.
#include "api/ApiImpl.h"
#include "api/OrvikApp.h"
#include "engine/CVSContext.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "ui/DlgCmdOpts.h"
#include "ui/DlgDiff.h"
#include "ui/DlgItemHistory.h"
#include "ui/DlgItemProp.h"
#include "ui/DlgSettings.h"
#include "ui/HistoryText.h"
#include "workcopy/CVSPath.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kProductCaption[] = "Pendra CVS SCC";

// True only when every one of the bits is set. A plain & would accept a part of them: with bits
// 0x70 and options 0x10, the & is non-zero but this returns false.
bool AllSet(LONG options, LONG bits) {
    return (options & bits) == bits;
}

// The quick answers for the IDE's glyphs and prompts: by time, or by asking the server.
SCCRTN QuickCompare(CCVSController& controller, const CCVSPath& file, LONG options) {
    // The server is asked only when some quick bits are missing, the time bit is not set and
    // independent mode is off.
    bool byTime = AllSet(options, SCC_DIFF_QUICK_DIFF) || (options & SCC_DIFF_QD_TIME) ||
                  GetSettings().GetIndependentMode();
    if (byTime)
        return file.IsUnmodified() ? SCC_OK : SCC_I_FILEDIFFERS;
    std::string output;
    // A failed comparison is an error, not a difference. After a successful one, any output at all
    // counts as a difference.
    if (!controller.CompareFile(file.GetString(), std::string(), output))
        return SCC_E_NONSPECIFICERROR;
    return output.empty() ? SCC_OK : SCC_I_FILEDIFFERS;
}

// Retrieves the chosen revision and opens the difference tool on it and the working file.
SCCRTN VisualCompare(CCVSContext* context, CCVSController& controller, const CCVSPath& file, HWND parent) {
    // With the quick compare setting on, no dialog appears and the revision goes on empty.
    std::string revision;
    if (!GetSettings().GetUseQuickCompare()) {
        CDlgDiff dialog(context, file.GetString(), parent);
        // Closing the dialog without OK is not a failure for the IDE, so it gets SCC_OK.
        if (dialog.DoModal(parent) != IDOK)
            return SCC_OK;
        revision = dialog.GetSelectedRevision().GetRevision();
    }
    std::string copy = controller.GetRevisionFile(file.GetString(), revision, false);
    // A failed retrieval shows in the file name: "C:\\tmp\\invalid" is cut to "invalid". Without a
    // separator, npos + 1 wraps to 0 and the whole text is compared.
    if (copy.substr(copy.find_last_of("\\/") + 1) == "invalid") {
        context->SendText("Error while retrieving revision", 1);
        return SCC_E_NONSPECIFICERROR;
    }
    const ToolCommand command = BuildToolCommand(GetSettings().GetDiffExe(), {copy}, file.GetString(),
                                                 ToolLaunch::DiffWithLocal, IsExistingFile);
    // SCC_OK here says nothing about equality; this path never returns SCC_I_FILEDIFFERS.
    return StartToolProcess(context, command, kProductCaption) ? SCC_OK : SCC_E_NONSPECIFICERROR;
}

// Keep this list in step with the branches of GetCommandOptions, which open a sheet or dialog for
// just these commands.
bool HasAdvancedOptions(LONG command) {
    return command == SCC_COMMAND_GET || command == SCC_COMMAND_CHECKOUT || command == SCC_COMMAND_CHECKIN ||
           command == SCC_COMMAND_ADD || command == SCC_COMMAND_OPTIONS;
}

} // namespace

namespace impl {
// Tells a missing file from one that is not listed, in that order, before any comparison. hWnd
// reaches only the revision dialog; the context itself is given no window.
SCCRTN Diff(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LONG fOptions, LPVOID) {
    auto* context = static_cast<CCVSContext*>(pContext);
    if (!context)
        return SCC_E_NONSPECIFICERROR;
    context->SetParentWindow(nullptr);
    CCVSController controller(context);
    CCVSPath file(lpFileName);
    if (!file.Exists())
        return SCC_E_FILENOTEXIST;
    if (!file.IsListed())
        return SCC_E_FILENOTCONTROLLED;
    // Any single quick bit is enough to choose the quick answer, unlike the AllSet test in
    // QuickCompare, which wants all of them.
    if (fOptions & SCC_DIFF_QUICK_DIFF)
        return QuickCompare(controller, file, fOptions);
    return VisualCompare(context, controller, file, hWnd);
}

SCCRTN History(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG, LPVOID) {
    CCVSContext* context = RequestContext(pContext, hWnd);
    if (!context)
        return SCC_E_NONSPECIFICERROR;
    std::vector<std::string> files;
    // A null name array gives an empty list, and the sheet still opens.
    for (LONG i = 0; lpFileNames && i < nFiles; ++i)
        files.push_back(CCVSPath(lpFileNames[i]).GetString());
    CDlgItemHistory sheet(context, files, "History", nullptr);
    sheet.DoModal();
    return SCC_OK;
}

SCCRTN Properties(LPVOID pContext, HWND hWnd, LPCSTR lpFileName) {
    CCVSContext* context = RequestContext(pContext, hWnd);
    if (!context)
        return SCC_E_NONSPECIFICERROR;
    CCVSPath file(lpFileName);
    char caption[1024];
    // snprintf cuts a long name so that the caption, with its zero, stays within 1024 bytes.
    std::snprintf(caption, sizeof(caption), "%s Properties", file.GetFileName().c_str());
    CDlgItemProp sheet(context, caption, file.GetString(), hWnd);
    sheet.DoModal();
    return SCC_OK;
}

// The file list is ignored, and SCC_OK is returned however the dialog is closed.
SCCRTN RunScc(LPVOID pContext, HWND hWnd, LONG, LPCSTR*) {
    CCVSContext* context = RequestContext(pContext, hWnd);
    if (!context)
        return SCC_E_NONSPECIFICERROR;
    CDlgSettings dialog(context, hWnd);
    dialog.DoModal(hWnd);
    return SCC_OK;
}

SCCRTN GetCommandOptions(LPVOID pContext, HWND hWnd, LONG nCommand, LPVOID* ppvOptions) {
    GetApp().SetOptionsRequested();
    CCVSContext* context = RequestContext(pContext, hWnd);
    if (!context)
        return SCC_E_NONSPECIFICERROR;
    // A null ppvOptions makes this a question: does the command have a sheet? It is answered
    // without opening one.
    if (!ppvOptions)
        return HasAdvancedOptions(nCommand) ? SCC_I_ADV_SUPPORT : SCC_E_OPNOTSUPPORTED;

    *ppvOptions = nullptr;
    HWND owner = context->GetParentWindow();
    if (nCommand == SCC_COMMAND_GET || nCommand == SCC_COMMAND_CHECKOUT) {
        CDlgGetCmdOpts sheet(context, "Get/Check-out Advanced Options...", owner);
        // After a cancel the host gets SCC_OK with a null pointer. After OK it gets an address
        // owned by the context, which it must not free or use once the context is released.
        if (sheet.DoModal() == IDOK)
            *ppvOptions = &context->GetOptions();
    } else if (nCommand == SCC_COMMAND_CHECKIN || nCommand == SCC_COMMAND_ADD) {
        CDlgCheckInOpts sheet(context, "Check-in Advanced Options...", owner);
        if (sheet.DoModal() == IDOK)
            *ppvOptions = &context->GetOptions();
    } else if (nCommand == SCC_COMMAND_OPTIONS) {
        CDlgSettings dialog(context, owner);
        dialog.DoModal(owner);
    }
    // Runs for every command, even after a cancel. Uninitialize passes the same address to
    // ForgetCommandOptions, so the application does not keep it beyond the context.
    GetApp().SetLastCommandOptions(&context->GetOptions());
    return SCC_OK;
}
} // namespace impl
