set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PENDRA_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
# Test programs run under 64-bit Wine (test.sh prepares the prefix and display).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
