/*
 * Compares dotted revision numbers, turns an external tool setting plus file paths into a command
 * line, and converts comments to and from edit box line ends. BuildToolCommand has
 * SplitToolTemplate separate program and arguments, then fills %1 and %2 and appends the paths no
 * placeholder took. Nothing is kept between calls, and files are looked up only through the test
 * the caller passes in.
 */
#include "ui/HistoryText.h"

#include <algorithm>
#include <cctype>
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

// Gives four numbers at all times: "1.10" becomes 1, 10, 0, 0. Missing or non-numeric parts count
// as 0, and parts after the fourth are not read.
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

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool EndsWithProgramExtension(const std::string& path) {
    if (path.size() < 4 || path[path.size() - 4] != '.')
        return false;
    std::string extension;
    // The cast is needed because tolower is undefined for negative char values, which letters
    // outside ASCII can have.
    for (size_t i = path.size() - 3; i < path.size(); ++i)
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    return extension == "exe" || extension == "com" || extension == "bat" || extension == "cmd";
}

bool IsPlaceholderWord(const std::string& word) {
    return word.find("%1") != std::string::npos || word.find("%2") != std::string::npos;
}

// A filled path goes in quotes when a blank would split it, unless the setting's own
// quotes already hold it.
std::string ArgumentText(const std::string& value, bool insideQuotes) {
    if (insideQuotes)
        return value;
    // An empty value is quoted too, so that it still counts as an argument.
    bool blank = value.empty() || std::any_of(value.begin(), value.end(), IsBlank);
    return blank ? Quoted(value) : value;
}

} // namespace

ToolTemplate SplitToolTemplate(const std::string& setting, const FileTest& isFile) {
    const std::string text = Trim(setting);
    ToolTemplate tool;
    // A leading quote settles the program without any file test. If the closing quote is missing,
    // all the remaining text is the program and there are no arguments.
    if (!text.empty() && text[0] == '"') {
        size_t close = text.find('"', 1);
        tool.program = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        tool.arguments = close == std::string::npos ? std::string() : Trim(text.substr(close + 1));
        return tool;
    }
    // Word ends, in order; the first word is the fallback program.
    size_t firstEnd = std::string::npos;
    // An unquoted path may contain blanks, so the candidate grows word by word until it looks like
    // a program. For "C:\Program Files\diff.exe %1", "C:\Program" is tried first, then "C:\Program
    // Files\diff.exe" matches by its extension and "%1" is left as the arguments. If nothing
    // matches, the first word is the program.
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        // A program path cannot reach past a placeholder, so the search ends here.
        if (IsPlaceholderWord(text.substr(start, end - start)))
            break;
        if (firstEnd == std::string::npos)
            firstEnd = end;
        const std::string candidate = text.substr(0, end);
        if (EndsWithProgramExtension(candidate) || isFile(candidate) || isFile(candidate + ".exe")) {
            firstEnd = end;
            break;
        }
        start = end;
        while (start < text.size() && IsBlank(text[start]))
            ++start;
    }
    if (firstEnd == std::string::npos)
        return tool; // nothing but placeholders: no program
    tool.program = text.substr(0, firstEnd);
    tool.arguments = Trim(text.substr(firstEnd));
    return tool;
}

ToolCommand BuildToolCommand(const std::string& toolTemplate, const std::vector<std::string>& revisionPaths,
                             const std::string& workingFile, ToolLaunch kind, const FileTest& isFile) {
    const ToolTemplate tool = SplitToolTemplate(toolTemplate, isFile);
    // What each placeholder stands for; a null one is dropped.
    const std::string* first = nullptr;
    // With DiffWithLocal %1 is the working file and %2 the first revision; with Diff they are the
    // first two revisions. Other kinds leave both null, so their placeholders vanish and the paths
    // are appended instead.
    const std::string* second = nullptr;
    if (kind == ToolLaunch::DiffWithLocal) {
        first = &workingFile;
        second = revisionPaths.empty() ? nullptr : &revisionPaths[0];
    } else if (kind == ToolLaunch::Diff) {
        first = revisionPaths.size() > 0 ? &revisionPaths[0] : nullptr;
        second = revisionPaths.size() > 1 ? &revisionPaths[1] : nullptr;
    }

    std::string filled;
    bool insideQuotes = false, usedFirst = false, usedSecond = false;
    for (size_t i = 0; i < tool.arguments.size(); ++i) {
        const char c = tool.arguments[i];
        const bool placeholder = c == '%' && i + 1 < tool.arguments.size() &&
                                 (tool.arguments[i + 1] == '1' || tool.arguments[i + 1] == '2');
        if (!placeholder) {
            if (c == '"')
                insideQuotes = !insideQuotes;
            filled += c;
            continue;
        }
        const bool isFirst = tool.arguments[i + 1] == '1';
        // A placeholder counts as used even when it has no value and adds nothing.
        const std::string* value = isFirst ? first : second;
        (isFirst ? usedFirst : usedSecond) = true;
        if (value)
            filled += ArgumentText(*value, insideQuotes);
        ++i;
    }

    std::vector<std::string> unplaced;
    // Without any placeholders the revision goes before the working file, the reverse of the %1
    // and %2 numbering.
    if (kind == ToolLaunch::DiffWithLocal) {
        if (second && !usedSecond)
            unplaced.push_back(*second);
        if (!usedFirst)
            unplaced.push_back(workingFile);
    } else {
        // Diff fills %1 and %2 from the front of the list; whatever they did not take follows.
        for (size_t k = 0; k < revisionPaths.size(); ++k) {
            // With paths a and b and the arguments "%2", b is filled in and a is still free, so
            // the tool gets b and then a.
            bool taken = kind == ToolLaunch::Diff && ((k == 0 && usedFirst) || (k == 1 && usedSecond));
            if (!taken)
                unplaced.push_back(revisionPaths[k]);
        }
    }

    ToolCommand command;
    command.program = tool.program;
    command.commandLine = Quoted(tool.program);
    // Dropped placeholders can leave blanks at the ends, or nothing but blanks.
    filled = Trim(filled);
    if (!filled.empty())
        command.commandLine += " " + filled;
    for (const std::string& path : unplaced)
        command.commandLine += " " + ArgumentText(path, false);
    return command;
}

// A Windows edit box breaks lines only at "\r\n", so a lone "\n" gets its "\r" while existing
// pairs stay: "a\nb\r\nc" becomes "a\r\nb\r\nc".
std::string CommentForEditBox(const std::string& comment) {
    std::string text;
    for (size_t i = 0; i < comment.size(); ++i) {
        if (comment[i] == '\n' && (i == 0 || comment[i - 1] != '\r'))
            text += '\r';
        text += comment[i];
    }
    return text;
}

// Drops a "\r" only directly before "\n"; a lone one is kept. A comment that held "\r\n" before it
// was shown therefore comes back with "\n".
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
