/*
 * Turns the front of a byte buffer into one response, guided by a table that says what follows
 * each name. The first line gives the name and argument, then come the extra lines and, for names
 * that carry a file, a length line and the file bytes. Each call begins again at the first byte,
 * so the caller keeps its bytes until Complete tells how many to drop. Any length from the server
 * is checked against the limits before it is used.
 */
#include "response_parser.h"

#include <cstring>

#include "base.h"

namespace cvs {
namespace {

// How many extra lines follow the first line, and whether a mode line and a file
// transmission come after them.
struct Shape {
    const char* name;
    // The mode line is not counted here, but it is stored with the others: "Updated" has 2 and
    // ends up with three entries in Response::lines, the mode last.
    int extra_lines;
    bool mode_and_file; // mode LF, then the file
    bool file_only;     // the file without a mode line
};

// Keep this in step with valid_responses(): a name announced there but absent here makes the
// parser refuse the reply as malformed.
const Shape kShapes[] = {
    {"ok", 0, false, false},
    {"error", 0, false, false},
    {"Valid-requests", 0, false, false},
    {"Force-gzip", 0, false, false},
    {"Checked-in", 2, false, false},
    {"New-entry", 2, false, false},
    {"Checksum", 0, false, false},
    {"Copy-file", 2, false, false},
    {"Updated", 2, true, false},
    {"Created", 2, true, false},
    {"Update-existing", 2, true, false},
    {"Merged", 2, true, false},
    {"Rcs-diff", 2, true, false},
    {"Patched", 2, true, false},
    {"Mode", 0, false, false},
    {"Mod-time", 0, false, false},
    {"Removed", 1, false, false},
    {"Remove-entry", 1, false, false},
    {"Set-static-directory", 1, false, false},
    {"Clear-static-directory", 1, false, false},
    {"Set-sticky", 2, false, false},
    {"Clear-sticky", 1, false, false},
    {"Edit-file", 1, false, false},
    {"Template", 1, false, true},
    {"Clear-template", 1, false, false},
    {"Notified", 1, false, false},
    {"Module-expansion", 0, false, false},
    {"Wrapper-rcsOption", 0, false, false},
    {"M", 0, false, false},
    {"Mbinary", 0, false, true},
    {"LOGM", 0, false, false},
    {"E", 0, false, false},
    {"F", 0, false, false},
    {"MT", 0, false, false},
};

const Shape* find_shape(const std::string& name) {
    for (const Shape& s : kShapes)
        if (name == s.name)
            return &s;
    return nullptr;
}

// Reads one LF-terminated line starting at pos.
enum class LineStatus { Ok, NeedMore, TooLong };
// pos moves past the line feed only on Ok; the line is stored without it, and a carriage return
// before it would stay.
LineStatus read_line(const char* data, size_t size, size_t& pos, const ParseLimits& limits,
                     std::string& line) {
    size_t avail = size - pos;
    // One byte more than the bound is scanned, to leave room for the line feed. With max_line 4,
    // "abcd\n" is accepted, "abcd" needs more and "abcde" is too long.
    size_t scan = avail < limits.max_line + 1 ? avail : limits.max_line + 1;
    const void* lf = std::memchr(data + pos, '\n', scan);
    if (!lf)
        return avail > limits.max_line ? LineStatus::TooLong : LineStatus::NeedMore;
    size_t len = static_cast<const char*>(lf) - (data + pos);
    line.assign(data + pos, len);
    pos += len + 1;
    return LineStatus::Ok;
}

ParseResult need(size_t n, bool line_open = true) {
    ParseResult r;
    r.status = ParseStatus::NeedMore;
    r.need = n;
    r.line_open = line_open;
    return r;
}

ParseResult bad(std::string why) {
    ParseResult r;
    r.status = ParseStatus::Malformed;
    r.error = std::move(why);
    return r;
}

} // namespace

const char* valid_responses() {
    return "ok error Valid-requests Force-gzip Checked-in New-entry Checksum Copy-file Updated Created "
           "Update-existing Merged Rcs-diff Patched Mode Mod-time Removed Remove-entry Set-static-directory "
           "Clear-static-directory Set-sticky Clear-sticky Edit-file Template Clear-template Notified "
           "Module-expansion Wrapper-rcsOption M Mbinary LOGM E F MT";
}

ParseResult parse_response(const char* data, size_t size, Response& out, const ParseLimits& limits) {
    size_t pos = 0;
    std::string first;
    switch (read_line(data, size, pos, limits, first)) {
    case LineStatus::NeedMore:
        // Nothing tells where an open line will end, so one more byte is the smallest total that
        // could complete it.
        return need(size + 1);
    case LineStatus::TooLong:
        return bad("response line too long");
    case LineStatus::Ok:
        break;
    }
    // Only the first blank splits: "M a b" gives "M" and "a b". Without a blank, npos makes substr
    // take the whole line as the name.
    size_t blank = first.find(' ');
    // From here on out is filled step by step, so after NeedMore or Malformed it may hold half a
    // response; use it only on Complete.
    out = Response{};
    out.name = first.substr(0, blank);
    if (blank != std::string::npos)
        out.arg = first.substr(blank + 1);
    const Shape* shape = find_shape(out.name);
    if (!shape) {
        // Cut short so that a line of garbage does not fill the error message.
        std::string shown = out.name.substr(0, 40);
        return bad("unexpected response from server: \"" + shown + "\"");
    }
    int lines = shape->extra_lines + (shape->mode_and_file ? 1 : 0);
    for (int i = 0; i < lines; ++i) {
        std::string line;
        switch (read_line(data, size, pos, limits, line)) {
        case LineStatus::NeedMore:
            return need(size + 1);
        case LineStatus::TooLong:
            return bad("response line too long in " + out.name);
        case LineStatus::Ok:
            break;
        }
        out.lines.push_back(std::move(line));
    }
    if (shape->mode_and_file || shape->file_only) {
        std::string length_line;
        switch (read_line(data, size, pos, limits, length_line)) {
        case LineStatus::NeedMore:
            return need(size + 1);
        case LineStatus::TooLong:
            return bad("file length line too long in " + out.name);
        case LineStatus::Ok:
            break;
        }
        uint64_t length = 0;
        // The bound depends on where the bytes will go: a file copied into out.data has the one
        // for memory, a file left to the caller the larger one.
        uint64_t most = limits.file_apart ? limits.max_file_apart : limits.max_file;
        if (!parse_length(length_line, most, length))
            return bad("invalid file length in " + out.name + " response");
        out.has_file = true;
        out.file_size = length;
        // consumed ends at the length line and data stays empty. The caller must take file_size
        // bytes before it parses again, or the file's content would be read as a response.
        if (limits.file_apart) {
            ParseResult r;
            r.status = ParseStatus::Complete;
            r.consumed = pos;
            return r;
        }
        // Here the total is known: with 30 bytes up to the length line and a file of 100, need is
        // 130. line_open is false, so the caller can wait for that total without looking for a
        // line feed.
        if (size - pos < length)
            return need(pos + static_cast<size_t>(length), false);
        out.data.assign(data + pos, static_cast<size_t>(length));
        pos += static_cast<size_t>(length);
    }
    ParseResult r;
    r.status = ParseStatus::Complete;
    r.consumed = pos;
    return r;
}

} // namespace cvs
