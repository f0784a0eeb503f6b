// ContextHold.h - a context lives until the last request using it ends.
//   CContextHold    held by each request (each controller) for as long as it works on a context
//   ReleaseContext  the host lets a context go (SccUninitialize)
#pragma once

#include "windowkit/ModalHost.h"

class CCVSContext;

// The host may let a context go while a request still works on it: inside a modal loop of
// that very request (the login dialog), or from another thread while a property page's
// refresh runs. The context then stays alive until the last hold ends, runs no further
// command and no longer calls the host's text-output callback.
//
// A hold also names the context's IDE window as this thread's modal host, so the provider's
// modal windows keep it disabled while they are up.
class CContextHold {
public:
    explicit CContextHold(CCVSContext* context); // null: holds nothing
    ~CContextHold();
    CContextHold(const CContextHold&) = delete;
    CContextHold& operator=(const CContextHold&) = delete;

private:
    CCVSContext* m_context;
    CModalHostScope m_modalHost;
};

// Destroys the context now when no request holds it, otherwise when the last hold ends.
// The host must not use the context afterwards.
void ReleaseContext(CCVSContext* context);
