// The status queries over real working copies that the reference Linux cvs client checks
// out from the fixture's repository (module statusmod, see start-server.sh). The exports
// are called in-process on a context of the test's own.
#include "StatusTestUtil.h"
#include "WinTestUtil.h"

#include "api/ReadOnlyMarking.h"
#include "api/SccApi.h"
#include "engine/CVSContext.h"
#include "settings/CVSSettings.h"
#include "workcopy/CVSPath.h"
#include "workcopy/FileQuery.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const LONG kUntouched = 0x5A5A;

void SetWriteTimeTo(const std::string& path, std::uint64_t writeTime) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    FILETIME t{static_cast<DWORD>(writeTime), static_cast<DWORD>(writeTime >> 32)};
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
}

class StatusRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture = ReadFixture(SERVER_DIR);
        ASSERT_FALSE(fixture["REPO"].empty()) << "no fixture.env in " << SERVER_DIR;
        repo = fixture["REPO"];
        const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        wc = ReferenceCheckout(fixture["CVSROOT_ALICE"], PasswordOf(fixture["USERS"], "alice"), "statusmod", std::string("wc-") + test);
        ASSERT_FALSE(wc.empty()) << "the reference client could not check out statusmod";
        context = std::make_unique<CCVSContext>(nullptr);
        context->SetLocalPath(wc);
        context->SetProjectName("statusmod");
        context->SetCvsRoot(fixture["CVSROOT_ALICE"]);
        context->SetPassword(PasswordOf(fixture["USERS"], "alice"));
    }

    // The marking of one test's fresh files ends with the test.
    void TearDown() override { StopReadOnlyMarking(); }

    std::string At(const std::string& relative) const { return wc + "\\" + relative; }

    // Answers for the names in one call, each entry starting as kUntouched.
    std::vector<LONG> Query(const std::vector<std::string>& names) {
        std::vector<LPCSTR> texts;
        for (const std::string& name : names)
            texts.push_back(name.c_str());
        std::vector<LONG> status(names.size(), kUntouched);
        EXPECT_EQ(SCC_OK, SccQueryInfo(context.get(), static_cast<LONG>(texts.size()), texts.data(),
                                       status.data()));
        return status;
    }
    LONG QueryOne(const std::string& name) { return Query({name})[0]; }

    void MakeBaseCopy(const std::string& relative) {
        std::string folder = At(relative);
        folder = folder.substr(0, folder.find_last_of('\\'));
        CreateDirectoryA((folder + "\\CVS\\Base").c_str(), nullptr);
        std::string name = relative.substr(relative.find_last_of('\\') + 1);
        ASSERT_TRUE(CopyInto(At(relative), folder + "\\CVS\\Base\\" + name)) << relative;
    }

    std::map<std::string, std::string> fixture;
    std::string repo;
    std::string wc;
    std::unique_ptr<CCVSContext> context;
};

