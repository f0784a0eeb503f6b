// libFuzzer target: raw bytes as a server's reply. The response parser (and the
// patcher of Rcs-diff change texts) must take any input without a crash, an
// overread or an unbounded allocation, and every response it accepts must be
// consumed exactly. Built as a fuzzer with clang;
// the corpus in tests/cvslib/corpus replays through the same function as a test.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base.h"
#include "cvsroot.h"
#include "entries.h"
#include "rcs_diff.h"
#include "response_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* p = reinterpret_cast<const char*>(data);
    cvs::ParseLimits limits;
    limits.max_line = 4096;
    limits.max_file = 1 << 20;
    size_t pos = 0;
    while (pos < size) {
        cvs::Response r;
        cvs::ParseResult result = cvs::parse_response(p + pos, size - pos, r, limits);
        if (result.status != cvs::ParseStatus::Complete)
            break;
        if (result.consumed == 0 || result.consumed > size - pos)
            throw std::logic_error("parser consumed wrongly");
        for (const std::string& line : r.lines)
            (void)cvs::parse_entry(line);
        pos += result.consumed;
    }
    // The same bytes as a CVSROOT text (the first line) and an Entries line.
    std::string first(p, size);
    first = first.substr(0, first.find('\n'));
    try {
        (void)cvs::parse_cvsroot(first);
    } catch (const cvs::CvsError&) {
    }
    (void)cvs::parse_entry(first);
    // And as an RCS change text applied to the rest.
    std::string all(p, size);
    (void)cvs::apply_rcs_diff(all.substr(first.size()), all);
    return 0;
}
