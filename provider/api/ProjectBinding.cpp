// Binding a host project to a CVS repository and module.
#include "api/ApiImpl.h"

namespace impl {
SCCRTN OpenProject(LPVOID, HWND, LPSTR, LPSTR, LPCSTR, LPSTR, LPCSTR, LPTEXTOUTPROC, LONG) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN CloseProject(LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN GetProjPath(LPVOID, HWND, LPSTR, LPSTR, LPSTR, LPSTR, BOOL, LPBOOL) {
    return SCC_E_OPNOTSUPPORTED;
}
} // namespace impl
