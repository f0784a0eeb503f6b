#pragma once
// What the file system says about the files of one folder, asked once per
// folder instead of once per file.
//   CFolderFacts   attributes, times and pristine copies (CVS\Base) of the
//                  files of one folder, from one listing of the folder and one
//                  of its CVS\Base, or from a query per file when only a few
//                  files of the folder are asked about
//
// Nothing here creates a folder or changes a file: it only looks.

#include "workcopy/CVSEntries.h"
#include "workcopy/FileQuery.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

class CFolderFacts {
public:
    // folder: the folder's path as the caller spells it, without a trailing
    // separator. listWhole: read the folder in one listing (worth it when
    // many of its files are asked about); otherwise each file is queried.
    CFolderFacts(std::string folder, bool listWhole);

    const std::string& GetFolder() const { return m_folder; }

    // The file's attributes, write time and size; false when there is no such
    // file or folder.
    bool Find(const std::string& name, workcopy::FileFacts* facts);
    // Whether CVS\Base of this folder holds a file of this name.
    bool HasBaseCopy(const std::string& name);
    // The folder's CVS/Entries, read through the process-wide cache once.
    const CCVSEntries& Entries();

private:
    void ListFolder();
    void ListBase();
    std::string PathOf(const std::string& name) const;

    std::string m_folder;
    bool m_listWhole;
    bool m_folderListed = false;
    bool m_baseListed = false;
    // By the lower-cased name.
    std::unordered_map<std::string, workcopy::FileFacts> m_files;
    std::unordered_set<std::string> m_baseNames;
    CCVSEntriesPtr m_entries;
};
