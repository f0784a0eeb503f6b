#include "api/ReadOnlyMarking.h"

#include "workcopy/AttributeRules.h"
#include "workcopy/PathText.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <utility>

using namespace workcopy;

namespace {

// Bounds what a host asking about millions of names can make the queue hold;
// a file left out is queued again by a later query.
const std::size_t kMaxQueued = 1u << 20;

struct MarkingState {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FreshFile> queue;
    std::unordered_set<std::string> queued; // lower-cased paths of the queue
    bool inHand = false;
    bool workerRunning = false;
    // The last worker started, for StopReadOnlyMarking to wait for its end.
    HANDLE worker = nullptr;
};

// Never destroyed: the process may end while the worker holds the lock.
MarkingState& State() {
    static MarkingState* state = new MarkingState;
    return *state;
}

bool IsWritableAndArchived(std::uint32_t attributes) {
    return !(attributes & kAttributeReadOnly) && (attributes & kAttributeArchive) &&
           !(attributes & kAttributeDirectory);
}

// A pristine copy means the file is checked out (cvs edit keeps one), whatever
// its attributes say.
bool HasPristineCopy(const std::string& path) {
    FileFacts facts;
    return QueryFile(JoinPath(PathDirectoryPart(path), "CVS\\Base\\" + PathFileNamePart(path)), &facts);
}

DWORD WINAPI MarkQueuedFiles(LPVOID module) {
    MarkingState& state = State();
    std::unique_lock<std::mutex> guard(state.lock);
    while (!state.queue.empty()) {
        FreshFile file = std::move(state.queue.front());
        state.queue.pop_front();
        state.queued.erase(LowerText(file.path));
        state.inHand = true;
        guard.unlock();
        MarkIfStillFresh(file.path, file.seen);
        guard.lock();
        state.inHand = false;
        state.changed.notify_all();
    }
    state.workerRunning = false;
    state.changed.notify_all();
    guard.unlock();
    // The thread holds its own reference to the module, so a host that unloads
    // the provider meanwhile does not pull the code from under it.
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
    return 0;
}

// Called with the lock held.
bool StartWorker(MarkingState& state) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&MarkQueuedFiles),
                            &module))
        return false;
    HANDLE thread = CreateThread(nullptr, 0, MarkQueuedFiles, module, CREATE_SUSPENDED, nullptr);
    if (!thread) {
        FreeLibrary(module);
        return false;
    }
    // The IDE's own threads come first; the marking can wait.
    SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(thread);
    if (state.worker)
        CloseHandle(state.worker); // that one has ended or is ending: it left workerRunning false
    state.worker = thread;
    return true;
}

} // namespace

bool MarkIfStillFresh(const std::string& path, const FileFacts& seen) {
    FileFacts now;
    if (!FitsSystemPath(path) || !QueryFile(path, &now) || !IsWritableAndArchived(now.attributes) ||
        now.writeTime != seen.writeTime || now.size != seen.size || HasPristineCopy(path))
        return false;
    return SetFileAttributesA(path.c_str(), static_cast<DWORD>(AttributesForReadOnly(now.attributes))) != 0;
}

void MarkReadOnlyLater(std::vector<FreshFile> files) {
    if (files.empty())
        return;
    MarkingState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        for (FreshFile& file : files)
            if (state.queue.size() < kMaxQueued && state.queued.insert(LowerText(file.path)).second)
                state.queue.push_back(std::move(file));
        if (state.workerRunning || (state.workerRunning = StartWorker(state)))
            return;
        // No thread to be had: the rule still holds, at the query's own cost.
        files.assign(state.queue.begin(), state.queue.end());
        state.queue.clear();
        state.queued.clear();
    }
    for (const FreshFile& file : files)
        MarkIfStillFresh(file.path, file.seen);
}

void StopReadOnlyMarking() {
    MarkingState& state = State();
    HANDLE worker = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.queue.clear();
        state.queued.clear();
        std::swap(worker, state.worker);
    }
    // Until the thread has ended, not only its file in hand: a host that unloads
    // the provider after SccUninitialize must not leave the last reference to the
    // module, and with it the module's detach, to the worker.
    if (worker) {
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
    }
}

void WaitForReadOnlyMarking() {
    MarkingState& state = State();
    std::unique_lock<std::mutex> guard(state.lock);
    state.changed.wait(guard, [&] { return state.queue.empty() && !state.inHand; });
}
