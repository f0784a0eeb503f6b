// FileReports.h - what cvs said about each file of a command, read from its per-file lines.
// GNU cvs exits 0 after many non-actions ("nothing known about", "still in working
// directory"), so a command is judged by these lines and by the working copy, never by
// its exit status alone. No windows.h here.
//   FileReport          the per-file facts one command's output holds
//   ReadFileReports     the output of one command taken apart, by file name
//   FileOutcome         how one file of a request ended, worst last
#pragma once

#include <map>
#include <string>

struct FileReport {
    bool conflict = false;     // "C name" or "conflicts found in name"
    bool unknown = false;      // "nothing known about name", "name is not (any longer) pertinent"
    bool stillThere = false;   // "file name still in working directory"
    bool inTheWay = false;     // "move away name; it is in the way"
};

// Keys are the file names as cvs printed them (the last component, lower-cased, since
// the working copy's file system ignores letter case).
using FileReports = std::map<std::string, FileReport>;

// Reads standard output and standard error of one command. Lines about other files than
// the command named are kept too; callers look up only the names they asked about.
FileReports ReadFileReports(const std::string& output, const std::string& errors);

// The report for a file name (its last component), empty when cvs said nothing about it.
FileReport FindFileReport(const FileReports& reports, const std::string& fileName);

// How one file of a request ended. The order is the order of severity: a request answers
// with the worst outcome of its files.
enum class FileOutcome {
    Done,          // the command did what it was asked on this file
    Conflict,      // merged with conflicts: markers in the file
    NotControlled, // cvs knows nothing of it (unversioned, missing, a folder)
    Failed,        // cvs refused or the working copy does not show the change
    Cancelled,     // the user stopped the request
};

inline FileOutcome WorseOutcome(FileOutcome a, FileOutcome b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}
