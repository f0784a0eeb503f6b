// bundled_host.exe: the provider's command engine in a program of its own, run by
// cvsexe_test.py from a folder that holds cvs.exe and cvs2ntlib.dll beside it (where the
// provider keeps them when installed). With an empty CVSEXEPATH and no CVS installation
// in the registry, a checkout must still run.
//   bundled_host <folder> <cvsroot> <password> <module>
// Prints "installed-cvs: yes|no", the command's output and error text; exit code 0 on success.
#include "engine/CVSArgs.h"
#include "engine/CVSContext.h"
#include "settings/CVSSettings.h"
#include "windowkit/ModuleState.h"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bundled_host <folder> <cvsroot> <password> <module>\n");
        return 2;
    }
    SetResourceModule(GetModuleHandleA(nullptr));
    HKEY installation = nullptr;
    bool installed = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\CVS\\Pserver", 0, KEY_READ, &installation) ==
                     ERROR_SUCCESS;
    if (installation)
        RegCloseKey(installation);
    std::printf("installed-cvs: %s\n", installed ? "yes" : "no");

    CCVSSettings& settings = GetSettings();
    settings.SetCvsExePath("");
    settings.SetHideStatusUI(true);
    settings.SetUseCompression(false);
    bool ok = false;
    {
        CCVSContext context(nullptr);
        context.SetCvsRoot(argv[2]);
        context.SetPassword(argv[3]);
        CCVSArgs args;
        args.Add("checkout");
        args.Add(argv[4]);
        ok = context.RunIn(argv[1], args);
        std::printf("output:\n%s\nerror:\n%s\n", context.GetOutput().c_str(), context.GetErrorText().c_str());
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
