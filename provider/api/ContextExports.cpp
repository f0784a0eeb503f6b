// Creating and destroying the host's context.
#include "api/ApiImpl.h"
#include "api/OrvikApp.h"
#include "engine/CVSContext.h"
#include "engine/ContextHold.h"
#include "workcopy/CVSEntries.h"

#include <cstring>

namespace {
// Copies text into a buffer of the host and always ends it with a zero; a null target is skipped.
// A size of 0 would wrap in size - 1, so size must be at least 1.
void CopyText(LPSTR target, const char* text, size_t size) {
    if (!target)
        return;
    // strncpy fills the rest of the size - 1 bytes with zeros, so the host's buffer must really
    // have that size, even for a short text.
    std::strncpy(target, text, size - 1);
    target[size - 1] = '\0';
}
} // namespace

namespace impl {
CCVSContext* RequestContext(LPVOID pContext, HWND hWnd) {
    auto* context = static_cast<CCVSContext*>(pContext);
    if (context)
        context->SetParentWindow(hWnd);
    return context;
}

SCCRTN Initialize(LPVOID* ppContext, HWND hWnd, LPSTR lpSccName, LPLONG lpSccCaps, LPSTR lpAuxPathLabel,
                  LPLONG pnCheckoutCommentLen, LPLONG pnCommentLen) {
    auto* context = new CCVSContext(hWnd);
    if (ppContext)
        *ppContext = context;
    if (lpSccCaps)
        *lpSccCaps = static_cast<LONG>(kProviderCapabilities);
    CopyText(lpAuxPathLabel, "", SCC_AUXLABEL_LEN);
    CopyText(lpSccName, "Pendra", SCC_NAME_LEN);
    if (pnCheckoutCommentLen)
        *pnCheckoutCommentLen = 8192;
    if (pnCommentLen)
        *pnCommentLen = 8192;
    return SCC_OK;
}

// Accepts a null context, and then only clears the entries cache.
SCCRTN Uninitialize(LPVOID pContext) {
    if (auto* context = static_cast<CCVSContext*>(pContext)) {
        // This must come before the release: the context may be gone once ReleaseContext returns,
        // and GetOptions needs it alive.
        GetApp().ForgetCommandOptions(&context->GetOptions());
        ReleaseContext(context); // at once, or when a request still running on it ends
    }
    ClearEntriesCache();
    return SCC_OK;
}

SCCRTN CreateSubProject(LPVOID pContext, HWND hWnd) {
    if (auto* context = static_cast<CCVSContext*>(pContext))
        context->SetParentWindow(hWnd);
    return SCC_E_OPNOTSUPPORTED;
}

SCCRTN DirDiff(LPVOID pContext, HWND hWnd) {
    if (auto* context = static_cast<CCVSContext*>(pContext))
        context->SetParentWindow(hWnd);
    return SCC_E_OPNOTSUPPORTED;
}
} // namespace impl
