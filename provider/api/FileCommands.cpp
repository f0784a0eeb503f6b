// Get, check out, undo check-out, check in, add, remove and rename.
#include "api/ApiImpl.h"

namespace impl {
SCCRTN Get(LPVOID, HWND, LONG, LPCSTR*, LONG, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Checkout(LPVOID, HWND, LONG, LPCSTR*, LPCSTR, LONG, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Uncheckout(LPVOID, HWND, LONG, LPCSTR*, LONG, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Checkin(LPVOID, HWND, LONG, LPCSTR*, LPCSTR, LONG, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Add(LPVOID, HWND, LONG, LPCSTR*, LPCSTR, LONG*, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Remove(LPVOID, HWND, LONG, LPCSTR*, LPCSTR, LONG, LPVOID) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN Rename(LPVOID, HWND, LPCSTR, LPCSTR) {
    return SCC_E_OPNOTSUPPORTED;
}
} // namespace impl
