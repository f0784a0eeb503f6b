// The repository queries of CCVSController: each runs one cvs command and parses what it
// printed (the parsers are in QueryParsers.cpp, free of Win32).
#include "operations/CVSController.h"

#include "engine/CVSArgs.h"
#include "engine/CVSContext.h"
#include "engine/RunText.h"
#include "operations/QueryParsers.h"
#include "settings/CVSSettings.h"
#include "workcopy/CVSPath.h"
#include "workcopy/FileQuery.h"

#include <windows.h>

namespace {

CCVSArgs& AddAll(CCVSArgs& args, std::initializer_list<const char*> words) {
    for (const char* word : words)
        args.Add(word);
    return args;
}

// A revision or tag becomes part of a file name in CVS\Diff: nothing that could name
// another folder or a device.
bool IsPlainRevisionText(const std::string& revision) {
    return revision.find_first_of("\\/:*?\"<>|") == std::string::npos && revision.find("..") == std::string::npos;
}

} // namespace

bool CCVSController::GetTagList(const std::string& path, std::vector<std::string>& tags) {
    Progress("Getting tag list ...");
    CCVSArgs args;
    AddAll(args, {"log", "-h"});
    m_context->RunIn(path, args); // a partial listing still names tags
    for (std::string& tag : query::ParseTagList(m_context->GetOutput())) {
        bool known = false;
        for (const std::string& existing : tags)
            known = known || existing == tag;
        if (!known)
            tags.push_back(std::move(tag));
    }
    return true;
}

std::vector<CCVSRevision> CCVSController::GetFileHistory(const std::string& path) {
    Progress("Getting file history ...");
    CCVSArgs args;
    args.Add("log");
    args.Add(FileNameOf(path));
    m_context->RunIn(path, args);
    const std::string localBase = CCVSPath(path).GetEntryRevision();
    return query::ParseFileHistory(m_context->GetOutput(), localBase);
}

bool CCVSController::GetWatchers(const std::vector<std::string>& files, std::vector<CCVSWatcher>& watchers) {
    Progress("Getting file watchers ...");
    CCVSArgs args;
    args.Add("watchers");
    if (!m_context->RunOnFiles(args, files))
        return false;
    for (CCVSWatcher& watcher : query::ParseWatchers(m_context->GetOutput()))
        watchers.push_back(std::move(watcher));
    return true;
}

bool CCVSController::GetEditors(const std::vector<std::string>& files, std::vector<CCVSEditor>& editors) {
    Progress("Getting file editors ...");
    CCVSArgs args;
    args.Add("editors");
    if (!m_context->RunOnFiles(args, files))
        return false;
    for (CCVSEditor& editor : query::ParseEditors(m_context->GetOutput()))
        editors.push_back(std::move(editor));
    return true;
}

bool CCVSController::AddWatch(const std::vector<std::string>& files) {
    Progress("Adding file watch ...");
    CCVSArgs args;
    AddAll(args, {"watch", "add"});
    return m_context->RunOnFiles(args, files);
}

bool CCVSController::RemoveWatch(const std::vector<std::string>& files) {
    Progress("Removing file watch ...");
    CCVSArgs args;
    AddAll(args, {"watch", "remove"});
    return m_context->RunOnFiles(args, files);
}

bool CCVSController::SetRevisionComment(const std::string& path, const std::string& revision,
                                        const std::string& text) {
    Progress("Updating file annotation ...");
    CCVSArgs args;
    AddAll(args, {"admin", "-m"});
    args.Add(revision + ":" + text);
    args.Add(FileNameOf(path));
    return m_context->RunIn(path, args);
}

std::string CCVSController::GetRevisionFile(const std::string& path, const std::string& revision,
                                            bool replaceLocal) {
    const std::string invalid = CCVSPath::Invalid().GetString();
    Progress("Getting file revision ...");
    CCVSPath file(path);
    CCVSPath admin = CCVSPath(file.GetDirectory()).Append("CVS");
    if (file.GetDirectory().empty() || !admin.Exists() || !IsPlainRevisionText(revision))
        return invalid;
    CCVSPath diffFolder = CCVSPath(admin).Append("Diff");
    if (!diffFolder.Exists())
        diffFolder.EnsureDirectory();

    CCVSArgs args;
    AddAll(args, {"update", "-p"});
    if (!revision.empty()) {
        args.Add("-r");
        args.Add(revision);
    }
    args.Add(file.GetFileName());
    // Quietly: the revision's bytes are the command's output, not lines for the IDE.
    const bool wasQuiet = m_context->IsQuiet();
    m_context->SetQuiet(true);
    const bool fetched = m_context->RunIn(path, args);
    m_context->SetQuiet(wasQuiet);
    if (!fetched) {
        SetError(m_context->GetErrorText());
        return invalid;
    }
    // A revision the file does not have succeeds without sending a file; the server
    // announces every file it prints, even an empty one, so no announcement means no file.
    if (m_context->GetOutput().empty() &&
        m_context->GetErrorText().find("Checking out " + file.GetFileName()) == std::string::npos) {
        SetError(m_context->GetErrorText());
        return invalid;
    }

    // A binary file keeps every byte; a text file gets the line ends its working copy uses,
    // so a comparison with the working file compares like with like.
    const bool binary = file.GetEntryOptions() == "-kb";
    const std::string bytes =
        query::RevisionFileBytes(m_context->GetOutput(), binary, GetSettings().GetUseUnixLF());

    CCVSPath target = replaceLocal ? file : CCVSPath(diffFolder).Append(file.GetFileName() + "." + revision);
    const bool existed = target.Exists();
    const bool wasWritable = existed && target.IsWritable();
    if (existed)
        target.MakeWritable();
    // Written beside the target and moved over it: a failure never leaves a cut file.
    if (!workcopy::WriteFileReplacing(target.GetString(), bytes)) {
        SetError("Could not write " + target.GetString());
        if (existed && !wasWritable)
            target.MakeReadOnly();
        return invalid;
    }
    target.MakeReadOnly();
    return target.GetString();
}
