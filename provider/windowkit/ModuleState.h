// ModuleState.h - which module the provider's dialogs and strings come from.
//   GetResourceModule, SetResourceModule  the provider library's own module handle
//   CModuleStateGuard                     scoped: resources and visual styles of that module
#pragma once

#include <windows.h>

// The module whose resources (dialog templates, strings, the animation) the provider
// uses. Set from DllMain; until then it is the module that contains this code, which
// is orvik.dll in the product and the test program when a test links the library.
HINSTANCE GetResourceModule();
void SetResourceModule(HINSTANCE module);

// Every export that may show a window holds one of these for the duration of the call.
// Resources are always looked up in GetResourceModule(), never in the host's executable;
// the guard adds what a DLL cannot get from the host: the activation context of the
// library's own manifest (resource 2), so its dialogs get the common controls it was
// built for whatever the host's executable asked for. Without such a manifest the guard
// changes nothing. Guards nest.
class CModuleStateGuard {
public:
    CModuleStateGuard();
    ~CModuleStateGuard();

    CModuleStateGuard(const CModuleStateGuard&) = delete;
    CModuleStateGuard& operator=(const CModuleStateGuard&) = delete;

private:
    ULONG_PTR m_cookie = 0;
    bool m_activated = false;
};
