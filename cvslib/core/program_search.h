// program_search.h - where a program that a command starts is looked for.
//   search_program   the full paths to try for a program name, in order, or why none
//   is_full_path     a path that does not depend on the current folder
//
// A program is started from a full path only: one given whole, or one found in a folder of
// PATH that is itself a full path. The current folder is never searched: it is usually a
// working copy, and any module can carry an ssh.exe. A relative PATH entry (".", "bin")
// would mean the same, so it is passed over. No I/O here: the caller tries the candidates.
#pragma once

#include <string>
#include <vector>

namespace cvs {

struct ProgramSearch {
    std::vector<std::string> candidates; // full paths to try, in order
    std::string refusal;                 // why the name cannot be used; empty when it can
};

// windows: a full path has a drive ("C:\", "C:/") or is a UNC name ("\\server\share"), PATH
// is separated by ";", and a name without an extension is tried with ".exe" and ".com".
// Otherwise a full path begins with "/" and PATH is separated by ":".
ProgramSearch search_program(const std::string& name, const std::string& path_variable, bool windows);

bool is_full_path(const std::string& path, bool windows);

} // namespace cvs
