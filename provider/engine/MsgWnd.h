// MsgWnd.h - the hidden window that carries text for the IDE to the context's thread.
//   WM_SCCTEXTOUT             the private message (wParam: text, lParam: message kind)
//   CMsgWnd                   one per context; hands each text to its owner's OnTextOut
//   WaitDispatchingSentMessages  waits for a thread while still answering sent text
#pragma once

#include "engine/WindowOwners.h"
#include "resources/resource.h"
#include "windowkit/Wnd.h"

#include <atomic>
#include <mutex>
#include <vector>

constexpr UINT WM_SCCTEXTOUT = WM_USER + 107;

// The IDE's text-output callback must run on the thread that created the context, whatever
// thread produced the text: a synchronous send to a window of that thread does exactly that.
//
// The message carries a pointer, and a window is reachable from any program on the desktop,
// so the window only accepts texts that SendText itself is sending: send text with SendText,
// never with a bare SendMessage (that text would be dropped).
class CMsgWnd : public CWnd {
public:
    explicit CMsgWnd(ITextSink* owner) : m_owner(owner) {}
    ~CMsgWnd() override;

    // A never-visible child window of `parent` (the desktop window when null), class "STATIC",
    // text "PendraMsgWnd", control id 1125, empty rectangle.
    bool Create(HWND parent);

    // Hands `text` to the owner on the window's thread and returns once the owner has
    // returned. Does nothing while the window does not exist.
    void SendText(const char* text, int kind);

    // Ends the window and the object from any thread: at once on the window's own thread (or
    // when there is no window); from another thread the owner is forgotten first and the
    // window destroys itself, and its object, on its own thread. Do not use the object after.
    void Dispose();

    // clang-format off
    BEGIN_MSG_MAP(CMsgWnd)
        MESSAGE_HANDLER(WM_SCCTEXTOUT, OnSccTextOut)
        MESSAGE_HANDLER(WM_MSGWND_DISPOSE, OnDispose)
    END_MSG_MAP()
    // clang-format on

private:
    LRESULT OnSccTextOut(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnDispose(WPARAM wParam, LPARAM lParam, bool& handled);
    void PostNcDestroy() override {
        if (m_disposing)
            delete this;
    }
    static const UINT WM_MSGWND_DISPOSE = WM_USER + 108;
    bool IsPending(const char* text);

    std::atomic<ITextSink*> m_owner;
    bool m_disposing = false; // the window's end takes the object with it
    std::mutex m_pendingLock;
    std::vector<const char*> m_pending; // texts being sent right now, by any thread
};

// Waits for `handle` (a thread, an event) up to `timeoutMs` while answering messages sent to
// this thread's windows, so a worker that sends text to this thread's CMsgWnd cannot deadlock
// against the wait. Returns true when the handle was signalled.
bool WaitDispatchingSentMessages(HANDLE handle, DWORD timeoutMs = INFINITE);
