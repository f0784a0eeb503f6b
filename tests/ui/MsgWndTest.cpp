// The hidden message window: text reaches its sink on the window's thread, synchronously.
#include "UiTestUtil.h"

#include "engine/MsgWnd.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds a copy of the text, because the sender's buffer may be gone by the time of the checks: the
// worker's line below lives for one turn of its loop.
struct Delivery {
    std::string text;
    int kind;
    DWORD thread;
};

// Notes the thread inside the callback itself, which is the only place where the delivering thread
// can be seen.
class RecordingSink : public ITextSink {
public:
    void OnTextOut(const char* text, int kind) override { got.push_back({text, kind, GetCurrentThreadId()}); }
    std::vector<Delivery> got;
};

class MsgWndTest : public UiTest {
protected:
    RecordingSink sink;
};

TEST_F(MsgWndTest, IsAnInvisibleStaticChildWithItsFixedNameAndId) {
    CMsgWnd window(&sink);
    ASSERT_TRUE(window.Create(nullptr));
    char className[32] = {};
    GetClassNameA(window.m_hWnd, className, sizeof className);
    EXPECT_STREQ("Static", className) << "the system reports the class in its own spelling";
    EXPECT_EQ("PendraMsgWnd", window.GetWindowText());
    EXPECT_EQ(IDC_MSGWND, GetDlgCtrlID(window.m_hWnd));
    // Create was given no parent, and a child window cannot be without one, so the desktop is
    // expected here.
    EXPECT_EQ(GetDesktopWindow(), GetParent(window.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(window.m_hWnd));
    LONG style = GetWindowLongA(window.m_hWnd, GWL_STYLE);
    // The low 16 bits belong to the Static class and the system may add WS_CLIPSIBLINGS by itself,
    // so both are masked out. What remains must be exactly WS_CHILD; a border or WS_VISIBLE would
    // fail.
    EXPECT_EQ(static_cast<LONG>(WS_CHILD), style & ~0xFFFFL & ~static_cast<LONG>(WS_CLIPSIBLINGS));
    RECT rect;
    GetWindowRect(window.m_hWnd, &rect);
    EXPECT_EQ(0, rect.right - rect.left);
    EXPECT_EQ(0, rect.bottom - rect.top);
}

TEST_F(MsgWndTest, DeliversEachTextWithItsKindBeforeSendTextReturns) {
    CMsgWnd window(&sink);
    ASSERT_TRUE(window.Create(nullptr));
    window.SendText("cvs -q update\n", 1);
    // No messages are pumped between the call and this check, so a posted text would not have
    // arrived yet. The assertion also guards the indexing below.
    ASSERT_EQ(1u, sink.got.size()) << "delivered during the call, not later from the queue";
    window.SendText("Checking out file(s) ...", 4);
    ASSERT_EQ(2u, sink.got.size());
    EXPECT_EQ("cvs -q update\n", sink.got[0].text) << "trimming is the owner's business";
    EXPECT_EQ(1, sink.got[0].kind);
    EXPECT_EQ(4, sink.got[1].kind);
    EXPECT_EQ(GetCurrentThreadId(), sink.got[0].thread);
}

TEST_F(MsgWndTest, TextFromAWorkerThreadArrivesOnTheCreatingThreadWhileTheWorkerWaits) {
    // Atomic because the worker raises it while this thread reads it.
    std::atomic<int> returned{0};
    std::vector<int> returnedAtDelivery;

    struct Worker {
        CMsgWnd* window;
        std::atomic<int>* returned;
        static DWORD WINAPI Run(LPVOID param) {
            Worker* self = static_cast<Worker*>(param);
            for (int i = 0; i < 5; ++i) {
                std::string line = "U file" + std::to_string(i) + ".c\n";
                self->window->SendText(line.c_str(), 1);
                // Counted only after SendText has returned, so during delivery i the counter must
                // still be i: at "U file2.c" it reads 2.
                ++*self->returned;
            }
            return 0;
        }
    } worker{nullptr, &returned};

    // Record, for each delivery, how many sends had already returned in the worker.
    class CountingSink : public ITextSink {
    public:
        CountingSink(RecordingSink& inner, std::atomic<int>& returned, std::vector<int>& seen)
            : m_inner(inner), m_returned(returned), m_seen(seen) {}
        void OnTextOut(const char* text, int kind) override {
            m_seen.push_back(m_returned.load());
            Sleep(10); // a slow IDE callback: the worker must still be waiting
            // Read again after the pause, keeping the larger value: a send that did not wait would
            // have raised the counter meanwhile.
            m_seen.back() = std::max(m_seen.back(), m_returned.load());
            m_inner.OnTextOut(text, kind);
        }
        RecordingSink& m_inner;
        std::atomic<int>& m_returned;
        std::vector<int>& m_seen;
    } counting(sink, returned, returnedAtDelivery);
    // Declared after its sink, so it is destroyed first and never holds a pointer to a dead sink.
    CMsgWnd counted(&counting);
    ASSERT_TRUE(counted.Create(nullptr));
    // Must be set before CreateThread, since the worker uses the pointer as soon as it runs.
    worker.window = &counted;

    HANDLE thread = CreateThread(nullptr, 0, &Worker::Run, &worker, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // A plain WaitForSingleObject here would deadlock: the worker waits for this thread.
    EXPECT_TRUE(WaitDispatchingSentMessages(thread, 10000));
    CloseHandle(thread);

    // CountingSink adds to both vectors once per delivery, so this count also covers the index
    // into returnedAtDelivery.
    ASSERT_EQ(5u, sink.got.size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ("U file" + std::to_string(i) + ".c\n", sink.got[i].text);
        EXPECT_EQ(GetCurrentThreadId(), sink.got[i].thread);
        EXPECT_EQ(i, returnedAtDelivery[i]) << "send " << i << " returned before its text was delivered";
    }
}

TEST_F(MsgWndTest, IgnoresTextItDidNotSendAndSendsNothingWithoutAWindow) {
    CMsgWnd window(&sink);
    // Text sent without a window is dropped rather than kept: the sink is still empty after Create
    // further down.
    window.SendText("before the window exists", 1);
    EXPECT_TRUE(sink.got.empty());

    ASSERT_TRUE(window.Create(nullptr));
    // Another program's message of the same number carries a pointer that means nothing here.
    SendMessageA(window.m_hWnd, WM_SCCTEXTOUT, 0x12345678, 1);
    // Unlike the number above, this is a readable string in this very process, so a check of the
    // pointer's validity alone would let it through. Only text that came by way of SendText may
    // reach the sink.
    static const char stray[] = "not sent through SendText";
    SendMessageA(window.m_hWnd, WM_SCCTEXTOUT, reinterpret_cast<WPARAM>(stray), 1);
    EXPECT_TRUE(sink.got.empty());

    // The window's own class still works underneath.
    SetWindowTextA(window.m_hWnd, "renamed");
    EXPECT_EQ("renamed", window.GetWindowText());

    // Kept in a local because m_hWnd is expected to become null as the window goes, which is also
    // what turns the last SendText into a no-op.
    HWND hWnd = window.m_hWnd;
    DestroyWindow(hWnd);
    EXPECT_EQ(nullptr, window.m_hWnd);
    window.SendText("after the window is gone", 1);
    EXPECT_TRUE(sink.got.empty());
}

TEST_F(MsgWndTest, DestroyingTheObjectDestroysItsWindow) {
    // Lives outside the block so that the handle can still be tested once the object is gone.
    HWND hWnd = nullptr;
    {
        CMsgWnd window(&sink);
        ASSERT_TRUE(window.Create(nullptr));
        hWnd = window.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(hWnd));
}

} // namespace
