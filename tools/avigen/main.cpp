// avigen OUTPUT.avi - writes the status window's animation clip. Runs on the build host.
#include "scene.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: avigen OUTPUT.avi\n");
        return 2;
    }
    try {
        std::vector<uint8_t> data = BuildAvi(MakeStatusClip());
        // Written beside the target and renamed, so a failed run never leaves half a clip.
        std::string temp = std::string(argv[1]) + ".tmp";
        FILE* file = std::fopen(temp.c_str(), "wb");
        if (!file) {
            std::perror(temp.c_str());
            return 1;
        }
        bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
        ok = (std::fclose(file) == 0) && ok;
        if (!ok || std::rename(temp.c_str(), argv[1]) != 0) {
            std::perror(argv[1]);
            std::remove(temp.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "avigen: %s\n", e.what());
        return 1;
    }
    return 0;
}
