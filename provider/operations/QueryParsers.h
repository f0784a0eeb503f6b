// QueryParsers.h - the output of cvs log, watchers, editors and update -p turned into
// records and files. Each parser takes the whole output text of one command and makes one
// pass over it. No windows.h: these build and run natively too.
//   ParseTagList       symbolic names of "log -h", each once, in order of first appearance
//   ParseFileHistory   the revisions of one file's "log", in the order printed
//   ParseWatchers      "watchers" lines
//   ParseEditors       "editors" lines
//   RevisionFileBytes  what a fetched revision's file holds on disk
#pragma once

#include "operations/QueryRecords.h"

#include <cstddef>
#include <string>
#include <vector>

namespace query {

// The longest lines the parsers take: a longer line ends the parsing as if the output had
// ended there, and what was read before it stays in the result.
const std::size_t kHeaderLineLimit = 999;
const std::size_t kCommentLineLimit = 4999;

// Lines of a command's output. A line ends at a line feed (not part of the line).
class LineReader {
public:
    explicit LineReader(const std::string& text) : m_text(text) {}
    // False at the end of the text or when the next line is longer than `limit`; the
    // reader then stays at its end.
    bool Next(std::size_t limit, std::string& line);

private:
    const std::string& m_text;
    std::size_t m_position = 0;
    bool m_ended = false;
};

// Grammar (log -h, one block per file):
//   symbolic names:
//   <TAB>name: revision          (any number)
//   keyword substitution: ...
std::vector<std::string> ParseTagList(const std::string& output);

// Grammar (log of one file):
//   head: <rev>
//   ...
//   ----------------------------
//   revision <rev>[<TAB>locked by: <user>;]
//   date: <date>;  author: <user>;  state: ...;
//   [branches:  <rev>;  <rev>;]
//   <message lines>
//   ---------------------------- | ====...  (77 equal signs, the end of the file's log)
// `localBase` is the revision the working copy's Entries records for the file.
std::vector<CCVSRevision> ParseFileHistory(const std::string& output, const std::string& localBase);

// Grammar (tab-separated): <file> <user> <action>...   one line per watcher; a line that
// begins with a tab names a further watcher of the file of the line before. The actions
// are "edit", "unedit", "commit" for a lasting watch and "tedit", "tunedit", "tcommit"
// for the temporary one that comes with an edit.
std::vector<CCVSWatcher> ParseWatchers(const std::string& output);

// Grammar (tab-separated): <file> <user> <date> <host> <working folder>; a line that begins
// with a tab names a further editor of the file of the line before.
std::vector<CCVSEditor> ParseEditors(const std::string& output);

// The bytes of a revision as "update -p" printed them, as its working file holds them: a
// binary revision unchanged, a text revision with CR LF line ends (LF with `unixLineEnds`).
std::string RevisionFileBytes(const std::string& printed, bool binary, bool unixLineEnds);

} // namespace query
