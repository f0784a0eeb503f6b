// idle.exe: a program that waits until it is ended, started under other names by the
// tests to stand in for processes that the setup hooks must or must not end.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Sleep(INFINITE);
    return 0;
}
