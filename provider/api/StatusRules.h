#pragma once
// The status of one working file from its local signs, as the status queries
// report it.
//   FileSigns         what the working copy says about one listed file
//   IsCheckedOut      the one checked-out test of the status queries
//   ShouldMakeReadOnly  a fresh, unchanged file from cvs becomes read-only
//   HasUnresolvedConflict  a merge with conflicts the user has not touched since
//   IsRemovedRevision   an entry scheduled for removal ("-1.2")
//
// Portable: no windows.h.

#include <string>

namespace status {

struct FileSigns {
    bool exists = false;
    // The file's time equals the time CVS/Entries recorded.
    bool unmodified = false;
    bool readOnly = false;
    bool archive = false;
};

// A listed, existing file is checked out when its time moved away from the
// recorded one, when its pristine copy exists, or when it carries the
// provider's own marker: writable with the archive attribute clear (a check
// out clears both; anything else that writes the file sets the archive bit).
// hasBaseCopy is asked only when the other signs do not already decide, since
// it may cost a file-system query.
template <class BaseCopyQuestion> bool IsCheckedOut(const FileSigns& signs, BaseCopyQuestion hasBaseCopy) {
    if (!signs.unmodified)
        return true;
    if (!signs.readOnly && !signs.archive)
        return true;
    return hasBaseCopy();
}

// Read-only and archived already: making it read-only again would change nothing
// but cost a write on every refresh.
inline bool ShouldMakeReadOnly(const FileSigns& signs) {
    return signs.exists && signs.archive && signs.unmodified && !signs.readOnly;
}

// cvs records a merge with conflicts as "Result of merge+<time of the merged file>"; as
// long as the file keeps that time its markers are unresolved, as cvs itself judges it.
inline bool HasUnresolvedConflict(const std::string& entryTimestamp, const std::string& fileTime) {
    static const char kMarker[] = "Result of merge+";
    if (entryTimestamp.compare(0, sizeof kMarker - 1, kMarker) != 0)
        return false;
    std::string recorded = entryTimestamp.substr(sizeof kMarker - 1);
    if (recorded.size() > 8 && recorded[8] == ' ')
        recorded[8] = '0';
    return !fileTime.empty() && recorded == fileTime;
}

inline bool IsRemovedRevision(const std::string& revision) {
    return !revision.empty() && revision[0] == '-';
}

} // namespace status
