// The status of files and folders, read from the working copy.
#include "api/ApiImpl.h"

namespace impl {
SCCRTN QueryInfo(LPVOID, LONG, LPCSTR*, LPLONG) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN PopulateList(LPVOID, LONG, LONG, LPCSTR*, POPLISTFUNC, LPVOID, LPLONG, LONG) {
    return SCC_E_OPNOTSUPPORTED;
}
SCCRTN DirQueryInfo(LPVOID, LONG, LPCSTR*, LPLONG) {
    return SCC_E_OPNOTSUPPORTED;
}
} // namespace impl
