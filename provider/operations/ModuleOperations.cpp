// The module operations of CCVSController: listing a module, testing that it exists,
// making a folder a working directory of it and importing a folder as a new module.
#include "operations/CVSController.h"

#include "operations/FileReports.h"
#include "operations/WorkingFileArgs.h"

#include "engine/CVSArgs.h"
#include "engine/CVSContext.h"
#include "settings/CVSSettings.h"
#include "workcopy/CVSPath.h"

namespace {
// Runs with the context's CVSROOT set to `cvsroot` for the one command.
class TemporaryRoot {
public:
    TemporaryRoot(CCVSContext& context, const std::string& cvsroot)
        : m_context(context), m_remembered(context.GetCvsRoot()) {
        m_context.SetCvsRoot(cvsroot);
    }
    ~TemporaryRoot() { m_context.SetCvsRoot(m_remembered); }
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

private:
    CCVSContext& m_context;
    std::string m_remembered;
};
// The server's answer to a listing of a module that is not there, as opposed to a server
// that could not be reached or a refused login.
bool SaysNoSuchModule(const std::string& text) {
    for (const char* words : {"no such", "cannot find", "nothing known", "not found", "does not exist"})
        if (text.find(words) != std::string::npos)
            return true;
    return false;
}

// Unversioned local files that cvs refused to overwrite go aside under a free name, as a
// file-level get puts them; the names they now have, for the user.
std::vector<std::string> MoveInTheWayAside(const std::string& folder, const FileReports& reports) {
    std::vector<std::string> moved;
    for (const auto& report : reports) {
        if (!report.second.inTheWay)
            continue;
        const std::string file = folder + "\\" + report.first;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const std::string aside = MovedAsideName(file, attempt);
            if (GetFileAttributesA(aside.c_str()) != INVALID_FILE_ATTRIBUTES)
                continue;
            if (MoveFileExA(file.c_str(), aside.c_str(), 0))
                moved.push_back(aside);
            break;
        }
    }
    return moved;
}
} // namespace

std::vector<CCVSModuleItem> CCVSController::ListModules(const std::string& cvsroot, const std::string& module,
                                                        bool directoriesOnly, bool recursive) {
    Progress("Getting module listing ...");
    CCVSArgs args;
    args.Add("-d");
    args.Add(cvsroot);
    args.Add("ls");
    args.Add("-e");
    if (recursive)
        args.Add("-R");
    args.Add(module);
    {
        TemporaryRoot root(*m_context, cvsroot);
        // A failed listing gives what its output holds, as a rule nothing.
        m_context->RunIn(CCVSPath::GetCurrentDirectoryPath().GetString(), args);
    }
    return ParseModuleListing(m_context->GetOutput(), module, directoriesOnly);
}

bool CCVSController::TestModule(const std::string& cvsroot, const std::string& module) {
    Progress("Testing module ...");
    CCVSArgs args;
    args.Add("ls");
    args.Add("-e");
    args.Add("-l");
    args.Add(module);
    TemporaryRoot root(*m_context, cvsroot);
    return m_context->RunIn(CCVSPath::GetTempDirectoryPath().GetString(), args);
}

bool CCVSController::InitModuleFolder(const std::string& module, const std::string& folder) {
    return PrepareModuleFolder(module, folder) == ModuleFolderResult::Ready;
}

CCVSController::ModuleFolderResult CCVSController::PrepareModuleFolder(const std::string& module,
                                                                       const std::string& folder) {
    CCVSPath path(folder);
    if (!path.IsCvsDirectory()) {
        Progress("Initializing Module Folder ...");
        path.CreateCvsAdmin(m_context->GetCvsRoot(), module);
    }
    if (!TestModule(m_context->GetCvsRoot(), module)) {
        const std::string said = m_context->GetOutput() + m_context->GetErrors();
        KeepRunError();
        // A login that went through (the listing then ran again) still lets the server's
        // answer say the module is not there; a refused or cancelled one never does.
        const bool loginStandsAside =
            m_loginOutcome == LoginOutcome::None || m_loginOutcome == LoginOutcome::Succeeded;
        if (loginStandsAside && SaysNoSuchModule(said))
            return ModuleFolderResult::NoModule;
        return ModuleFolderResult::Failed;
    }
    Progress("Updating Module Folder ...");
    for (int pass = 0; pass < 2; ++pass) {
        CCVSArgs args;
        args.Add("update");
        args.Add("-l");
        bool ok = m_context->RunIn(folder, args);
        const FileReports reports = ReadFileReports(m_context->GetOutput(), m_context->GetErrors());
        std::vector<std::string> moved = pass == 0 ? MoveInTheWayAside(CCVSPath(folder).GetString(), reports)
                                                   : std::vector<std::string>();
        for (const std::string& aside : moved)
            m_context->SendText(("File in the way of the module's file, moved to " + aside).c_str(), 1);
        if (!moved.empty())
            continue; // once more, now that the module's files have their places
        if (ok && path.IsCvsDirectory())
            return ModuleFolderResult::Ready;
        KeepRunError();
        if (m_lastError[0] == '\0')
            SetError("The folder " + folder + " could not be made a working folder of the module " + module);
        return ModuleFolderResult::Failed;
    }
    return ModuleFolderResult::Failed;
}

bool CCVSController::ImportModule(const std::string& module, const std::string& folder) {
    std::string vendorTag = GetSettings().GetVendorName();
    for (char& c : vendorTag)
        if (c == ' ')
            c = '_';
    CCVSPath path(folder);
    path.EnsureDirectory();
    path = CCVSPath(folder);
    path.SetAsCurrentDirectory();
    bool ok = true;
    if (!path.GetParent().IsCvsDirectory()) {
        Progress("Importing module ...");
        CCVSArgs args;
        args.Add("import");
        args.Add("-C");
        args.Add("-I *");
        args.Add("-m");
        args.Add(m_context->GetComment());
        args.Add("--");
        args.Add(module);
        args.Add(vendorTag);
        ok = m_context->RunIn(path.GetString(), args);
    }
    if (ok)
        GetSettings().UpdateModuleList(module, false);
    return ok;
}
