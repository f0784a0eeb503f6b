/*
 * Finds the module that resources are loaded from and keeps one process-wide activation context
 * built from its manifest. The first guard constructed creates that context, and later guards only
 * activate it and pop it again. SetResourceModule therefore affects the context only if it runs
 * before the first guard.
 */
#include "windowkit/ModuleState.h"

#include <mutex>

namespace {

HINSTANCE g_module = nullptr;

// Created on first use: DllMain may not create activation contexts.
std::once_flag g_actCtxOnce;
HANDLE g_actCtx = INVALID_HANDLE_VALUE;

HINSTANCE ModuleContainingThisCode() {
    HMODULE module = nullptr;
    // The function's own address identifies the module, and the reference count is left alone, so
    // the handle needs no FreeLibrary.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ModuleContainingThisCode), &module);
    return module;
}

// The manifest of a DLL sits under resource id 2 (the isolation-aware id).
void CreateLibraryActivationContext() {
    HINSTANCE module = GetResourceModule();
    if (!FindResourceA(module, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(24)))
        return;
    ACTCTXA ctx = {};
    ctx.cbSize = sizeof(ctx);
    ctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.hModule = module;
    ctx.lpResourceName = MAKEINTRESOURCEA(2);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    ctx.lpSource = path;
    // On failure this stores INVALID_HANDLE_VALUE, the initial value, so guards then activate
    // nothing; call_once does not try again.
    g_actCtx = CreateActCtxA(&ctx);
}

} // namespace

HINSTANCE GetResourceModule() {
    if (!g_module)
        g_module = ModuleContainingThisCode();
    return g_module;
}

void SetResourceModule(HINSTANCE module) {
    g_module = module;
}

CModuleStateGuard::CModuleStateGuard() {
    std::call_once(g_actCtxOnce, CreateLibraryActivationContext);
    if (g_actCtx != INVALID_HANDLE_VALUE)
        m_activated = ActivateActCtx(g_actCtx, &m_cookie) != FALSE;
}

CModuleStateGuard::~CModuleStateGuard() {
    if (m_activated)
        DeactivateActCtx(0, m_cookie);
}
