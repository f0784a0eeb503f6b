// Difference, history, properties, the settings dialog and the option sheets.
#include "api/ApiImpl.h"

namespace impl {
SCCRTN Diff(LPVOID, HWND, LPCSTR, LONG, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN History(LPVOID, HWND, LONG, LPCSTR*, LONG, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Properties(LPVOID, HWND, LPCSTR) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN RunScc(LPVOID, HWND, LONG, LPCSTR*) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN GetCommandOptions(LPVOID, HWND, LONG, LPVOID*) {
    return SCC_E_OPNOTSUPPORTED;
}
} // namespace impl
