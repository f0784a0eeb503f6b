// The texts of comments and templates, and the checked-out rule, without Win32
// (built natively under the sanitizers).
#include "api/StatusRules.h"
#include "ui/CommentText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommentText, LineEndsForTheEditAndForCvs) {
    struct Case {
        std::string given, forEdit, forCvs;
    } cases[] = {
        {"", "", ""},
        {"one line", "one line", "one line"},
        {"a\nb", "a\r\nb", "a\nb"},
        {"a\r\nb\r\n", "a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\r\nb", "a\nb"},
        {"a\n\nb", "a\r\n\r\nb", "a\n\nb"},
        {"a\r\n\r\nb", "a\r\n\r\nb", "a\n\nb"},
        {"\r\n", "\r\n", "\n"},
        {"mixed\r\nends\nand\rlone", "mixed\r\nends\r\nand\r\nlone", "mixed\nends\nand\nlone"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.forEdit, TextForEdit(c.given)) << c.given;
        EXPECT_EQ(c.forCvs, TextFromEdit(c.given)) << c.given;
        // What the edit shows comes back to cvs as the same lines.
        EXPECT_EQ(c.forCvs, TextFromEdit(TextForEdit(c.given))) << c.given;
    }
}

TEST(CommentText, TemplateBodies) {
    struct Case {
        std::string text, body;
    } cases[] = {
        {"Title\nBody", "Body"},
        {"Title\nline 1\r\nline 2", "line 1\r\nline 2"},
        {"\n\nTitle\nBody", "Body"},
        {"No body", ""},
        {"Title\n", ""},
        {"", ""},
        {"\n\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.body, TemplateBody(c.text)) << c.text;
    EXPECT_TRUE(StartsWithNoCase("Zeta fix", "zeta"));
    EXPECT_TRUE(StartsWithNoCase("Zeta fix", ""));
    EXPECT_FALSE(StartsWithNoCase("Zeta", "Zeta fix"));
    EXPECT_FALSE(StartsWithNoCase("Alpha", "Zeta"));
}

TEST(StatusRules, CheckedOutAndReadOnlySigns) {
    struct Case {
        bool unmodified, readOnly, archive, baseCopy;
        bool checkedOut, makeReadOnly;
    } cases[] = {
        // unmod  ro     arch   base   -> out    make read-only
        {true, false, true, false, false, true},  // fresh from cvs
        {true, true, true, false, false, false},  // fresh, already read-only
        {false, true, true, false, true, false},  // edited (time moved)
        {false, false, true, false, true, false}, // edited, writable
        {true, true, true, true, true, false},    // pristine copy
        {true, false, false, false, true, false}, // the provider's marker
        {true, true, false, false, false, false}, // read-only without archive: not the marker
    };
    for (const Case& c : cases) {
        status::FileSigns signs;
        signs.exists = true;
        signs.unmodified = c.unmodified;
        signs.readOnly = c.readOnly;
        signs.archive = c.archive;
        int asked = 0;
        bool out = status::IsCheckedOut(signs, [&] {
            ++asked;
            return c.baseCopy;
        });
        EXPECT_EQ(c.checkedOut, out) << c.unmodified << c.readOnly << c.archive << c.baseCopy;
        EXPECT_EQ(c.makeReadOnly, status::ShouldMakeReadOnly(signs)) << c.unmodified << c.readOnly << c.archive;
        // The pristine copy, which may cost a query, is asked only when the cheap signs
        // leave the answer open.
        EXPECT_EQ(c.unmodified && (c.readOnly || c.archive) ? 1 : 0, asked)
            << c.unmodified << c.readOnly << c.archive;
    }
    status::FileSigns missing;
    EXPECT_FALSE(status::ShouldMakeReadOnly(missing));
}

} // namespace
