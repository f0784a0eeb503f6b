// Replays the fuzz corpus: through the fuzz target itself, and as the reply of a
// scripted server to an update of a small working copy, which must end with a
// result and never leave a temporary file or change the locally modified file
// unless the server legitimately merged it.
#include <gtest/gtest.h>

#include <filesystem>

#include "base.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> corpus() {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(CVSLIB_CORPUS_DIR))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzCorpus, EveryInputPassesTheTarget) {
    auto files = corpus();
    ASSERT_GE(files.size(), 5u);
    for (const auto& f : files) {
        std::string data = cvstest::read_text(f.string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << f;
    }
}

// The Entries line of one file ("" when it has none).
std::string entry_line_of(const std::string& name) {
    for (const std::string& line : cvs::split(cvstest::read_text("CVS/Entries"), '\n'))
        if (line.compare(0, name.size() + 2, "/" + name + "/") == 0)
            return line;
    return {};
}

TEST(FuzzCorpus, EveryInputAsAServerReplyEndsCleanly) {
    for (const auto& f : corpus()) {
        cvstest::ScratchDir dir;
        cvstest::write_text("CVS/Root", ":pserver:alice@127.0.0.1:2401/repo\n");
        cvstest::write_text("CVS/Repository", "mod\n");
        cvstest::write_text("keep.txt", "local work\n");
        cvstest::write_text("mine.txt", "mine\n");
        cvstest::write_text("CVS/Entries", "/keep.txt/1.1/dummy timestamp//\nD\n");
        cvstest::TestHost host;
        host.vars["CVSLIB_TIMEOUT"] = "1";
        host.scripts = {cvstest::server_greeting() + cvstest::read_text(f.string())};
        int rc = cvstest::run(host, {"update"});
        if (rc != 0) {
            EXPECT_FALSE(host.err_text.empty()) << f;
        }
        for (const auto& name : cvs::sys::list_dir("."))
            EXPECT_EQ(name.find(".#cvstmp"), std::string::npos) << f << " left " << name;
        // keep.txt was sent with its text: only a file response for it may replace
        // it (one that rewrites its entry: the server answers for a text it has
        // seen, as cvs lets it), and a removal keeps a backup copy.
        if (cvstest::read_text("keep.txt") != "local work\n") {
            bool backed_up = cvstest::exists(".#keep.txt.1.1");
            std::string line = entry_line_of("keep.txt");
            bool answered = !line.empty() && line.find("/keep.txt/1.1/dummy timestamp/") == std::string::npos;
            EXPECT_TRUE(backed_up || answered) << f;
        }
        // mine.txt is not under version control, so the server never saw it: no
        // reply may take it without a copy kept aside.
        if (cvstest::read_text("mine.txt") != "mine\n") {
            EXPECT_TRUE(cvstest::exists(".#mine.txt.local")) << f;
        }
    }
}

} // namespace
