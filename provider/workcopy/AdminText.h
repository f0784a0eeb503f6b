#pragma once
// The texts of the CVS administrative files, parsed and composed without I/O.
//   TextModeBytes           raw bytes as text-mode reading gives them
//   EntryField              one "/"-separated field of an Entries line
//   ParseEntries            Entries file contents -> lower-cased name -> line
//   FirstLine               first line of Root or Repository, bounded
//   FormatEntriesTime       calendar fields -> "Sun Jan 05 12:34:56 2003"
//   TimestampMatches        Entries timestamp against a file's time text
//   IsMergeTimestamp        the "Result of merge" marker
//   JoinProjectRepository   repository of the project root + a relative folder
//   ClassifyTextSample      first bytes of a file -> text kind
//
// Portable: no windows.h.

#include <cstddef>
#include <map>
#include <string>

namespace workcopy {

// Bytes of a file as the C library's text-mode reading delivers them: each
// CR LF as LF, and nothing from the first Ctrl-Z (0x1A) on.
std::string TextModeBytes(const std::string& raw);

// Entries line grammar, as cvs writes it:
//   line   = [lead] "/" name "/" revision "/" timestamp "/" options "/" tagdate
//   lead   = any text before the first "/" (the "D" of a directory line)
// Field n is the text after the (n+1)-th "/" up to the next "/" or the end.
// A field past the last "/" is empty, and so is every field of a line
// without "/".
enum EntryFieldIndex { kEntryName = 0, kEntryRevision, kEntryTimestamp, kEntryOptions, kEntryTagDate };
std::string EntryField(const std::string& line, int field);

// Keyed by the lower-cased name (field 0). A later line with the same
// lower-cased name replaces an earlier one.
using EntryLines = std::map<std::string, std::string>;

// Splits the file's bytes into lines ended by LF or CR LF (a final line
// without an end counts too) and files each under its lower-cased name.
// Any byte, any line length.
EntryLines ParseEntries(const std::string& contents);

// The first line of a small administrative file without its line end, when
// it fits a line buffer of bufferSize bytes (terminator included). False when
// there is no line at all (empty contents) and when the line is longer: a cut
// CVSROOT or repository path would name something else, so it is refused
// rather than returned in part. contents needs at most bufferSize bytes.
bool FirstLine(const std::string& contents, std::size_t bufferSize, std::string* line);

// Calendar fields as the system breaks down a UTC file time (month 1-12,
// dayOfWeek 0 = Sunday) formatted like strftime "%a %b %d %H:%M:%S %Y" in the
// C locale. Out-of-range fields give an empty text.
std::string FormatEntriesTime(int year, int month, int day, int dayOfWeek, int hour, int minute, int second);

// True when the Entries timestamp, with a space-padded day of month (ninth
// character " ") read as zero-padded, equals the file's time text byte for byte.
bool TimestampMatches(const std::string& entryTimestamp, const std::string& fileTime);

bool IsMergeTimestamp(const std::string& entryTimestamp);

// The repository path of a folder below a project root: rootRepository and
// the folder's path relative to the root joined with one backslash, then "\"
// turned into "/" and the leading "\", "/" and "." characters dropped (unless
// nothing else would remain). The join must fit a buffer of bufferSize bytes
// (terminator included); a longer result is refused with false.
bool JoinProjectRepository(const std::string& rootRepository, const std::string& relative,
                           std::size_t bufferSize, std::string* result);

// GetTextKind's values.
enum TextKind { kTextKindNone = 0, kTextKindText = 1, kTextKindUnicode = 2, kTextKindBinary = 3 };

// Classifies the first bytes of a file (as read in text mode). systemSaysUnicode
// is the platform's Unicode test on the same bytes, asked by the caller.
TextKind ClassifyTextSample(const unsigned char* bytes, std::size_t count, bool systemSaysUnicode);

} // namespace workcopy
