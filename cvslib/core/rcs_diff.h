// rcs_diff.h - applying an RCS change text, the body of "Rcs-diff" responses.
#pragma once
#include <optional>
#include <string>

namespace cvs {

// script holds commands as "diff -n" writes them: "dL N" drops N lines from line
// L on, "aL N" adds the N lines that follow it after line L; L counts the lines of
// the original text, and the commands go in ascending order. A line is what
// precedes a line feed (with it), or the unterminated rest of the text. nullopt
// when the script is malformed, out of order, or names lines text does not have.
std::optional<std::string> apply_rcs_diff(const std::string& text, const std::string& script);

} // namespace cvs
