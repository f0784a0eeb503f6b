// The Entries cache: each Entries file parsed once, re-read when it changes.
#include "workcopy/CVSEntries.h"

#include "workcopy/FileQuery.h"
#include "workcopy/PathText.h"

#include <map>
#include <mutex>
#include <new>

using namespace workcopy;

namespace {

struct LessPathNoCase {
    bool operator()(const std::string& a, const std::string& b) const { return LessNoCase(a, b); }
};

// Keyed by the path text in IsLessNoCase order, so two spellings of one path
// share one object.
struct EntriesCache {
    std::mutex lock;
    std::map<std::string, CCVSEntriesPtr, LessPathNoCase> files;
};

EntriesCache& Cache() {
    static EntriesCache cache;
    return cache;
}

// Entries files are small; this only bounds what a hostile or broken file
// can make the provider hold in memory.
const std::size_t kMaxEntriesBytes = 64u * 1024 * 1024;

const CCVSEntriesPtr& NoEntries() {
    static const CCVSEntriesPtr none = std::make_shared<CCVSEntries>();
    return none;
}

CCVSFileStamp StampOf(const FileFacts& facts) {
    CCVSFileStamp stamp;
    stamp.exists = true;
    stamp.writeTime = facts.writeTime;
    stamp.size = facts.size;
    return stamp;
}

} // namespace

CCVSEntries::CCVSEntries(const CCVSPath& path, const std::string& modifiedTime, const CCVSFileStamp& stamp,
                         EntryLines lines)
    : m_path(path), m_modifiedTime(modifiedTime), m_stamp(stamp), m_lines(std::move(lines)) {}

bool CCVSEntries::FindLine(const std::string& name, std::string* line) const {
    auto it = m_lines.find(LowerText(name));
    if (it == m_lines.end())
        return false;
    if (line)
        *line = it->second;
    return true;
}

bool CCVSEntries::HasLine(const std::string& name) const {
    return FindLine(name, nullptr);
}

CCVSEntriesPtr GetEntries(const CCVSPath& entriesPath) {
    const std::string& entriesPathText = entriesPath.GetString();
    FileFacts facts;
    bool present = QueryFile(entriesPathText, &facts) && !facts.IsDirectory();
    EntriesCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    auto it = cache.files.find(entriesPathText);
    if (it != cache.files.end()) {
        if (present && it->second->GetStamp() == StampOf(facts))
            return it->second;
        cache.files.erase(it);
    }
    if (!present || facts.size > kMaxEntriesBytes)
        return NoEntries();
    // Read under the lock, as one step with the lookup: two callers asking at
    // once read the file once.
    try {
        std::string contents;
        if (!ReadFileStart(entriesPathText, kMaxEntriesBytes, true, &contents))
            return NoEntries();
        auto entries = std::make_shared<const CCVSEntries>(entriesPath, FormatWriteTime(facts.writeTime),
                                                           StampOf(facts), ParseEntries(contents));
        cache.files.emplace(entriesPathText, entries);
        return entries;
    } catch (const std::bad_alloc&) {
        return NoEntries(); // a 32-bit host may not have room for a huge file
    }
}

void ClearEntriesCache() {
    EntriesCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.files.clear();
}
