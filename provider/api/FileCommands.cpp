// Get, check out, undo check-out, check in, add, remove and rename.
//
// Each command hands the host's list to one operation of the controller and then keeps
// the working files' read-only state and pristine copies (CVS\Base) in step: the status
// queries read the checked-out state back from them. The host's placeholder files
// ("~sak" in the first name) are answered here without cvs.
#include "api/ApiImpl.h"
#include "api/OrvikApp.h"
#include "engine/CVSContext.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "ui/CommentText.h"
#include "ui/DlgComment.h"
#include "windowkit/WaitCursor.h"
#include "workcopy/CVSPath.h"
#include "workcopy/PathText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using FileList = std::vector<std::string>;

// Only the first name of a list is tested, as the host sends placeholders alone.
bool IsPlaceholder(LONG nFiles, LPCSTR* names) {
    return nFiles > 0 && names && names[0] && std::strstr(names[0], "~sak") != nullptr;
}

CCVSPath FirstFile(LPCSTR* names) {
    return CCVSPath(names[0]);
}

// The host's names in their on-disk letter case, in the host's order.
FileList TakeFiles(LONG nFiles, LPCSTR* names) {
    FileList files;
    for (LONG i = 0; names && i < nFiles; ++i)
        if (names[i])
            files.push_back(CCVSPath(names[i]).GetString());
    return files;
}

// The options table a command uses: the host's (or, when it passes none, the table
// SccGetCommandOptions handed out last) once the host has asked for options at all,
// else the context's own.
CCVSStringMap* ChooseOptions(CCVSContext* context, LPVOID pvOptions, bool lastWhenNone) {
    CCVSStringMap* chosen = static_cast<CCVSStringMap*>(pvOptions);
    if (!chosen && lastWhenNone)
        chosen = GetApp().GetLastCommandOptions();
    if (GetApp().OptionsRequested() && chosen)
        return chosen;
    return &context->GetOptions();
}

// The pristine copy's path without creating CVS\Base: removing a copy that is not
// there needs no folder for it.
CCVSPath PristineCopyOf(const std::string& file) {
    CCVSPath path(file);
    std::string folder = path.GetDirectory();
    if (folder.empty())
        return CCVSPath();
    return CCVSPath::FromNormalisedText(workcopy::JoinPath(folder, "CVS\\Base\\" + path.GetFileName()));
}

bool HasPristineCopy(const std::string& file) {
    CCVSPath copy = PristineCopyOf(file);
    return !copy.IsEmpty() && copy.Exists();
}

void DeletePristineCopy(const std::string& file) {
    CCVSPath copy = PristineCopyOf(file);
    if (!copy.IsEmpty() && copy.Exists())
        copy.DeleteFile(); // makes a read-only copy writable first
}

// Keeps the file as it was checked out; an existing copy stays (it is the older one).
void MakePristineCopy(const std::string& file) {
    CCVSPath copy = CCVSPath(file).GetBasePath();
    if (!copy.IsEmpty())
        CopyFileA(file.c_str(), copy.GetText(), TRUE);
}

// The comment as cvs should record it: the lines the user wrote, joined by "\n".
std::string CommentText(LPCSTR comment) {
    return TextFromEdit(comment ? comment : "");
}

// Shows the comment dialog over the context's comment. False when the user cancels.
bool AskForComment(CCVSContext* context, HWND parent) {
    CDlgComment dialog(context, parent);
    dialog.m_comment = context->GetComment();
    if (dialog.DoModal(parent) != IDOK)
        return false;
    GetSettings().SetUseComments(!dialog.m_doNotDisplay);
    context->SetComment(dialog.m_comment);
    return true;
}

SCCRTN Result(bool ok) {
    return ok ? SCC_OK : SCC_E_NONSPECIFICERROR;
}

