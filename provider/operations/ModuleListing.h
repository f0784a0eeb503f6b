// ModuleListing.h - what a repository listing ("cvs ls -e", also "-R") holds.
//   CCVSModuleItem       one entry: its repository path, its name, revision and date
//   ParseModuleListing   the entries of a listing's output text
//   ModuleListingPrefix  the path every entry of a module's listing starts with
// No windows.h here: built natively under the sanitizers too.
#pragma once

#include <string>
#include <vector>

class CCVSModuleItem {
public:
    CCVSModuleItem() = default;
    // `name` may hold "\" between the folders below the listed module ("lib\deep\c.c");
    // the path is the prefix, then the name with "/" between its parts. A prefix of "."
    // is the repository's top and counts as empty.
    CCVSModuleItem(const std::string& name, const std::string& revision, const std::string& date,
                   const std::string& prefix);

    bool IsDirectory() const { return m_revision.empty(); }

    std::string m_path;     // repository path, "/" between its parts
    std::string m_name;     // the name below the listed module, "\" between its parts
    std::string m_revision; // empty for a folder
    std::string m_date;     // the file's date field as listed; empty for a folder
};

// The module path with one "/" after it; "" for an empty module or the top (".").
std::string ModuleListingPrefix(const std::string& module);

// Grammar of the output (what the server relays for "ls -e" / "rls -e"):
//   listing  = { line "\n" }
//   line     = file | folder | header | ""
//   file     = "/" name "/" revision "/" date "/" [options] "/" [tag]
//   folder   = "D/" name "////"
//   header   = path ":"            (recursive listings only: the folder whose entries follow)
// A folder's files come first, then its folders; a recursive listing repeats this for
// every folder below a header naming it from the repository's top. Entries belong to the
// folder of the last header (the listed module itself before any header), never to the
// folder of a "D/" line before them. Lines longer than 999 characters and lines of any
// other form are skipped. With directoriesOnly no file items are returned.
std::vector<CCVSModuleItem> ParseModuleListing(const std::string& output, const std::string& module,
                                               bool directoriesOnly);
