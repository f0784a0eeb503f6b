#pragma once
// The status of one working file from its local signs, as the status queries
// report it.
//   FileSigns         what the working copy says about one listed file
//   IsCheckedOut      the one checked-out test of the status queries
//   ShouldMakeReadOnly  a fresh, unchanged file from cvs becomes read-only
//
// Portable: no windows.h.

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

} // namespace status
