/*
 * Converts between seconds since 1970 in UTC and calendar dates by integer arithmetic alone, so
 * the system's time zone and locale play no part. Both formatters split the time through
 * fields_from_utc; parse_rfc822 goes the other way through utc_from_fields and then removes the
 * zone offset. Both directions count years from March, which puts the leap day at the end of the
 * year.
 */
#include "timefmt.h"

#include <cstdio>
#include <cstring>

#include "base.h"

namespace cvs {
namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct Fields {
    int year, month, day, hour, minute, second, weekday;
};

Fields fields_from_utc(int64_t t) {
    // Rounds down for times before 1970 as well: -1 gives day -1 and second 86399, that is
    // 23:59:59 on 31 December 1969.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secs = t - days * 86400;
    Fields f{};
    // The remainder can be as low as -6, and adding 11 keeps it positive: day 0 gives 4, "Thu",
    // and day -1 gives 3, "Wed".
    f.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // civil_from_days (Howard Hinnant's algorithm)
    int64_t z = days + 719468;
    // 146097 days make 400 years, after which the calendar repeats. Day 0 has z 719468, so era 4,
    // year 369 of it and day 306 counted from 1 March: 1 January.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 1969 becomes 1970 for day 0.
    f.year = static_cast<int>(y + (m <= 2));
    f.month = static_cast<int>(m);
    f.day = static_cast<int>(d);
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>(secs / 60 % 60);
    f.second = static_cast<int>(secs % 60);
    return f;
}

} // namespace

// Checks no ranges: a second of 60 simply runs into the next minute. The month must be 1 to 12.
int64_t utc_from_fields(int year, int month, int day, int hour, int minute, int second) {
    int64_t y = year - (month <= 2);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = month > 2 ? month - 3 : month + 9;
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string format_entries_time(int64_t t) {
    Fields f = fields_from_utc(t);
    char buf[64];
    // The day is padded with a blank, not a zero, while the time has zeros.
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[f.weekday], kMonths[f.month - 1],
                  f.day, f.hour, f.minute, f.second, f.year);
    return buf;
}

std::string format_rfc822(int64_t t) {
    Fields f = fields_from_utc(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %s %d %02d:%02d:%02d -0000", f.day, kMonths[f.month - 1], f.year,
                  f.hour, f.minute, f.second);
    return buf;
}

bool parse_rfc822(const std::string& text, int64_t& out) {
    std::string s = text;
    // An optional leading weekday ("Tue, ") is allowed by RFC 822.
    size_t comma = s.find(',');
    if (comma != std::string::npos)
        s = s.substr(comma + 1);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char month[8] = {0}, zone[16] = {0};
    // Six fields are enough, since the zone may be absent. The widths leave room in month and zone
    // for the closing null.
    if (std::sscanf(s.c_str(), " %2d %3s %5d %2d:%2d:%2d %15s", &day, month, &year, &hour, &minute, &second,
                    zone) < 6)
        return false;
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (iequals(month, kMonths[i]))
            m = i + 1;
    if (m == 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1900 ||
        year > 9999)
        return false;
    int64_t offset = 0;
    // Any zone that is not a sign and four characters, such as "GMT", leaves the offset at 0 and
    // counts as UTC.
    if ((zone[0] == '+' || zone[0] == '-') && std::strlen(zone) == 5) {
        int hh = (zone[1] - '0') * 10 + (zone[2] - '0');
        int mm = (zone[3] - '0') * 10 + (zone[4] - '0');
        offset = (hh * 60 + mm) * 60;
        if (zone[0] == '-')
            offset = -offset;
    }
    // A zone ahead of UTC is subtracted: "+0130" is 5400 seconds, so 12:00 there is 10:30 UTC. out
    // is untouched when parsing fails.
    out = utc_from_fields(year, m, day, hour, minute, second) - offset;
    return true;
}

} // namespace cvs
