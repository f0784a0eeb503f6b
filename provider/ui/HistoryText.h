// HistoryText.h - the texts and orders behind the history, difference and properties
// windows. No windows.h: these build and run natively too.
//   CompareRevisionNumbers  1.9 before 1.10
//   BuildToolCommandLine    the command line of the diff program or the editor
//   CommentForEditBox       a log message as a multi-line edit control shows it
//   CommentFromEditBox      and back, as cvs stores it
//   FormatByteCount         "%llu bytes"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compares the first four dot-separated numbers one after the other (a missing number
// counts as 0): negative, zero or positive.
int CompareRevisionNumbers(const std::string& a, const std::string& b);

enum class ToolLaunch {
    Editor,        // view revisions
    Diff,          // compare revisions
    DiffWithLocal, // compare revisions with the working file
};

// `toolTemplate` is the DIFFEXE or EDITOR setting: a program, optionally followed by
// arguments with "%1" (the working file) and "%2" (the revision copies).
std::string BuildToolCommandLine(const std::string& toolTemplate, const std::vector<std::string>& revisionPaths,
                                 const std::string& workingFile, ToolLaunch kind);

std::string CommentForEditBox(const std::string& comment);
std::string CommentFromEditBox(const std::string& text);

std::string FormatByteCount(std::uint64_t bytes);
