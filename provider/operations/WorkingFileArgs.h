// WorkingFileArgs.h - the argument words of the working-file commands and the file-list
// and path helpers they share. No windows.h here: built natively under the sanitizers too.
//   GroupByDirectory      runs of neighbouring files that share a folder
//   BuildUpdateOptions    the update options of a command-options table, in their order
//   BuildCommitWords, BuildAddFileWords, BuildAddDirectoryWords
//   SplitPathComponents   a folder path taken apart for adding it level by level
//   MovedAsideName        where a file in the way of an update is kept
#pragma once

#include "engine/CVSStringMap.h"

#include <string>
#include <vector>

// The longest folder path AddDirectory works on, with its terminator.
const size_t kAddDirectoryPathLimit = 1024;

// A switch of the options table is on only when its value is exactly "1".
bool IsSwitchOn(const CCVSStringMap& options, const char* key);

// The path without its last component ("" when there is no separator).
std::string DirectoryOfPath(const std::string& path);

// Consecutive entries whose folders are equal without regard to letter case form one
// group; the list is not sorted, so a folder met again later starts a new group.
std::vector<std::vector<std::string>> GroupByDirectory(const std::vector<std::string>& files);

// -A, -P, the keyword option, -C, -d, the -j pairs, the -r pair, the -D pair, as the
// table switches them on. "Merge two branches" switches on the second pair alone; a merge
// of two branches needs both tags, so the first tag goes with it whenever one is given.
std::vector<std::string> BuildUpdateOptions(const CCVSStringMap& options);

// "commit", "-m", the comment, then -f and -c as the table says.
std::vector<std::string> BuildCommitWords(const CCVSStringMap& options, const std::string& comment);

// "add", the keyword mode for the file's kind (2 Unicode text: -ku, 3 binary: -kb), "-m",
// the comment, the branch pair, the file name.
std::vector<std::string> BuildAddFileWords(const CCVSStringMap& options, int textKind, const std::string& comment,
                                           const std::string& fileName);

// "add", the folder's name, then the branch pair.
std::vector<std::string> BuildAddDirectoryWords(const CCVSStringMap& options, const std::string& name);

// The components of a folder path split at "\" and "/", empty ones skipped. `root`
// receives what goes before the first component: "\\" for a network path, "\" for a path
// rooted without a drive, otherwise "".
std::vector<std::string> SplitPathComponents(const std::string& path, std::string* root);

// "<path>.in-the-way", then "<path>.in-the-way.1", ... for the later attempts.
std::string MovedAsideName(const std::string& path, int attempt);
