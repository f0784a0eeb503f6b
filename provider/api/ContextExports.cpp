// Creating and destroying the host's context.
#include "api/ApiImpl.h"

namespace impl {
// The context object arrives with the command engine; until then a host gets no context.
SCCRTN Initialize(LPVOID* ppContext, HWND, LPSTR, LPLONG, LPSTR, LPLONG, LPLONG) {
    if (ppContext)
        *ppContext = nullptr;
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Uninitialize(LPVOID) { return SCC_E_OPNOTSUPPORTED; }
SCCRTN CreateSubProject(LPVOID, HWND) { return SCC_E_OPNOTSUPPORTED; }
SCCRTN DirDiff(LPVOID, HWND) { return SCC_E_OPNOTSUPPORTED; }
} // namespace impl
