// timefmt.h - the three time forms of the protocol and the working copy.
#pragma once
#include <cstdint>
#include <string>

namespace cvs {

// "Tue Dec 15 03:39:49 2026": the UTC form in CVS/Entries (asctime layout).
std::string format_entries_time(int64_t t);
// "15 Dec 2026 03:39:49 -0000": RFC 822/1123 as used by Mod-time and Notify.
std::string format_rfc822(int64_t t);
// Parses "15 Dec 2026 03:39:49 -0400" (any zone offset); false when malformed.
bool parse_rfc822(const std::string& text, int64_t& out);
// Days-from-civil conversion, so no library timegm is needed on either platform.
int64_t utc_from_fields(int year, int month, int day, int hour, int minute, int second);

} // namespace cvs
