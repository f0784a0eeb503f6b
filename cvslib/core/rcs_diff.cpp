/*
 * Builds the new text in one forward pass over the original. Each command first copies the
 * untouched lines before its place, then either skips original lines or appends lines taken from
 * the script itself; what is left of the original follows at the end. The cursor cannot go back,
 * so a command that points behind it ends the whole run with nullopt.
 */
#include "rcs_diff.h"

#include <cstring>

#include "base.h"

namespace cvs {
namespace {

// The end of the line that starts at pos (past its line feed), or npos at the end.
size_t line_end(const std::string& s, size_t pos) {
    // npos means that no line is left, not that the last one lacks its line feed: "a\nb" gives 2
    // from 0, 3 from 2 and npos from 3.
    if (pos >= s.size())
        return std::string::npos;
    size_t lf = s.find('\n', pos);
    return lf == std::string::npos ? s.size() : lf + 1;
}

// Walks the original text line by line, copying or dropping.
class Cursor {
public:
    explicit Cursor(const std::string& text) : text_(text) {}
    uint64_t line() const { return line_; }
    // A null out drops the lines instead of copying them. On false, the lines before the end of
    // the text have already been passed and copied, so the caller must give up its output.
    bool pass(uint64_t lines, std::string* out) {
        for (; lines > 0; --lines) {
            size_t end = line_end(text_, pos_);
            if (end == std::string::npos)
                return false;
            if (out)
                out->append(text_, pos_, end - pos_);
            pos_ = end;
            ++line_;
        }
        return true;
    }
    void rest(std::string& out) const { out.append(text_, pos_, std::string::npos); }

private:
    const std::string& text_;
    size_t pos_ = 0;
    uint64_t line_ = 0;
};

struct Command {
    char op = 0;
    uint64_t at = 0, count = 0;
};

bool parse_command(const std::string& line, Command& c) {
    if (line.size() < 4 || (line[0] != 'a' && line[0] != 'd'))
        return false;
    size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return false;
    c.op = line[0];
    const uint64_t limit = 1ull << 40;
    // For "d12 3" the blank is at 3, so the two numbers are cut as "12" and "3".
    return parse_length(line.substr(1, blank - 1), limit, c.at) &&
           parse_length(line.substr(blank + 1), limit, c.count) && c.count > 0;
}

} // namespace

std::optional<std::string> apply_rcs_diff(const std::string& text, const std::string& script) {
    std::string out;
    out.reserve(text.size() + script.size());
    Cursor original(text);
    size_t pos = 0;
    while (pos < script.size()) {
        size_t lf = script.find('\n', pos);
        if (lf == std::string::npos)
            return std::nullopt;
        Command c;
        if (!parse_command(script.substr(pos, lf - pos), c))
            return std::nullopt;
        pos = lf + 1;
        if (c.op == 'd') {
            if (c.at == 0 || c.at - 1 < original.line() || !original.pass(c.at - 1 - original.line(), &out) ||
                !original.pass(c.count, nullptr))
                return std::nullopt;
            continue;
        }
        // "a" names the line to add after, so that line is copied too, and 0 adds before the first
        // line. After "d5 2", "a6 1" copies nothing and puts its line where the dropped ones were.
        if (c.at < original.line() || !original.pass(c.at - original.line(), &out))
            return std::nullopt;
        // The added lines are taken by count, so one that looks like a command is still text.
        for (uint64_t i = 0; i < c.count; ++i) {
            size_t end = line_end(script, pos);
            if (end == std::string::npos)
                return std::nullopt;
            // Only the very last line of the script may lack its line feed.
            if (script[end - 1] != '\n' && i + 1 != c.count)
                return std::nullopt;
            out.append(script, pos, end - pos);
            pos = end;
        }
    }
    original.rest(out);
    return out;
}

} // namespace cvs
