// A stand-in for ssh that says which copy of it was started: it appends its own full path
// to the file named by SPAWN_MARKER_LOG and ends, so the connection it was meant to carry
// breaks at once.
#include <windows.h>

#include <cstdio>

int main() {
    char log[MAX_PATH] = {0}, self[MAX_PATH] = {0};
    if (!GetEnvironmentVariableA("SPAWN_MARKER_LOG", log, MAX_PATH))
        return 1;
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    FILE* file = std::fopen(log, "ab");
    if (!file)
        return 1;
    std::fprintf(file, "%s\n", self);
    std::fclose(file);
    return 0;
}
