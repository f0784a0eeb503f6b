#pragma once
// The parsed CVS/Entries files and their process-wide cache.
//   CCVSEntries         one Entries file: its path, its time when read, its lines
//   CCVSEntriesPtr      shared ownership: an object handed out stays valid
//                       after the cache has replaced or dropped it
//   GetEntries          from the cache, re-read when the file has changed
//   ClearEntriesCache   empties the cache (at SccUninitialize)

#include "workcopy/AdminText.h"
#include "workcopy/CVSPath.h"

#include <cstdint>
#include <memory>
#include <string>

// What the cache compares to decide whether a file changed since it was read.
// The time text alone (whole seconds) would hide a rewrite within the same
// second, such as a commit right after a status refresh; the full-resolution
// write time and the size catch that.
struct CCVSFileStamp {
    bool exists = false;
    std::uint64_t writeTime = 0; // 100 ns units, as the file system keeps it
    std::uint64_t size = 0;
    bool operator==(const CCVSFileStamp& o) const {
        return exists == o.exists && writeTime == o.writeTime && size == o.size;
    }
    bool operator!=(const CCVSFileStamp& o) const { return !(*this == o); }
};

class CCVSEntries {
public:
    CCVSEntries() = default;
    CCVSEntries(const CCVSPath& path, const std::string& modifiedTime, const CCVSFileStamp& stamp,
                workcopy::EntryLines lines);

    const CCVSPath& GetPath() const { return m_path; }
    const std::string& GetModifiedTime() const { return m_modifiedTime; }
    const CCVSFileStamp& GetStamp() const { return m_stamp; }
    std::size_t GetCount() const { return m_lines.size(); }

    // The whole line for a name, matched without regard to letter case.
    bool FindLine(const std::string& name, std::string* line) const;
    bool HasLine(const std::string& name) const;

private:
    CCVSPath m_path;
    std::string m_modifiedTime;
    CCVSFileStamp m_stamp;
    // Never changed after construction, so lookups need no lock.
    workcopy::EntryLines m_lines;
};

using CCVSEntriesPtr = std::shared_ptr<const CCVSEntries>;

// Never null: a missing or unreadable file gives an object without lines,
// which is not cached (a file that cannot be opened now may open at the next
// refresh with the same time).
CCVSEntriesPtr GetEntries(const CCVSPath& entriesPath);
void ClearEntriesCache();
