/*
 * Gets a commit's log message by having the user edit a temporary file. The file starts as a
 * template listing the changed files on "CVS:" lines; after the editor ends it is read back, its
 * line ends are converted and those lines are stripped. A message with any text in it is accepted
 * at once, while a blank one leads to a question whose answer may start another round.
 */
#include "log_message.h"

#include <map>

#include "base.h"
#include "sys.h"

namespace cvs {
namespace {

const char* kRule = "CVS: ----------------------------------------------------------------------\n";
// Names are wrapped so that a line of the template stays within this width.
const size_t kListWidth = 70;

const char* heading(ChangedFile::Kind kind) {
    switch (kind) {
    case ChangedFile::Kind::Added:
        return "Added Files:";
    case ChangedFile::Kind::Modified:
        return "Modified Files:";
    case ChangedFile::Kind::Removed:
        return "Removed Files:";
    }
    return "";
}

// The 6 is the length of "CVS: \t", the tab counted as one, and the 1 is the blank between names.
// With 40 characters on the line, a name of 23 still fits (70) and one of 24 starts a new line. A
// name too long for any line is not cut.
std::string wrapped_names(const std::vector<std::string>& names) {
    std::string out, line;
    for (const std::string& n : names) {
        if (!line.empty() && 6 + line.size() + 1 + n.size() > kListWidth) {
            out += "CVS: \t" + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + n;
    }
    if (!line.empty())
        out += "CVS: \t" + line + "\n";
    return out;
}

// The user's editor works on the system's own line ends.
std::string to_native(const std::string& text) {
    if (!sys::native_crlf())
        return text;
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Drops a CR only where an LF follows; a lone CR stays in the message.
std::string from_native(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

bool only_blanks(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Starts the editor on path; false when it failed (the user is told and asked).
bool run_editor(Host& host, const std::string& editor, const std::string& path, bool& available) {
    std::vector<std::string> argv;
    for (const std::string& word : split(editor, ' '))
        if (!trim(word).empty())
            argv.push_back(trim(word));
    if (argv.empty())
        throw CvsError("no editor to write the log message in (set CVSEDITOR or use -m)");
    // Added after the split, so a path with blanks remains one argument.
    argv.push_back(path);
    std::optional<int> status = host.run_interactive(argv);
    available = status.has_value();
    // Without a status this returns true, so the caller must look at available first.
    return !status || *status == 0;
}

} // namespace

std::string log_message_template(const std::vector<ChangedFile>& files) {
    std::string out = std::string("\n") + kRule + "CVS: Enter Log.  Lines beginning with `CVS:' are removed automatically\n" +
                      "CVS:\nCVS: Committing in .\nCVS:\n";
    for (ChangedFile::Kind kind : {ChangedFile::Kind::Added, ChangedFile::Kind::Modified, ChangedFile::Kind::Removed}) {
        // The map sorts by tag and "" sorts first, so files on the trunk come before the tagged
        // groups, which each get a Tag line.
        std::map<std::string, std::vector<std::string>> by_tag;
        for (const ChangedFile& f : files)
            if (f.kind == kind)
                by_tag[f.tag].push_back(f.path);
        if (by_tag.empty())
            continue;
        out += std::string("CVS: ") + heading(kind) + "\n";
        for (const auto& [tag, names] : by_tag) {
            if (!tag.empty())
                out += "CVS:  Tag: " + tag + "\n";
            out += wrapped_names(names);
        }
    }
    return out + kRule;
}

// Only the start of a line counts: "see CVS: x" is kept. A last line without a line end is handled
// like the others.
std::string strip_template_lines(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(pos, 4, "CVS:") != 0)
            out += text.substr(pos, next - pos);
        pos = next;
    }
    return out;
}

std::string choose_editor(Host& host, const std::string& from_option) {
    if (!from_option.empty())
        return from_option;
    // Host::env gives nullopt for an empty variable as well, so the search moves on to the next
    // name.
    for (const char* name : {"CVSEDITOR", "VISUAL", "EDITOR"})
        if (auto value = host.env(name))
            return *value;
    return sys::default_editor();
}

std::optional<std::string> edit_log_message(Host& host, const std::string& editor,
                                            const std::vector<ChangedFile>& files) {
    const std::string path = sys::new_private_file("cvs", to_native(log_message_template(files)));
    // Removes the temporary file on every way out, the throws included.
    struct Cleanup {
        std::string path;
        ~Cleanup() { sys::remove_file(path); }
    } cleanup{path};
    for (;;) {
        bool available = true;
        bool ran = run_editor(host, editor, path, available);
        if (!available)
            return std::nullopt;
        // A failed editor only brings a warning; the file is still read, and text found in it is
        // accepted.
        if (!ran)
            host.err("cvs commit: warning: editor session failed\n");
        std::string text;
        if (!sys::read_file(path, text))
            throw CvsError("cannot read the log message back from " + path);
        std::string message = strip_template_lines(from_native(text));
        if (!only_blanks(message))
            return message;
        host.out("\nLog message unchanged or not specified\n"
                 "a)bort, c)ontinue, e)dit, !)reuse this message unchanged for remaining dirs\n"
                 "Action: (continue) ");
        // The answer is taken from a variable of the host, not read from the console. Only its
        // first letter counts, and anything but a or e, or no answer, returns the blank message.
        auto answer = host.env("CVSLIB_YESNO");
        std::string a = answer ? trim(*answer) : std::string();
        if (!a.empty() && (a[0] == 'a' || a[0] == 'A'))
            throw CvsError("aborted by user");
        // The next round opens the same file as the user left it; the template is not written
        // again.
        if (!a.empty() && (a[0] == 'e' || a[0] == 'E'))
            continue;
        return message;
    }
}

} // namespace cvs
