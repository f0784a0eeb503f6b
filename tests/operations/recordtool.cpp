// A stand-in for the diff program and the editor: appends the command line it was started
// with to the file named by REPOQ_TOOL_LOG, one line per start.
#include <windows.h>

#include <cstdio>

int main() {
    char log[MAX_PATH] = {0};
    if (!GetEnvironmentVariableA("REPOQ_TOOL_LOG", log, MAX_PATH))
        return 1;
    FILE* file = std::fopen(log, "ab");
    if (!file)
        return 1;
    std::fprintf(file, "%s\n", GetCommandLineA());
    std::fclose(file);
    return 0;
}
