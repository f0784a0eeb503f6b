set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PENDRA_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
# Test programs run under Wine's 32-bit loader, which binfmt_misc hands to qemu-i386-static
# (tools/install-deps.sh sets that up): about a minute per process start.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
