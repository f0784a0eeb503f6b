#include "ui/HistoryText.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<long> RevisionParts(const std::string& revision) {
    std::vector<long> parts(4, 0);
    size_t start = 0;
    for (int i = 0; i < 4 && start <= revision.size(); ++i) {
        size_t dot = revision.find('.', start);
        std::string part = revision.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        parts[i] = std::strtol(part.c_str(), nullptr, 10);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

int CompareRevisionNumbers(const std::string& a, const std::string& b) {
    std::vector<long> left = RevisionParts(a), right = RevisionParts(b);
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

std::string BuildToolCommandLine(const std::string& toolTemplate, const std::vector<std::string>& revisionPaths,
                                 const std::string& workingFile, ToolLaunch kind) {
    const std::string tool = Trim(toolTemplate);
    // The program is the text before the first placeholder; whatever follows it (options
    // between or after the placeholders included) stays with the arguments.
    const size_t firstPlaceholder = std::min(tool.find("%1"), tool.find("%2"));
    const std::string program = Trim(tool.substr(0, firstPlaceholder));
    const std::string arguments = tool.substr(program.size());
    std::string revisions;
    for (const std::string& path : revisionPaths)
        revisions += Quoted(path) + " ";

    if (kind != ToolLaunch::DiffWithLocal)
        return Quoted(program) + " " + revisions;
    // A placeholder at the very start of the arguments does not count (as the IDE's own
    // diff command line has it).
    size_t first = arguments.find("%1"), second = arguments.find("%2");
    bool hasWorking = first != std::string::npos && first > 0;
    bool hasRevision = second != std::string::npos && second > 0;
    if (hasWorking && hasRevision) {
        // One pass, so a working-file path holding "%2" stays as it is.
        std::string filled;
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (arguments.compare(i, 2, "%1") == 0) {
                filled += Quoted(workingFile);
                ++i;
            } else if (arguments.compare(i, 2, "%2") == 0) {
                filled += revisions;
                ++i;
            } else {
                filled += arguments[i];
            }
        }
        return Quoted(program) + " " + filled;
    }
    if (hasWorking)
        return Quoted(program) + " " + Quoted(workingFile) + " " + revisions;
    return Quoted(program) + " " + revisions + " " + Quoted(workingFile);
}

std::string CommentForEditBox(const std::string& comment) {
    std::string text;
    for (size_t i = 0; i < comment.size(); ++i) {
        if (comment[i] == '\n' && (i == 0 || comment[i - 1] != '\r'))
            text += '\r';
        text += comment[i];
    }
    return text;
}

std::string CommentFromEditBox(const std::string& text) {
    std::string comment;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        comment += text[i];
    }
    return comment;
}

std::string FormatByteCount(std::uint64_t bytes) {
    return std::to_string(bytes) + " bytes";
}