// The answer for a whole list: the worst way one of its files ended. SCC_OK only when
// every file shows the change asked for; a merge with conflicts is reported as one to fix.
SCCRTN ResultOf(const CCVSController& controller, bool ok) {
    switch (controller.GetWorstOutcome()) {
    case FileOutcome::Cancelled:
        return SCC_I_OPERATIONCANCELED;
    case FileOutcome::Failed:
        return SCC_E_NONSPECIFICERROR;
    case FileOutcome::NotControlled:
        return SCC_E_FILENOTCONTROLLED;
    case FileOutcome::Conflict:
        return ok ? SCC_E_FIXMERGE : SCC_E_NONSPECIFICERROR;
    case FileOutcome::Done:
        break;
    }
    return Result(ok);
}

// Only the files that ended as asked get the local marks of the new state.
void MarkEndedAsAsked(const CCVSController& controller, const FileList& files,
                      void (*mark)(const std::string& file)) {
    for (const std::string& file : files) {
        FileOutcome outcome = controller.GetOutcome(file);
        if (outcome == FileOutcome::Done || outcome == FileOutcome::Conflict)
            mark(file);
    }
}

// The steps every command shares around its own work: the host's context (none: the
// command fails before anything shows), the hourglass, and one controller for the whole
// list, so the status window and a login serve all of its files. `work` returns the answer.
template <typename Work> SCCRTN RunFileCommand(LPVOID pContext, HWND hWnd, Work work) {
    CCVSContext* context = impl::RequestContext(pContext, hWnd);
    if (!context)
        return SCC_E_NONSPECIFICERROR;
    CWaitCursor wait;
    CCVSController controller(context);
    return work(context, controller);
}

} // namespace

namespace impl {

SCCRTN Get(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions, LPVOID pvOptions) {
    return RunFileCommand(pContext, hWnd, [&](CCVSContext* context, CCVSController& controller) -> SCCRTN {
        CCVSStringMap* options = ChooseOptions(context, pvOptions, false);
        FileList names = TakeFiles(nFiles, lpFileNames);
        if (names.empty())
            return SCC_E_NONSPECIFICERROR;
        if (fOptions & (SCC_GET_ALL | SCC_GET_RECURSIVE)) {
            bool recursive = (fOptions & SCC_GET_RECURSIVE) != 0;
            for (const std::string& folder : names)
                if (!controller.UpdateDirectory(folder, recursive))
                    return controller.IsCancelled() ? SCC_I_OPERATIONCANCELED : SCC_E_NONSPECIFICERROR;
            return SCC_OK;
        }
        bool ok = controller.GetFiles(names, options);
        // A file still checked out stays writable after the update.
        for (const std::string& file : names)
            if (HasPristineCopy(file))
                CCVSPath(file).MakeWritable();
        return ResultOf(controller, ok);
    });
}

SCCRTN Checkout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG,
                LPVOID pvOptions) {
    if (IsPlaceholder(nFiles, lpFileNames)) {
        FirstFile(lpFileNames).MakeWritable();
        return SCC_OK;
    }
    return RunFileCommand(pContext, hWnd, [&](CCVSContext* context, CCVSController& controller) -> SCCRTN {
        CCVSStringMap* options = ChooseOptions(context, pvOptions, true);
        context->SetComment(CommentText(lpComment));
        FileList files = TakeFiles(nFiles, lpFileNames);
        bool ok = controller.CheckOutFiles(files, options);
        if (ok)
            MarkEndedAsAsked(controller, files, MakePristineCopy);
        return ResultOf(controller, ok);
    });
}

SCCRTN Uncheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG, LPVOID) {
    if (IsPlaceholder(nFiles, lpFileNames)) {
        FirstFile(lpFileNames).MakeReadOnly();
        return SCC_OK;
    }
    return RunFileCommand(pContext, hWnd, [&](CCVSContext*, CCVSController& controller) -> SCCRTN {
        FileList files = TakeFiles(nFiles, lpFileNames);
        bool ok = controller.UndoCheckOut(files);
        if (ok)
            MarkEndedAsAsked(controller, files, DeletePristineCopy);
        return ResultOf(controller, ok);
    });
}

