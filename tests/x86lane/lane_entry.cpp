// The entry of a test program built as a DLL for the x86 lane: the lane's runner loads
// every member into one process and calls this in place of the program's main().
#include <gtest/gtest.h>

extern "C" __declspec(dllexport) int pendra_lane_run(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
