/*
 * Turns the text printed by cvs commands into tags, revisions, watchers, editors and file bytes.
 * Apart from RevisionFileBytes, which works byte by byte, the parsers pull lines from a LineReader
 * of their own; it only refers to the output text, which must outlive it. ParseWatchers and
 * ParseEditors share FieldsWithFile, which carries the current file name from line to line in the
 * caller's lastFile. When Next returns false a parser's loop ends and the records gathered so far
 * are returned.
 */
#include "operations/QueryParsers.h"

namespace query {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    // compare() cuts the range at the end of the text, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Header lines are compared without a stray carriage return at their end.
std::string WithoutCarriageReturn(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    // A text of blanks only has no first character to keep and gives an empty string.
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The text after `key` up to the next ";" (or the end of the line).
std::string FieldAfter(const std::string& line, const char* key) {
    size_t at = line.find(key);
    if (at == std::string::npos)
        return std::string();
    at += std::char_traits<char>::length(key);
    // The search starts behind the key: with "author: " the line "date: 2004/01/02;  author:
    // alice;  state: Exp;" gives "alice".
    size_t end = line.find(';', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// cvs separates the revisions of a log by a line of 28 dashes and ends a file's log by a
// line of 77 equal signs. Only these exact lines end a message: a message line that merely
// begins with dashes is part of the message.
bool IsRevisionSeparator(const std::string& line) {
    return WithoutCarriageReturn(line) == std::string(28, '-');
}
bool IsFileSeparator(const std::string& line) {
    return WithoutCarriageReturn(line) == std::string(77, '=');
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The test is <= so that a tab at the very end still yields its empty last field: "a<TAB>"
    // gives "a" and "".
    while (start <= line.size()) {
        size_t tab = line.find('\t', start);
        size_t end = tab == std::string::npos ? line.size() : tab;
        fields.push_back(line.substr(start, end - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

// The fields of a watchers or editors line: the file first; a line beginning with a tab
// continues the file of the line before. Empty fields from runs of tabs are dropped.
std::vector<std::string> FieldsWithFile(const std::string& rawLine, std::string& lastFile) {
    std::string line = WithoutCarriageReturn(rawLine);
    // Taken from the raw line, because dropping the empty fields below also drops the one that
    // marks a continuation. After "a.c<TAB>alice", the line "<TAB>bob" gives "a.c", "bob".
    bool continues = !line.empty() && line[0] == '\t';
    std::vector<std::string> fields;
    for (std::string& field : SplitTabs(line))
        if (!field.empty())
            fields.push_back(std::move(field));
    if (continues)
        fields.insert(fields.begin(), lastFile);
    else if (!fields.empty())
        lastFile = fields[0];
    return fields;
}

} // namespace

bool LineReader::Next(std::size_t limit, std::string& line) {
    if (m_ended || m_position >= m_text.size()) {
        m_ended = true;
        return false;
    }
    size_t end = m_text.find('\n', m_position);
    if (end == std::string::npos)
        end = m_text.size();
    // A line of exactly `limit` characters still passes; a carriage return counts towards the
    // length. Setting m_ended keeps the reader at its end even if a later call allows a longer
    // line.
    if (end - m_position > limit) {
        m_ended = true;
        return false;
    }
    line.assign(m_text, m_position, end - m_position);
    // Steps over the line feed. After a last line without one this lies one past the size, which
    // the >= test at the top accepts as the end.
    m_position = end + 1;
    return true;
}

std::vector<std::string> ParseTagList(const std::string& output) {
    std::vector<std::string> tags;
    LineReader reader(output);
    std::string line;
    bool inTags = false;
    while (reader.Next(kHeaderLineLimit, line)) {
        if (StartsWith(line, "keyword substitution:"))
            inTags = false;
        // The order of the three tests matters: the "keyword substitution:" line closes the block
        // before it could be taken for a tag, and "symbolic names:" opens it only for the
        // following line. "<TAB>REL_1: 1.2" gives "REL_1".
        if (inTags) {
            size_t colon = line.find(':');
            std::string tag = colon == std::string::npos ? std::string() : Trim(line.substr(0, colon));
            bool known = false;
            for (const std::string& existing : tags)
                known = known || existing == tag;
            if (!tag.empty() && !known)
                tags.push_back(tag);
        }
        if (StartsWith(line, "symbolic names:"))
            inTags = true;
    }
    return tags;
}

std::vector<CCVSRevision> ParseFileHistory(const std::string& output, const std::string& localBase) {
    std::vector<CCVSRevision> revisions;
    LineReader reader(output);
    std::string head;
    std::string line;
    while (reader.Next(kHeaderLineLimit, line)) {
        line = WithoutCarriageReturn(line);
        if (StartsWith(line, "head: ")) {
            head = Trim(line.substr(6));
            continue;
        }
        if (!StartsWith(line, "revision "))
            continue;
        // "revision 1.3<TAB>locked by: alice;": the number alone.
        std::string number = line.substr(9);
        number = number.substr(0, number.find_first_of(" \t"));
        // The head flag is settled here, so it depends on the "head: " line having been read
        // before the first revision.
        CCVSRevision record(number, number == head, number == localBase);

        std::string dateLine;
        // If the output ends right after the revision line, the record is still kept, with its
        // number and flags only.
        if (reader.Next(kHeaderLineLimit, dateLine)) {
            dateLine = WithoutCarriageReturn(dateLine);
            if (dateLine.find("date: ") != std::string::npos)
                record.SetDate(FieldAfter(dateLine, "date: "));
            if (dateLine.find("author: ") != std::string::npos)
                record.SetAuthor(FieldAfter(dateLine, "author: "));

            std::string current;
            // Message lines may be longer than header lines, hence the larger limit from here on.
            // This line is either the optional branches line or already the first of the message.
            bool more = reader.Next(kCommentLineLimit, current);
            if (more && StartsWith(current, "branches: ")) {
                record.SetBranches(Trim(current.substr(10)));
                more = reader.Next(kCommentLineLimit, current);
            }
            std::string comment;
            bool first = true;
            // Reads the message up to and including its separator, so a message line starting with
            // "revision " never reaches the outer loop as a new record.
            while (more && !IsRevisionSeparator(current) && !IsFileSeparator(current)) {
                // A flag rather than comment.empty() decides on the line feed, so a message that
                // opens with a blank line keeps it: "" and "fix" give "\nfix".
                if (!first)
                    comment += '\n';
                comment += current;
                first = false;
                more = reader.Next(kCommentLineLimit, current);
            }
            record.SetComment(comment);
        }
        revisions.push_back(record);
    }
    return revisions;
}

std::vector<CCVSWatcher> ParseWatchers(const std::string& output) {
    std::vector<CCVSWatcher> watchers;
    LineReader reader(output);
    std::string line, lastFile;
    while (reader.Next(kHeaderLineLimit, line)) {
        std::vector<std::string> fields = FieldsWithFile(line, lastFile);
        CCVSWatcher watcher;
        if (fields.size() > 0)
            watcher.file = fields[0];
        if (fields.size() > 1)
            watcher.user = fields[1];
        // Actions start at the third field. FieldsWithFile has dropped empty ones, so each has a
        // first character to test; "tcommit" counts as "commit".
        for (size_t i = 2; i < fields.size(); ++i) {
            // A lasting watch and the temporary one of an edit both mean the user is told.
            std::string action = fields[i][0] == 't' ? fields[i].substr(1) : fields[i];
            watcher.watchesEdit = watcher.watchesEdit || action == "edit";
            watcher.watchesUnedit = watcher.watchesUnedit || action == "unedit";
            watcher.watchesCommit = watcher.watchesCommit || action == "commit";
        }
        watchers.push_back(watcher);
    }
    return watchers;
}

std::vector<CCVSEditor> ParseEditors(const std::string& output) {
    std::vector<CCVSEditor> editors;
    LineReader reader(output);
    std::string line, lastFile;
    while (reader.Next(kHeaderLineLimit, line)) {
        std::vector<std::string> fields = FieldsWithFile(line, lastFile);
        // Pads a short line with empty strings and cuts extra fields, so the five indexes below
        // are always valid.
        fields.resize(5);
        editors.push_back(CCVSEditor{fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return editors;
}

std::string RevisionFileBytes(const std::string& printed, bool binary, bool unixLineEnds) {
    if (binary)
        return printed;
    std::string text;
    text.reserve(printed.size() + printed.size() / 16);
    for (size_t i = 0; i < printed.size(); ++i) {
        char c = printed[i];
        // Only the carriage return of a pair is skipped; the line feed after it then gets the
        // wanted ending. "a\r\nb\n" becomes "a\r\nb\r\n", or "a\nb\n" with unixLineEnds, and a
        // lone carriage return stays.
        if (c == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n')
            continue; // a CR LF pair counts as one line end
        if (c == '\n' && !unixLineEnds)
            text += '\r';
        text += c;
    }
    return text;
}

} // namespace query