TEST_F(StatusRulesTest, EachLocalSignGivesItsStatus) {
    bool archiveClears = ArchiveCanBeCleared(wc);
    ASSERT_FALSE(PathExists(At("CVS\\Base"))) << "the reference client keeps no pristine copies";

    // Edited in place: the time moves away from the one in CVS/Entries.
    WriteText(At("edited.txt"), "edited in place\r\n");
    ShiftWriteTime(At("edited.txt"), 3600);
    // The provider's own check-out marker: writable with the archive attribute clear.
    SetFileAttributesA(At("marker.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    MakeBaseCopy("based.txt");
    SetFileAttributesA(At("based.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    DeleteFileA(At("gone.txt").c_str());
    MakeBaseCopy("gonebased.txt");
    DeleteFileA(At("gonebased.txt").c_str());
    WriteText(At("unlisted.txt"), "not under control\r\n");
    WriteText(At("notes.~sak"), "placeholder\r\n");
    CreateDirectoryA(At("plain").c_str(), nullptr);
    WriteText(At("plain\\inside.txt"), "x\r\n");

    struct Case {
        std::string name;
        LONG expected;
        const char* why;
    } cases[] = {
        {At("fresh.txt"), SCC_STATUS_CONTROLLED, "fresh from cvs"},
        {At("edited.txt"), 0x1003, "edited in place"},
        {At("based.txt"), 0x1003, "checked out: pristine copy, although read-only and unchanged"},
        {At("gone.txt"), SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED, "listed but deleted (cvs: lost)"},
        {At("gonebased.txt"), 0x1003 | SCC_STATUS_DELETED, "deleted, pristine copy still there"},
        {At("unlisted.txt"), SCC_STATUS_NOTCONTROLLED, "not listed"},
        {At("plain\\inside.txt"), SCC_STATUS_NOTCONTROLLED, "in a folder that is no working folder"},
        {At("notes.~sak"), kUntouched, "placeholder: the host's value stays"},
        {At("missing.~sak.txt"), kUntouched, "placeholder that does not exist"},
        {At("~sakfile.tmp"), SCC_STATUS_NOTCONTROLLED, "\"~sak\" without the dot is an ordinary name"},
        {wc, SCC_STATUS_CONTROLLED, "the project folder"},
        {At("sub"), SCC_STATUS_CONTROLLED, "a working folder"},
        {At("sub\\"), SCC_STATUS_CONTROLLED, "a working folder with a trailing separator"},
        {At("plain"), SCC_STATUS_NOTCONTROLLED, "a plain folder"},
        {At("sub/inner/i.txt"), SCC_STATUS_CONTROLLED, "forward slashes"},
        {At("FRESH.TXT"), SCC_STATUS_CONTROLLED, "another letter case"},
        {At("marker.txt"), archiveClears ? LONG(0x1003) : LONG(SCC_STATUS_CONTROLLED),
         "writable, archive clear (under Wine the archive attribute stays set)"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    std::vector<LONG> status = Query(names);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(cases[i].expected, status[i]) << cases[i].name << ": " << cases[i].why;
    if (!archiveClears)
        std::printf("[  NOTE    ] the archive attribute cannot be cleared here (Wine): the provider's "
                    "attribute marker is not checked; the pristine-copy rows test the same rule\n");

    // A fresh, unchanged file becomes read-only after its first query; others keep theirs.
    WaitForReadOnlyMarking();
    EXPECT_TRUE(AttributesOf(At("fresh.txt")) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(AttributesOf(At("sub\\inner\\i.txt")) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(AttributesOf(At("edited.txt")) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(AttributesOf(At("unlisted.txt")) & FILE_ATTRIBUTE_READONLY);
    // A query never creates a folder: the pristine-copy test only looks.
    EXPECT_FALSE(PathExists(At("sub\\CVS\\Base")));
    EXPECT_FALSE(PathExists(At("sub\\inner\\CVS\\Base")));
    EXPECT_FALSE(PathExists(At("plain\\CVS")));

    // The same answers the second time, now that the fresh files are read-only.
    std::vector<LONG> again = Query(names);
    EXPECT_EQ(status, again);
}

TEST_F(StatusRulesTest, ABatchAnswersAsTheFilesDoOneByOne) {
    // Thirty files of one folder in every state, and a few names that are not there: a
    // call with all of them reads the folder in one listing, a call per name asks the
    // file itself. Both must agree, in any spelling of the names.
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many\\m%02d.txt", i);
        std::string path = At(name);
        switch (i % 6) {
        case 0:
            WriteText(path, "changed\r\n");
            ShiftWriteTime(path, -7200);
            break;
        case 1:
            MakeBaseCopy(name);
            break;
        case 2:
            DeleteFileA(path.c_str());
            break;
        case 3:
            MakeBaseCopy(name);
            DeleteFileA(path.c_str());
            break;
        case 4:
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
            break;
        default:
            break;
        }
        names.push_back(i % 5 == 0 ? UpperCaseText(path) : path);
    }
    WriteText(At("many\\stray.txt"), "stray\r\n");
    CreateDirectoryA(At("many\\folder").c_str(), nullptr);
    for (const char* extra : {"many\\stray.txt", "many\\absent.txt", "many\\folder", "many\\x.~sak"})
        names.push_back(At(extra));
    names.push_back(wc + "/many/m07.txt");

    std::vector<LONG> batch = Query(names);
    std::vector<LONG> single;
    for (const std::string& name : names)
        single.push_back(QueryOne(name));
    ASSERT_EQ(batch.size(), single.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(single[i], batch[i]) << names[i];
    // And the batch saw every state at all.
    EXPECT_EQ(0x1003, batch[0]);
    EXPECT_EQ(0x1003, batch[1]);
    EXPECT_EQ(SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED, batch[2]);
    EXPECT_EQ(0x1003 | SCC_STATUS_DELETED, batch[3]);
    EXPECT_EQ(SCC_STATUS_CONTROLLED, batch[4]);
    EXPECT_EQ(SCC_STATUS_CONTROLLED, batch[5]);
    EXPECT_EQ(SCC_STATUS_NOTCONTROLLED, batch[30]);
    EXPECT_EQ(SCC_STATUS_NOTCONTROLLED, batch[31]);
    EXPECT_EQ(SCC_STATUS_NOTCONTROLLED, batch[32]);
    EXPECT_EQ(kUntouched, batch[33]);
    EXPECT_FALSE(PathExists(At("many\\folder\\CVS")));
}

TEST_F(StatusRulesTest, AFreshFileIsMarkedOnlyWhenNothingChangedItSinceTheQuerySawIt) {
    // Between a query and the marking of its fresh files, another tool may have been at
    // work; only a file exactly as the query saw it, with no pristine copy, is marked.
    using Facts = workcopy::FileFacts;
    struct Case {
        const char* file;
        std::function<void(const std::string& path, const Facts& seen)> meanwhile;
        bool marked;
    } cases[] = {
        {"many\\m00.txt", [](const std::string&, const Facts&) {}, true},
        {"many\\m01.txt", [](const std::string& path, const Facts&) { ShiftWriteTime(path, 60); }, false},
        {"many\\m02.txt",
         [](const std::string& path, const Facts& seen) {
             // Rewritten within the same tick of the clock: only the size tells.
             WriteText(path, "rewritten, longer than before\n");
             SetWriteTimeTo(path, seen.writeTime);
         },
         false},
        {"many\\m03.txt", [&](const std::string&, const Facts&) { MakeBaseCopy("many\\m03.txt"); }, false},
        {"many\\m04.txt", [](const std::string& path, const Facts&) { DeleteFileA(path.c_str()); }, false},
        {"many\\m05.txt",
         [](const std::string& path, const Facts&) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); },
         false},
    };
    for (const Case& c : cases) {
        std::string path = At(c.file);
        Facts seen;
        ASSERT_TRUE(workcopy::QueryFile(path, &seen)) << c.file;
        ASSERT_FALSE(seen.attributes & FILE_ATTRIBUTE_READONLY) << c.file << " is fresh from cvs";
        c.meanwhile(path, seen);
        DWORD before = AttributesOf(path);
        EXPECT_EQ(c.marked, MarkIfStillFresh(path, seen)) << c.file;
        DWORD after = AttributesOf(path);
        if (c.marked)
            EXPECT_TRUE(after != INVALID_FILE_ATTRIBUTES && (after & FILE_ATTRIBUTE_READONLY)) << c.file;
        else
            EXPECT_EQ(before, after) << c.file << ": left as the other tool left it";
    }
    EXPECT_FALSE(PathExists(At("many\\m04.txt"))) << "a deleted file is not made again";
}

TEST_F(StatusRulesTest, RenamedFoldersLoseTheirCvsDataButNeverTheProjectFolder) {
    // inner renamed inside sub: only inner2 is stripped; sub's Repository ends in "sub".
    ASSERT_TRUE(MoveFileA(At("sub\\inner").c_str(), At("sub\\inner2").c_str()));
    EXPECT_EQ(SCC_STATUS_NOTCONTROLLED, QueryOne(At("sub\\inner2\\i.txt")));
    EXPECT_FALSE(PathExists(At("sub\\inner2\\CVS")));
    EXPECT_TRUE(PathExists(At("sub\\CVS\\Entries")));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, QueryOne(At("sub\\s.txt")));

    // sub renamed on disk: the walk strips it and everything below, goes up to the
    // project folder, whose name "wc-..." differs from its module "statusmod" too, and
    // stops there: the project folder keeps its CVS data whatever its name.
    ASSERT_TRUE(CreateDirectoryA(At("sub\\inner2\\CVS").c_str(), nullptr));
    WriteText(At("sub\\inner2\\CVS\\Entries"), "");
    ASSERT_TRUE(MoveFileA(At("sub").c_str(), At("moved").c_str()));
    EXPECT_EQ(SCC_STATUS_NOTCONTROLLED, QueryOne(At("moved\\s.txt")));
    EXPECT_FALSE(PathExists(At("moved\\CVS")));
    EXPECT_FALSE(PathExists(At("moved\\inner2\\CVS")));
    EXPECT_TRUE(PathExists(At("moved\\inner2\\i.txt")));
    EXPECT_TRUE(PathExists(At("CVS\\Entries")));
    EXPECT_TRUE(PathExists(At("fresh.txt")));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, QueryOne(At("fresh.txt")));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, QueryOne(At("many\\m01.txt")));

    // A Repository that cannot be read says nothing about the folder's name: kept.
    ASSERT_TRUE(DeleteFileA(At("many\\CVS\\Repository").c_str()));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, QueryOne(At("many\\m02.txt")));
    EXPECT_TRUE(PathExists(At("many\\CVS\\Entries")));
}

TEST_F(StatusRulesTest, PopulateListOfFilesFillsTheStatusForGetOnly) {
    WriteText(At("edited.txt"), "edited\r\n");
    ShiftWriteTime(At("edited.txt"), 60);
    DeleteFileA(At("gone.txt").c_str());
    WriteText(At("unlisted.txt"), "x\r\n");
    std::vector<std::string> names = {At("fresh.txt"), At("edited.txt"), At("gone.txt"), At("unlisted.txt")};
    std::vector<LPCSTR> texts;
    for (const std::string& name : names)
        texts.push_back(name.c_str());
    static int calls;
    calls = 0;
    POPLISTFUNC count = [](LPVOID, BOOL, LONG, LPCSTR) -> BOOL {
        ++calls;
        return TRUE;
    };
    struct Case {
        LONG command;
        std::vector<LONG> expected;
    } cases[] = {
        {SCC_COMMAND_GET, {SCC_STATUS_CONTROLLED, SCC_STATUS_CONTROLLED | SCC_STATUS_CHECKEDOUT,
                           SCC_STATUS_CONTROLLED, kUntouched}},
        {SCC_COMMAND_CHECKIN, {kUntouched, kUntouched, kUntouched, kUntouched}},
        {SCC_COMMAND_UNCHECKOUT, {kUntouched, kUntouched, kUntouched, kUntouched}},
    };
    for (const Case& c : cases) {
        std::vector<LONG> status(names.size(), kUntouched);
        EXPECT_EQ(SCC_OK, SccPopulateList(context.get(), c.command, static_cast<LONG>(texts.size()), texts.data(),
                                          count, nullptr, status.data(), 0));
        EXPECT_EQ(c.expected, status) << "command " << c.command;
    }
    EXPECT_EQ(0, calls);
    // Nothing to do is no error.
    EXPECT_EQ(SCC_OK, SccPopulateList(context.get(), SCC_COMMAND_GET, 0, nullptr, count, nullptr, nullptr, 0));
    EXPECT_EQ(SCC_OK, SccQueryInfo(context.get(), 0, nullptr, nullptr));
    EXPECT_EQ(SCC_OK, SccDirQueryInfo(context.get(), 0, nullptr, nullptr));
}

TEST_F(StatusRulesTest, DirectoryQueriesNameWorkingFolders) {
    CreateDirectoryA(At("plain").c_str(), nullptr);
    std::vector<std::string> names = {wc, At("sub"), At("sub\\inner\\"), At("plain"), At("absent"),
                                      At("fresh.txt")};
    std::vector<LPCSTR> texts;
    for (const std::string& name : names)
        texts.push_back(name.c_str());
    std::vector<LONG> status(names.size(), kUntouched);
    EXPECT_EQ(SCC_OK, SccDirQueryInfo(context.get(), static_cast<LONG>(texts.size()), texts.data(), status.data()));
    EXPECT_EQ((std::vector<LONG>{1, 1, 1, 0, 0, 0}), status);
}

} // namespace
