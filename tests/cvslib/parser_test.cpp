// The response parser: complete responses, every split point, and the inputs a
// hostile or broken server can send.
#include <gtest/gtest.h>

#include "response_parser.h"

using cvs::parse_response;
using cvs::ParseLimits;
using cvs::ParseStatus;
using cvs::Response;

namespace {

// One response of every part: name and argument, three extra lines, a byte count and the data. The
// count of 12 covers "hello" and "world" with their line ends.
const std::string kUpdated = "Updated mod/\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=r,o=r\n12\nhello\nworld\n";

TEST(ResponseParser, ReadsFileCarryingResponseWithExtraLinesAndData) {
    Response r;
    std::string input = kUpdated + "ok\n";
    auto p = parse_response(input.data(), input.size(), r);
    ASSERT_EQ(p.status, ParseStatus::Complete);
    // Parsing stops right before "ok", so the caller can start the next response at this offset.
    EXPECT_EQ(p.consumed, kUpdated.size());
    EXPECT_EQ(r.name, "Updated");
    EXPECT_EQ(r.arg, "mod/");
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "mod/a.txt");
    EXPECT_EQ(r.lines[1], "/a.txt/1.1///");
    EXPECT_EQ(r.lines[2], "u=rw,g=r,o=r");
    EXPECT_TRUE(r.has_file);
    EXPECT_EQ(r.data, "hello\nworld\n");
}

// Cuts each response at every length from 0 to one byte short. A need no larger than n would let a
// caller that waits for that many bytes try again with the same input forever.
TEST(ResponseParser, EveryProperPrefixNeedsMoreAndAsksForMoreThanItHas) {
    const std::string inputs[] = {kUpdated,
                                  "M some text\n",
                                  "Set-sticky sub/\nmod/sub/\nTbranch\n",
                                  "Copy-file ./\nmod/a.txt\n.#a.txt.1.2\n",
                                  std::string("Mbinary\n3\n\0\1\2", 13),
                                  "Template ./\nmod/\n4\nabc\n"};
    for (const std::string& input : inputs) {
        for (size_t n = 0; n < input.size(); ++n) {
            Response r;
            auto p = parse_response(input.data(), n, r);
            ASSERT_EQ(p.status, ParseStatus::NeedMore) << input << " cut at " << n;
            EXPECT_GT(p.need, n);
        }
        Response r;
        EXPECT_EQ(parse_response(input.data(), input.size(), r).status, ParseStatus::Complete) << input;
    }
}

// Small limits put the cases just past the edge: 1001 bytes against 1000, and 65 characters
// without a line end against 64. Such a line has to be refused instead of answered with NeedMore,
// or the caller would keep buffering it without end.
TEST(ResponseParser, RefusesWhatAServerMustNotSend) {
    ParseLimits limits;
    limits.max_line = 64;
    limits.max_file = 1000;
    struct Case {
        const char* what;
        std::string input;
    } cases[] = {
        {"unknown response", "Launch-missiles now\n"},
        {"length beyond the bound", "Updated ./\nmod/a\n/a/1.1///\nu=rw\n1001\n"},
        {"huge length", "Updated ./\nmod/a\n/a/1.1///\nu=rw\n99999999999999999999999\n"},
        {"negative length", "Updated ./\nmod/a\n/a/1.1///\nu=rw\n-5\n"},
        {"length with junk", "Updated ./\nmod/a\n/a/1.1///\nu=rw\n12abc\n"},
        {"compressed file we never offered", "Updated ./\nmod/a\n/a/1.1///\nu=rw\nz12\n"},
        {"empty length", "Mbinary\n\n"},
        {"first line without end", std::string(65, 'M')},
        {"extra line without end", "Checked-in ./\n" + std::string(80, 'x')},
    };
    for (const Case& c : cases) {
        Response r;
        auto p = parse_response(c.input.data(), c.input.size(), r, limits);
        EXPECT_EQ(p.status, ParseStatus::Malformed) << c.what;
        EXPECT_FALSE(p.error.empty()) << c.what;
    }
}

TEST(ResponseParser, KeepsBinaryDataAndTheRestOfTheLineExactly) {
    // The explicit size of 34 keeps the zero byte from ending the string early: 15 bytes for the
    // Mbinary response and 19 for the E line.
    std::string input("Mbinary\n5\na\0b\r\nE  two blanks kept\n", 34);
    Response r;
    auto p = parse_response(input.data(), input.size(), r);
    ASSERT_EQ(p.status, ParseStatus::Complete);
    EXPECT_EQ(r.data, std::string("a\0b\r\n", 5));
    Response e;
    auto q = parse_response(input.data() + p.consumed, input.size() - p.consumed, e);
    ASSERT_EQ(q.status, ParseStatus::Complete);
    EXPECT_EQ(e.name, "E");
    // Only the first blank separates name and argument; the second belongs to the text.
    EXPECT_EQ(e.arg, " two blanks kept");
}

} // namespace
