// Contexts and commands on several threads: the library stays loaded under a running command,
// and a command waiting on a silent server still answers Cancel at once.
#include "EngineFixture.h"

#include "operations/CVSController.h"

#include <atomic>
#include <thread>

namespace {

class ConcurrencyTest : public EngineTest {
protected:
    // Waits until `done` holds or about ten seconds have passed, answering the messages other
    // threads send to this thread's windows meanwhile (their text for the IDE), as an IDE does.
    template <typename Condition>
    static bool WaitFor(Condition done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Sleep(10);
        }
        return done();
    }
    static void CallFake(const char* name) {
        HMODULE library = GetModuleHandleA("cvs2ntlib.dll");
        auto function = library ? reinterpret_cast<void (*)()>(GetProcAddress(library, name)) : nullptr;
        if (function)
            function();
    }
};

TEST_F(ConcurrencyTest, DestroyingAContextLeavesTheLibraryLoadedForAnotherThreadsCommand) {
    Script("version", "out:bound\n");
    ASSERT_TRUE(RunWords({"version"})); // the fixture's context has used the library
    CallFake("fakecvs_reset");

    auto other = std::make_unique<CCVSContext>(nullptr);
    other->SetCvsRoot(":pserver:bob@cvs.example.org:/srv/cvs");
    other->GetEnvironment().Set("FAKECVS_update", "hold|out:finished\n");
    std::atomic<int> result{-1};
    std::thread worker([&] {
        CCVSController controller(other.get()); // a property page's refresh, say
        CCVSArgs args;
        args.Add("update");
        result = other->RunIn(scratch.Path(), args) ? 1 : 0;
    });
    EXPECT_TRUE(WaitFor([] { return FakeCounter("fakecvs_holding") == 1; }));

    context.reset(); // the IDE lets the first context go while the other's command runs
    EXPECT_NE(nullptr, GetModuleHandleA("cvs2ntlib.dll")) << "unloaded under a running command";

    CallFake("fakecvs_release");
    EXPECT_TRUE(WaitFor([&] { return result >= 0; }));
    worker.join();
    EXPECT_EQ(1, result);
    EXPECT_EQ("finished\n", other->GetOutput());
    // The last context that used it takes the library with it; the next command loads it again.
    other.reset();
    EXPECT_EQ(nullptr, GetModuleHandleA("cvs2ntlib.dll"));
    context = std::make_unique<CCVSContext>(nullptr);
    Script("version", "out:again\n");
    ASSERT_TRUE(RunWords({"version"}));
    EXPECT_EQ("again\n", Output());
}

} // namespace
