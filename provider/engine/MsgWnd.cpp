/*
 * Carries text from whichever thread produced it to the thread that owns a hidden window. SendText
 * lists the pointer as pending and sends it synchronously; the handler on the window's thread
 * passes it to the owner only while it is on that list. Disposal is likewise moved to the window's
 * thread, and the wait function lets that thread wait for a worker without blocking the worker's
 * sends.
 */
#include "engine/MsgWnd.h"

#include "windowkit/ModuleState.h"

#include <algorithm>

CMsgWnd::~CMsgWnd() {
    if (IsWindow()) {
        HWND hWnd = UnsubclassWindow();
        ::DestroyWindow(hWnd);
    }
}

bool CMsgWnd::Create(HWND parent) {
    if (m_hWnd)
        return false;
    HWND hWnd = ::CreateWindowExA(
        0, "STATIC", "PendraMsgWnd", WS_CHILD, 0, 0, 0, 0, parent ? parent : ::GetDesktopWindow(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_MSGWND)), GetResourceModule(), nullptr);
    if (!hWnd)
        return false;
    if (!SubclassWindow(hWnd)) {
        ::DestroyWindow(hWnd);
        return false;
    }
    return true;
}

void CMsgWnd::SendText(const char* text, int kind) {
    HWND hWnd = m_hWnd;
    if (!text || !hWnd || !::IsWindow(hWnd))
        return;
    {
        // The lock must be released before the send: OnSccTextOut takes it again through
        // IsPending, so holding it across SendMessage would deadlock.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending.push_back(text);
    }
    ::SendMessageA(hWnd, WM_SCCTEXTOUT, reinterpret_cast<WPARAM>(text), static_cast<LPARAM>(kind));
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // Removes one entry only, as two threads may be sending the same pointer and each takes back
    // its own.
    auto sent = std::find(m_pending.begin(), m_pending.end(), text);
    if (sent != m_pending.end())
        m_pending.erase(sent);
}

void CMsgWnd::Dispose() {
    HWND hWnd = m_hWnd;
    if (!hWnd || !::IsWindow(hWnd) || ::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId()) {
        delete this;
        return;
    }
    m_owner = nullptr;
    if (!::PostMessageA(hWnd, WM_MSGWND_DISPOSE, 0, 0))
        delete this; // the window's thread is gone, and the window with it
}

LRESULT CMsgWnd::OnDispose(WPARAM, LPARAM, bool&) {
    // Set before the window is destroyed, because PostNcDestroy deletes the object only when it
    // finds this flag.
    m_disposing = true;
    ::DestroyWindow(m_hWnd);
    return 0;
}

bool CMsgWnd::IsPending(const char* text) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return std::find(m_pending.begin(), m_pending.end(), text) != m_pending.end();
}

LRESULT CMsgWnd::OnSccTextOut(WPARAM wParam, LPARAM lParam, bool&) {
    const char* text = reinterpret_cast<const char*>(wParam);
    // Anything else is a stranger's message; its pointer means nothing in this process.
    ITextSink* owner = m_owner;
    if (owner && IsPending(text))
        owner->OnTextOut(text, static_cast<int>(lParam));
    return 0;
}

bool WaitDispatchingSentMessages(HANDLE handle, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps. With a timeout of 500 and
        // 200 ms gone, the next wait gets 300.
        DWORD waited = ::GetTickCount() - start;
        DWORD left = timeoutMs == INFINITE ? INFINITE : (waited >= timeoutMs ? 0 : timeoutMs - waited);
        DWORD rc = ::MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (rc == WAIT_OBJECT_0)
            return true;
        // WAIT_OBJECT_0 + 1 means a sent message arrived; a timeout or a failed wait ends here
        // with false.
        if (rc != WAIT_OBJECT_0 + 1)
            return false;
        // Peeking runs the pending sent messages; nothing posted is taken from the queue.
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
