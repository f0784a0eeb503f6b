// HistoryText.h - the texts and orders behind the history, difference and properties
// windows. No windows.h: these build and run natively too.
//   CompareRevisionNumbers  1.9 before 1.10
//   SplitToolTemplate       a tool setting -> its program and its arguments
//   BuildToolCommand        the command line of the diff program or the editor
//   CommentForEditBox       a log message as a multi-line edit control shows it
//   CommentFromEditBox      and back, as cvs stores it
//   FormatByteCount         "%llu bytes"
#pragma once

#include <cstdint>
#include <functional>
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

// A tool setting taken apart: the program it names (unquoted) and the arguments after it.
struct ToolTemplate {
    std::string program;
    std::string arguments;
};

// Answers whether a path names an existing file; the caller's file system.
typedef std::function<bool(const std::string&)> FileTest;

// Grammar of a DIFFEXE, CONFLICTEXE or EDITOR setting:
//   setting  = program [blanks arguments]
//   program  = '"' path '"'
//            | the shortest run of blank-separated words that names an existing file (also
//              with ".exe" added) or ends in .exe, .com, .bat or .cmd; without one, the
//              first word
// The program never takes in a placeholder word; the arguments keep their own text.
ToolTemplate SplitToolTemplate(const std::string& setting, const FileTest& isFile);

struct ToolCommand {
    std::string program;     // the program as the setting names it
    std::string commandLine; // the program quoted, then its arguments
};

// `toolTemplate` is the DIFFEXE or EDITOR setting. Its arguments stay in place, with "%1"
// and "%2" filled in one pass, a filled path quoted when it holds a blank and is not inside
// quotes of the setting already:
//   DiffWithLocal  %1 the working file, %2 the revision copy
//   Diff           %1 the first revision copy, %2 the second
//   Editor         placeholders dropped (a revision is only viewed)
// A file no placeholder names is added at the end, in the order revision copies, working
// file.
ToolCommand BuildToolCommand(const std::string& toolTemplate, const std::vector<std::string>& revisionPaths,
                             const std::string& workingFile, ToolLaunch kind, const FileTest& isFile);

std::string CommentForEditBox(const std::string& comment);
std::string CommentFromEditBox(const std::string& text);

std::string FormatByteCount(std::uint64_t bytes);
