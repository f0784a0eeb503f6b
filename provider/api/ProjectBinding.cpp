// Binding a host project to a CVS repository and module: the three project strings the
// IDE stores (module path, local path, CVSROOT) and the context they bind.
#include "api/ApiImpl.h"

#include "engine/CVSContext.h"
#include "engine/RunText.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "ui/DlgConnect.h"
#include "windowkit/ModalHost.h"
#include "windowkit/WaitCursor.h"
#include "workcopy/CVSPath.h"
#include "workcopy/RootText.h"

#include <cstring>
#include <string>

namespace {
// The sizes of the IDE's buffers, terminator included.
const size_t kUserSize = SCC_USER_LEN;
const size_t kProjectSize = SCC_PRJPATH_LEN;
const size_t kLocalPathSize = MAX_PATH;

const char kTooLong[] =
    "The project's name, local path or CVSROOT is longer than the IDE can store; the project is not bound.";

// Reads an IDE text of at most `size` bytes with its terminator; false when it does not end
// within that size (it is then not read past).
bool ReadBounded(LPCSTR text, size_t size, std::string& value) {
    value.clear();
    if (!text)
        return true;
    size_t length = strnlen(text, size);
    if (length >= size)
        return false;
    value.assign(text, length);
    return true;
}

bool Fits(const std::string& text, size_t size) {
    return text.size() < size;
}

// Writes `text` into an IDE buffer of `size` bytes; false (and nothing written) when it does not fit.
bool WriteBounded(LPSTR target, const std::string& text, size_t size) {
    if (!target || !Fits(text, size))
        return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

// A project string of an earlier build (or a CVS/Root of another client) may carry the
// password in its CVSROOT: the password serves this session from the context's memory,
// and the IDE gets the root back without it.
std::string AdoptRootPassword(CCVSContext& context, const std::string& root) {
    if (!workcopy::RootHasPassword(root))
        return root;
    context.SetPassword(workcopy::RootPassword(root));
    return workcopy::RootWithoutPassword(root);
}

void SendInfo(CCVSContext& context, const std::string& text) {
    context.SendText(text.c_str(), SCC_MSG_INFO);
}

void SendProjectInformation(CCVSContext& context) {
    SendInfo(context, "Project Information ...\n");
    // A CVS/Root written by another client may hold a password; the output never shows it.
    SendInfo(context, "CVSROOT...: " + MaskCvsRootPassword(context.GetCvsRoot()));
    SendInfo(context, "CVS PATH..: " + context.GetProjectName() + "\n");
    SendInfo(context, "LOCAL PATH: " + context.GetLocalPath() + "\n");
    const std::string& exe = GetSettings().GetCvsExePath();
    SendInfo(context, "CVS EXE...: " + (exe.empty() ? std::string("(default)") : exe) + "\n");
}
// Shows the connect dialog until the folder is a working directory or the user cancels; the
// dialog's answers drive the controller's module operations. True when the folder is a
// working directory afterwards.
bool ConnectProject(CCVSController& controller, const std::string& module, const std::string& folder,
                    bool mayChangeRepository) {
    CCVSContext& context = *controller.GetContext();
    CCVSPath path(folder);
    CDlgConnect dialog(context.GetParentWindow());
    dialog.m_context = &context;
    dialog.m_workingDirectory = path.GetString();
    dialog.m_cvsRoot = context.GetCvsRoot();
    dialog.m_mayChangeRepository = mayChangeRepository || context.GetCvsRoot().empty();
    dialog.m_module = module.empty() ? path.GetFileName() : module;
    dialog.m_suggestedModule = path.GetRepositoryPath();

    bool done = false;
    while (!done && dialog.DoModal() == IDOK) {
        context.SetCvsRoot(dialog.m_cvsRoot);
        if (!CCVSPath(folder).IsCvsDirectory()) {
            CCVSPath(folder).CreateCvsAdmin(dialog.m_cvsRoot, dialog.m_module);
            auto prepared = controller.PrepareModuleFolder(dialog.m_module, dialog.m_workingDirectory);
            done = prepared == CCVSController::ModuleFolderResult::Ready;
            if (!done) {
                CCVSPath(folder).RemoveCvsAdmin();
                // Only a module that is not there yet is made from the folder.
                if (prepared == CCVSController::ModuleFolderResult::NoModule)
                    done = controller.ImportModule(dialog.m_module, folder);
            }
        }
        if (done) {
            context.SetProjectName(dialog.m_module);
            context.SetLocalPath(CCVSPath(folder).GetTopCvsDirectory().GetString());
        }
    }
    return CCVSPath(folder).IsCvsDirectory();
}

// Before the IDE opens a project it has no output window for the provider: the reason
// a binding failed is shown in a message box, or the user would see a bare error code.
void ReportBindingFailure(CCVSContext& context, HWND owner, const std::string& local, const std::string& module,
                          const std::string& lastError) {
    if (context.HasTextOut())
        return; // already in the IDE's output
    std::string reason = TrimText(lastError);
    if (reason.empty())
        reason = TrimText(context.GetErrorText());
    if (reason.empty())
        reason = TrimText(context.GetOutput());
    std::string text = "The folder " + local + " could not be bound to the module " + module + ".";
    if (!reason.empty())
        text += "\n\n" + reason;
    ProviderMessageBox(owner, text.c_str(), "Pendra CVS SCC", MB_OK | MB_ICONERROR);
}
} // namespace

namespace impl {
SCCRTN OpenProject(LPVOID pContext, HWND hWnd, LPSTR /*lpUser*/, LPSTR lpProjName, LPCSTR lpLocalProjPath,
                   LPSTR lpAuxProjPath, LPCSTR lpComment, LPTEXTOUTPROC lpTextOutProc, LONG dwFlags) {
    if (!lpLocalProjPath || !*lpLocalProjPath)
        return SCC_E_PROJECTALREADYOPEN;
    auto* context = static_cast<CCVSContext*>(pContext);
    if (!context) {
        MessageBoxA(nullptr, "Pendra CVS SCC not initialized by application.", "Pendra CVS SCC", MB_OK);
        return SCC_E_NOCONTEXT_RAW;
    }
    context->SetParentWindow(hWnd);
    context->SetOwnerWindow(hWnd);
    context->SetTextOutProc(lpTextOutProc);
    SendInfo(*context, "Opening Project ...\n");
    CWaitCursor wait;

    std::string project, local, aux;
    if (!ReadBounded(lpProjName, kProjectSize, project) || !ReadBounded(lpLocalProjPath, kLocalPathSize, local) ||
        !ReadBounded(lpAuxProjPath, kProjectSize, aux)) {
        SendInfo(*context, kTooLong);
        return SCC_E_PROJSYNTAXERR;
    }
    context->SetComment(lpComment ? lpComment : "");
    if (workcopy::RootHasPassword(aux)) {
        aux = AdoptRootPassword(*context, aux);
        WriteBounded(lpAuxProjPath, aux, kProjectSize);
    }

    if (aux.empty()) {
        CCVSPath folder(local);
        if (folder.IsCvsDirectory()) {
            aux = AdoptRootPassword(*context, folder.GetCvsRoot());
            if (!WriteBounded(lpAuxProjPath, aux, kProjectSize)) {
                SendInfo(*context, kTooLong);
                return SCC_E_PROJSYNTAXERR;
            }
        } else {
            SendInfo(*context, "Missing project source control information");
            if (!(dwFlags & SCC_OP_CREATEIFNEW))
                return SCC_E_UNKNOWNPROJECT;
            CCVSController controller(context);
            if (!ConnectProject(controller, project, local, false))
                return SCC_E_UNKNOWNPROJECT;
        }
    }
    if (!project.empty())
        context->SetProjectName(project);
    context->SetLocalPath(local);
    CCVSPath folder(local);
    folder.EnsureDirectory();
    CCVSPath(local).SetAsCurrentDirectory();
    if (!aux.empty())
        context->SetCvsRoot(aux);

    if ((dwFlags & SCC_OP_CREATEIFNEW) && !CCVSPath(local).IsCvsDirectory()) {
        CCVSController controller(context);
        if (!controller.ImportModule(project, local))
            return SCC_E_NONSPECIFICERROR;
    }
    SendProjectInformation(*context);
    return SCC_OK;
}

SCCRTN CloseProject(LPVOID pContext) {
    auto* context = static_cast<CCVSContext*>(pContext);
    if (context && GetSettings().GetLogoutOnClose()) {
        CCVSController controller(context);
        controller.Logout();
    }
    return SCC_OK;
}

SCCRTN GetProjPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPSTR lpLocalPath,
                   LPSTR lpAuxProjPath, BOOL bAllowChangePath, LPBOOL /*pbNew*/) {
    CCVSContext* context = RequestContext(pContext, hWnd);
    if (!context)
        return SCC_E_NONSPECIFICERROR;
    CCVSSettings& settings = GetSettings();
    // A vendor name the IDE's buffer cannot hold is not written (never cut): it is only
    // shown to the user, and the binding does not depend on it.
    if (!WriteBounded(lpUser, settings.GetVendorName(), kUserSize))
        SendInfo(*context, "The vendor name is longer than the IDE's user name; it is left out.");

    std::string project, local, aux;
    if (!ReadBounded(lpProjName, kProjectSize, project) || !ReadBounded(lpLocalPath, kLocalPathSize, local) ||
        !ReadBounded(lpAuxProjPath, kProjectSize, aux)) {
        MessageBoxA(hWnd, kTooLong, "Pendra CVS SCC", MB_OK | MB_ICONERROR);
        return SCC_E_PROJSYNTAXERR;
    }

    CCVSPath folder(local);
    if (folder.IsCvsDirectory()) {
        project = folder.GetRepositoryPath();
        aux = folder.GetCvsRoot();
    } else {
        CCVSPath parent = folder.GetParent();
        if (parent.IsCvsDirectory() && !parent.GetCvsRoot().empty() && !project.empty()) {
            // A new project folder inside a working copy: a sub-module of the parent's module.
            project = parent.GetRepositoryPath() + "/" + project;
            aux = parent.GetCvsRoot();
        }
    }
    aux = AdoptRootPassword(*context, aux);
    // The proposal goes to the IDE only whole; the dialog shows it in any case.
    if (Fits(project, kProjectSize) && Fits(aux, kProjectSize)) {
        WriteBounded(lpProjName, project, kProjectSize);
        WriteBounded(lpAuxProjPath, aux, kProjectSize);
    }

    CDlgConnect dialog(hWnd);
    dialog.m_context = context;
    dialog.m_workingDirectory = local;
    dialog.m_cvsRoot = aux;
    dialog.m_module = project;
    dialog.m_suggestedModule = project;
    dialog.m_mayChangeWorkingDirectory = bAllowChangePath == 1;
    if (dialog.DoModal() != IDOK)
        return SCC_I_OPERATIONCANCELED;

    local = dialog.m_workingDirectory;
    project = dialog.m_module;
    aux = dialog.m_cvsRoot;
    if (project.size() > 1 && project.back() == '/')
        project.pop_back();
    if (!Fits(local, kLocalPathSize) || !Fits(project, kProjectSize) || !Fits(aux, kProjectSize)) {
        MessageBoxA(hWnd, kTooLong, "Pendra CVS SCC", MB_OK | MB_ICONERROR);
        return SCC_E_PROJSYNTAXERR;
    }
    WriteBounded(lpLocalPath, local, kLocalPathSize);
    WriteBounded(lpProjName, project, kProjectSize);
    WriteBounded(lpAuxProjPath, aux, kProjectSize);

    CCVSPath(local).EnsureDirectory();
    folder = CCVSPath(local);
    if (!folder.IsCvsDirectory()) {
        folder.CreateCvsAdmin(aux, project);
        context->SetCvsRoot(aux);
        CCVSController controller(context);
        const auto prepared = controller.PrepareModuleFolder(dialog.m_module, local);
        if (prepared != CCVSController::ModuleFolderResult::Ready) {
            CCVSPath(local).RemoveCvsAdmin();
            // A login the user cancelled says nothing about the module.
            if (controller.IsCancelled())
                return SCC_I_OPERATIONCANCELED;
            // Only a module that is not there yet is made from the folder: an import over one
            // that exists would publish the folder's files into it.
            if (prepared != CCVSController::ModuleFolderResult::NoModule ||
                !controller.ImportModule(dialog.m_module, local)) {
                ReportBindingFailure(*context, hWnd, local, project, controller.GetLastErrorText());
                return SCC_E_NONSPECIFICERROR;
            }
        }
    }
    settings.UpdateModuleList(project, false);
    settings.UpdateRootList(aux, false);
    settings.Save();
    return SCC_OK;
}
} // namespace impl
