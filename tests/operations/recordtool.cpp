// A stand-in for the diff program and the editor: appends the arguments it was started with,
// as the C runtime parsed them (argv[0] first, joined by "|"), to the file named by
// REPOQ_TOOL_LOG, one line per start.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    char log[MAX_PATH] = {0};
    if (!GetEnvironmentVariableA("REPOQ_TOOL_LOG", log, MAX_PATH))
        return 1;
    FILE* file = std::fopen(log, "ab");
    if (!file)
        return 1;
    for (int i = 0; i < argc; ++i)
        std::fprintf(file, "%s%s", i ? "|" : "", argv[i]);
    std::fprintf(file, "\n");
    std::fclose(file);
    return 0;
}
