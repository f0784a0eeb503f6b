// CCVSModuleItem and the parser of "ls -e" listings, with the listings the library printed
// for a real server (fixtures/*.txt, recorded by the integration test's ListModules case).
#include "operations/ModuleListing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
struct Item {
    std::string path, name, revision, date;
    bool operator==(const Item& o) const {
        return path == o.path && name == o.name && revision == o.revision && date == o.date;
    }
};
std::ostream& operator<<(std::ostream& out, const Item& i) {
    return out << "{" << i.path << " | " << i.name << " | " << i.revision << " | " << i.date << "}";
}
std::vector<Item> Items(const std::vector<CCVSModuleItem>& items) {
    std::vector<Item> result;
    for (const CCVSModuleItem& i : items)
        result.push_back({i.m_path, i.m_name, i.m_revision, i.m_date});
    return result;
}

TEST(ModuleItem, ConstructionJoinsPrefixAndName) {
    struct Case {
        const char* name;
        const char* revision;
        const char* prefix;
        const char* path;
    } cases[] = {
        {"lib", "", "src/", "src/lib"},
        {"lib", "", "src", "src/lib"}, // a folder gets its "/" even when the prefix lacks it
        {"a.c", "1.2", "src", "srca.c"}, // a file does not: callers pass prefixes with "/"
        {"a.c", "1.2", "src/", "src/a.c"},
        {"lib", "", ".", "lib"},
        {"a.c", "1.1", ".", "a.c"},
        {"lib", "", "", "lib"},
        {"lib\\deep\\c.c", "1.1", "src/", "src/lib/deep/c.c"},
    };
    for (const Case& c : cases) {
        CCVSModuleItem item(c.name, c.revision, "date", c.prefix);
        EXPECT_EQ(c.path, item.m_path) << c.name << " " << c.prefix;
        EXPECT_EQ(c.name, item.m_name);
        EXPECT_EQ(*c.revision == '\0', item.IsDirectory());
    }
    EXPECT_EQ("", ModuleListingPrefix(""));
    EXPECT_EQ("", ModuleListingPrefix("."));
    EXPECT_EQ("src/", ModuleListingPrefix("src"));
    EXPECT_EQ("src/", ModuleListingPrefix("src/"));
}

const char kOneLevel[] =
    "/a.c/1.1.1.1/Tue Dec 15 11:25:07 2026//\n"
    "/Data.c/1.3/Tue Dec 15 11:25:07 2026//Tbranch\n"
    "D/Docs////\n"
    "D/lib////\n";

const char kRecursive[] =
    "src:\n"
    "/a.c/1.1.1.1/Tue Dec 15 11:25:07 2026//\n"
    "D/empty////\n"
    "D/lib////\n"
    "\n"
    "src/empty:\n"
    "\n"
    "src/lib:\n"
    "/b.c/1.2/Tue Dec 15 11:25:08 2026//\n"
    "D/deep////\n"
    "\n"
    "src/lib/deep:\n"
    "/c.c/1.1/Tue Dec 15 11:25:09 2026//\n";

TEST(ModuleListing, FilesAndFoldersOfOneLevel) {
    const std::string date = "Tue Dec 15 11:25:07 2026";
    // Files come before folders, and a name beginning with "D" is no folder mark.
    EXPECT_EQ((std::vector<Item>{{"src/a.c", "a.c", "1.1.1.1", date},
                                 {"src/Data.c", "Data.c", "1.3", date},
                                 {"src/Docs", "Docs", "", ""},
                                 {"src/lib", "lib", "", ""}}),
              Items(ParseModuleListing(kOneLevel, "src", false)));
    EXPECT_EQ((std::vector<Item>{{"Docs", "Docs", "", ""}, {"lib", "lib", "", ""}}),
              Items(ParseModuleListing(kOneLevel, "", true)));
    EXPECT_EQ((std::vector<Item>{{"Docs", "Docs", "", ""}, {"lib", "lib", "", ""}}),
              Items(ParseModuleListing(kOneLevel, ".", true)));
    // A file that follows a folder line in the same listing is still the module's own.
    EXPECT_EQ((std::vector<Item>{{"m/lib", "lib", "", ""}, {"m/z.c", "z.c", "1.1", "d"}}),
              Items(ParseModuleListing("D/lib////\n/z.c/1.1/d//\n", "m/", false)));
}

