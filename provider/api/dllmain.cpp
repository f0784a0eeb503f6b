// The library's entry point: attach builds the settings record and the application
// object, detach lets them go (the settings record saves itself on the way out).
#include "api/OrvikApp.h"
#include "settings/CVSSettings.h"
#include "windowkit/ModuleState.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(module);
        SetResourceModule(module);
        GetSettings(); // constructed (and loaded) before the application object starts
        return GetApp().InitInstance(module);
    case DLL_PROCESS_DETACH:
        GetApp().ExitInstance();
        break;
    }
    return TRUE;
}
