// response_parser.h - the incremental parser of server responses.
//   Response        one parsed response with its extra lines and file transmission
//   ParseLimits     bounds applied to every length the server sends
//   parse_response  bytes in, one response (or "need more", or "malformed") out
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvs {

struct Response {
    std::string name;               // "Updated", "M", "ok", ...
    std::string arg;                // the rest of the first line (after one blank)
    std::vector<std::string> lines; // the extra lines that this response carries
    bool has_file = false;
    std::string data; // the file transmission, when has_file (unless left to the reader)
    uint64_t file_size = 0; // its length in bytes
    // A text line (M, LOGM, E) longer than one protocol line may be: arg is one
    // piece of it and the line goes on in the next response of the same name.
    bool continues = false;
};

struct ParseLimits {
    size_t max_line = 1 << 20;      // one protocol line, in bytes
    uint64_t max_file = 1ull << 30; // one file transmission held in memory, in bytes (fits a 32-bit process)
    // The response ends with the length line: the caller reads the file_size
    // bytes of the file itself (so they can go to disk without being held), and
    // the length may then reach max_file_apart.
    bool file_apart = false;
    uint64_t max_file_apart = 1ull << 40;
};

enum class ParseStatus { Complete, NeedMore, Malformed };

struct ParseResult {
    ParseStatus status = ParseStatus::NeedMore;
    size_t consumed = 0;    // Complete: bytes that made the response
    size_t need = 0;        // NeedMore: the smallest total input that could complete it
    bool line_open = false; // NeedMore: waiting for the end of a line (not for file bytes)
    std::string error;      // Malformed: why
};

// Grammar (one response):
//   response   = name [" " arg] LF extra
//   extra      = the extra lines the name calls for (see the table in the source),
//                then, for file-carrying names, mode LF length LF <length bytes>
//   length     = 1*DIGIT, at most limits.max_file (max_file_apart with file_apart;
//                a leading "z" is refused: we never offer gzip-file-contents)
// The parser does no I/O and keeps no state: call it again with more bytes after
// NeedMore. Unknown names are Malformed, since we listed the ones we accept.
ParseResult parse_response(const char* data, size_t size, Response& out, const ParseLimits& limits = {});

// The names sent in our Valid-responses request.
const char* valid_responses();

} // namespace cvs