SCCRTN Checkin(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
               LPVOID pvOptions) {
    return RunFileCommand(pContext, hWnd, [&](CCVSContext* context, CCVSController& controller) -> SCCRTN {
        CCVSStringMap* options = ChooseOptions(context, pvOptions, true);
        if (lpComment && *lpComment)
            context->SetComment(CommentText(lpComment));
        if (GetSettings().GetUseComments() && !AskForComment(context, hWnd))
            return SCC_I_OPERATIONCANCELED;
        FileList files = TakeFiles(nFiles, lpFileNames);
        bool ok = controller.CheckInFiles(files, (fOptions & SCC_KEEP_CHECKEDOUT) != 0, options);
        return ResultOf(controller, ok);
    });
}

SCCRTN Add(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG* pfOptions,
           LPVOID pvOptions) {
    if (!pvOptions)
        pvOptions = GetApp().GetLastCommandOptions();
    if (IsPlaceholder(nFiles, lpFileNames)) {
        FirstFile(lpFileNames).MakeReadOnly();
        return SCC_OK;
    }
    return RunFileCommand(pContext, hWnd, [&](CCVSContext* context, CCVSController& controller) -> SCCRTN {
        if (lpComment && *lpComment)
            context->SetComment(CommentText(lpComment));
        // A comment the context already holds, also one left from an earlier command,
        // is used without asking.
        if (GetSettings().GetUseComments() && context->GetComment().empty() && !AskForComment(context, hWnd))
            return SCC_I_OPERATIONCANCELED;
        CCVSStringMap* options = ChooseOptions(context, pvOptions, false);
        for (LONG i = 0; lpFileNames && i < nFiles; ++i) {
            if (!lpFileNames[i])
                continue;
            CCVSPath file(lpFileNames[i]);
            if (!controller.AddFile(file.GetString(), options))
                return controller.IsCancelled() ? SCC_I_OPERATIONCANCELED
                                                : SCC_E_NONSPECIFICERROR; // files added before stay added
            if (pfOptions && (pfOptions[i] & SCC_KEEP_CHECKEDOUT))
                file.MakeWritable();
        }
        return SCC_OK;
    });
}

SCCRTN Remove(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG, LPVOID) {
    if (IsPlaceholder(nFiles, lpFileNames)) {
        FirstFile(lpFileNames).DeleteFile();
        return SCC_OK;
    }
    return RunFileCommand(pContext, hWnd, [&](CCVSContext* context, CCVSController& controller) -> SCCRTN {
        context->SetComment(CommentText(lpComment));
        for (const std::string& file : TakeFiles(nFiles, lpFileNames)) {
            if (!controller.RemoveFile(file))
                return ResultOf(controller, false);
            DeletePristineCopy(file);
        }
        return ResultOf(controller, true);
    });
}

SCCRTN Rename(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LPCSTR lpNewName) {
    auto* context = static_cast<CCVSContext*>(pContext);
    if (!context || !lpFileName || !lpNewName)
        return SCC_E_NONSPECIFICERROR;
    context->SetParentWindow(hWnd);
    CCVSController controller(context);
    CCVSPath oldPath(lpFileName);
    CCVSPath newPath(lpNewName);
    if (newPath.GetDirectory() == oldPath.GetDirectory()) {
        bool ok = controller.RenameFile(oldPath.GetString(), newPath.GetString());
        return controller.IsCancelled() ? SCC_I_OPERATIONCANCELED : Result(ok);
    }
    // Moved to another folder: a moved folder tree leaves version control with its
    // CVS data; a moved file leaves the CVS data of its new folder as it is.
    if (newPath.IsDirectory())
        newPath.RemoveCvsAdminTree();
    return newPath.IsListed() ? SCC_E_NONSPECIFICERROR : SCC_OK;
}

} // namespace impl
