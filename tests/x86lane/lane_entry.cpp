// The entry of a test program built as a DLL for the x86 lane: the lane's runner loads
// every member into one process and calls this in place of the program's main().
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// GoogleTest's own printers also hand every failure and skip to OutputDebugString, which
// raises an exception. Under the emulator an exception in a process that has started
// threads can leave code running on another thread's stack, so the report of a failure
// ended the lane instead of being read. This printer writes to standard output only.
class LanePrinter : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.type() == testing::TestPartResult::kSuccess)
            return;
        const char* kind = result.skipped() ? "Skipped" : "Failure";
        if (result.file_name())
            std::printf("%s:%d: %s\n%s\n", result.file_name(), result.line_number(), kind, result.message());
        else
            std::printf("%s\n%s\n", kind, result.message());
        std::fflush(stdout);
    }

    // Named before it runs: when the emulator ends the process, the last name is the case.
    void OnTestStart(const testing::TestInfo& test) override {
        std::printf("[ RUN      ] %s.%s\n", test.test_suite_name(), test.name());
        std::fflush(stdout);
    }

    void OnTestEnd(const testing::TestInfo& test) override {
        if (test.result()->Failed()) {
            std::printf("[  FAILED  ] %s.%s (%lld ms)\n", test.test_suite_name(), test.name(),
                        static_cast<long long>(test.result()->elapsed_time()));
            std::fflush(stdout);
        }
    }

    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        std::printf("[==========] %d tests from %d test suites ran. (%lld ms total)\n", unit.test_to_run_count(),
                    unit.test_suite_to_run_count(), static_cast<long long>(unit.elapsed_time()));
        std::printf("[  PASSED  ] %d tests.\n", unit.successful_test_count());
        if (unit.skipped_test_count() > 0)
            std::printf("[  SKIPPED ] %d tests.\n", unit.skipped_test_count());
        if (unit.failed_test_count() > 0)
            std::printf("[  FAILED  ] %d tests.\n", unit.failed_test_count());
        std::fflush(stdout);
    }
};

} // namespace

extern "C" __declspec(dllexport) int pendra_lane_run(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new LanePrinter);
    return RUN_ALL_TESTS();
}