TEST(ModuleListing, RecursiveListingsNameEveryEntryBelowItsHeader) {
    EXPECT_EQ((std::vector<Item>{{"src/a.c", "a.c", "1.1.1.1", "Tue Dec 15 11:25:07 2026"},
                                 {"src/empty", "empty", "", ""},
                                 {"src/lib", "lib", "", ""},
                                 {"src/lib/b.c", "lib\\b.c", "1.2", "Tue Dec 15 11:25:08 2026"},
                                 {"src/lib/deep", "lib\\deep", "", ""},
                                 {"src/lib/deep/c.c", "lib\\deep\\c.c", "1.1", "Tue Dec 15 11:25:09 2026"}}),
              Items(ParseModuleListing(kRecursive, "src", false)));
    EXPECT_EQ((std::vector<Item>{{"src/empty", "empty", "", ""},
                                 {"src/lib", "lib", "", ""},
                                 {"src/lib/deep", "lib\\deep", "", ""}}),
              Items(ParseModuleListing(kRecursive, "src/", true)));
    // From the top: headers are paths from the top, "." is the top itself.
    const char top[] = ".:\nD/CVSROOT////\nD/src////\n\nCVSROOT:\n/config/1.1/d//\n\nsrc:\n/a.c/1.1/d//\n";
    EXPECT_EQ((std::vector<Item>{{"CVSROOT", "CVSROOT", "", ""},
                                 {"src", "src", "", ""},
                                 {"CVSROOT/config", "CVSROOT\\config", "1.1", "d"},
                                 {"src/a.c", "src\\a.c", "1.1", "d"}}),
              Items(ParseModuleListing(top, "", false)));
    // A module whose name begins with "D": its header is no folder line.
    EXPECT_EQ((std::vector<Item>{{"Docs/x.txt", "x.txt", "1.1", "d"}, {"Docs/D1", "D1", "", ""},
                                 {"Docs/D1/y.txt", "D1\\y.txt", "1.1", "d"}}),
              Items(ParseModuleListing("Docs:\n/x.txt/1.1/d//\nD/D1////\n\nDocs/D1:\n/y.txt/1.1/d//\n", "Docs",
                                       false)));
}

TEST(ModuleListing, MalformedLinesAreSkippedAndNothingBreaks) {
    std::string hostile = "garbage\n/\n//\nD/\nD//////\n/noversion//d//\r\n" + std::string(1200, '/') +
                          "\n/" + std::string(1100, 'x') + "/1.1/d//\n" + std::string("\0/a/1/d//\n", 10) +
                          "/ok.c/1.1/d//\r\n/last.c/1.2/d";
    std::vector<Item> items = Items(ParseModuleListing(hostile, "m", false));
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ((Item{"m/ok.c", "ok.c", "1.1", "d"}), items[0]);
    EXPECT_EQ((Item{"m/last.c", "last.c", "1.2", "d"}), items[1]);
    EXPECT_TRUE(ParseModuleListing("", "m", false).empty());
    EXPECT_TRUE(ParseModuleListing("\n\n\n", "m", true).empty());
    // Random bytes: no crash, no item without a name.
    unsigned seed = 12345;
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            const char alphabet[] = "/D:\n\r.ab1 \\";
            bytes += alphabet[(seed >> 16) % (sizeof(alphabet) - 1)];
        }
        for (const CCVSModuleItem& item : ParseModuleListing(bytes, round % 2 ? "m" : "", round % 3 == 0))
            EXPECT_FALSE(item.m_name.empty());
    }
}

TEST(ModuleListing, LinesUpToTheLimitAreReadAndLongerOnesSkipped) {
    // A file line is "/" name "/1.1/d//", nine characters around the name, and a folder line
    // "D/" name "////", six. The limit counts the line without its CR.
    const std::string file999(999 - 9, 'a'), file1000(1000 - 9, 'b');
    const std::string folder999(999 - 6, 'c'), folder1000(1000 - 6, 'd');
    struct Case {
        std::string line;
        std::string name; // empty when the line is skipped
    } cases[] = {
        {"/" + file999 + "/1.1/d//\n", file999},
        {"/" + file999 + "/1.1/d//\r\n", file999},
        {"/" + file999 + "/1.1/d//", file999},
        {"/" + file1000 + "/1.1/d//\n", ""},
        {"/" + file1000 + "/1.1/d//", ""},
        {"D/" + folder999 + "////\n", folder999},
        {"D/" + folder1000 + "////\n", ""},
    };
    for (const Case& c : cases) {
        std::vector<CCVSModuleItem> items = ParseModuleListing("/first.c/1.2/d//\n" + c.line, "m", false);
        ASSERT_EQ(c.name.empty() ? 1u : 2u, items.size()) << c.line.size();
        EXPECT_EQ("m/first.c", items.front().m_path);
        if (!c.name.empty())
            EXPECT_EQ(c.name, items.back().m_name);
    }
}

std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(LISTING_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What the library printed for smallmod-like trees on the loopback server (see
// fixtures/README): every entry of the recursive listing at its true place.
TEST(ModuleListing, ListingsTheLibraryPrintedForARealServer) {
    const std::string flat = ReadFixture("ls-e-tree.txt");
    const std::string recursive = ReadFixture("ls-e-R-tree.txt");
    ASSERT_FALSE(flat.empty());
    ASSERT_FALSE(recursive.empty());
    std::vector<CCVSModuleItem> top = ParseModuleListing(flat, "tree", false);
    std::vector<std::string> paths;
    for (const CCVSModuleItem& item : top)
        paths.push_back(item.m_path + (item.IsDirectory() ? "/" : ""));
    EXPECT_EQ((std::vector<std::string>{"tree/Dfile.txt", "tree/top.txt", "tree/Dsub/", "tree/sub/"}), paths);
    paths.clear();
    for (const CCVSModuleItem& item : ParseModuleListing(recursive, "tree", false))
        paths.push_back(item.m_path + (item.IsDirectory() ? "/" : ""));
    EXPECT_EQ((std::vector<std::string>{"tree/Dfile.txt", "tree/top.txt", "tree/Dsub/", "tree/sub/", "tree/Dsub/d.txt", "tree/sub/s.txt", "tree/sub/deeper/",
                                        "tree/sub/deeper/deep.txt"}),
              paths);
}
} // namespace
