/*
 * Splits the body off a template, rewrites text with CRLF or LF line ends, and tests for a prefix
 * without regard to case.
 */
#include "ui/CommentText.h"

#include <cctype>

std::string TemplateBody(const std::string& templateText) {
    size_t start = templateText.find_first_not_of('\n');
    if (start == std::string::npos)
        return std::string();
    // For "\nFix\nbody" start is 1 and end is 4, which leaves "body"; a template with a title
    // alone has an empty body.
    size_t end = templateText.find('\n', start);
    return end == std::string::npos ? std::string() : templateText.substr(end + 1);
}

namespace {
// Calls line(text) for each line and lineEnd() between lines, whatever ends them.
template <class Line, class LineEnd> void ForEachLine(const std::string& text, Line line, LineEnd lineEnd) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        line(text.substr(start, i - start));
        lineEnd();
        // Takes CRLF as one line end; otherwise "a\r\nb" would gain an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Runs even when nothing is left, so "a\n" gives "a" and an empty line and keeps its final
    // line end.
    line(text.substr(start));
}

std::string WithLineEnds(const std::string& text, const char* lineEnd) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    ForEachLine(
        text, [&](const std::string& part) { result += part; }, [&] { result += lineEnd; });
    return result;
}
} // namespace

std::string TextForEdit(const std::string& text) {
    return WithLineEnds(text, "\r\n");
}

std::string TextFromEdit(const std::string& text) {
    return WithLineEnds(text, "\n");
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size())
        return false;
    // The casts matter: std::tolower is undefined for negative char values.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}
