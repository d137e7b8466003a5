/*
 * Converts millisecond timestamps to calendar dates, formats and counts dates, splits text and
 * draws random numbers. convertToDate() works down from days since 1970 to year, month and day,
 * with the same leap rule as absDay(). The random helpers use lrand48(), whose state is shared by
 * the whole process.
 */
#include "Classes/util/DateUtil.h"

#include "engine/Engine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dateutil {

namespace {

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Zero-based day of the year on which each month starts; slot 0 is padding that the month search
// never reads.
const int kLeapFirstDay[13] = {-1, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
const int kCommonFirstDay[13] = {-1, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

long daysBeforeYear(int year)
{
    long days = 0;
    for (int y = 1970; y < year; ++y) days += isLeap(y) ? 366 : 365;
    return days;
}

void logRangeAssert(const char* function)
{
    eng::logError("最小值大于最大值错误 : ERROR in %s", function);
}

} // namespace

int64_t currentTimeMillis()
{
    eng::WallTime t = eng::WallClock::get()->now();
    return static_cast<int64_t>(t.sec) * 1000 + t.usec / 1000;
}

kDate convertToDate(int64_t milliseconds, int hours)
{
    kDate d;
    int64_t t = static_cast<int64_t>(hours) * 3600 + milliseconds / 1000;
    d.second = static_cast<int>(t % 60);
    d.minute = static_cast<int>((t / 60) % 60);
    d.hour = static_cast<int>((t / 3600) % 24);
    long days = static_cast<long>(t / 86400);
    // For dates from 1970 on, dividing by 366 never overshoots, so the loop only steps forward:
    // day 365 starts at 1970 and moves to 1971, day 0.
    int year = 1970 + static_cast<int>(days / 366);
    long dayOfYear = days - daysBeforeYear(year);
    while (dayOfYear >= (isLeap(year) ? 366 : 365)) {
        ++year;
        dayOfYear = days - daysBeforeYear(year);
    }
    // The tables differ only from March on, so either serves up to day 58. Day 11016 is day 59 of
    // 2000: the leap table gives February, and 59 - 31 + 1 = 29.
    const int* table = isLeap(year) && dayOfYear > 58 ? kLeapFirstDay : kCommonFirstDay;
    int month = 1;
    for (int m = 12; m >= 1; --m) {
        if (table[m] <= dayOfYear) {
            month = m;
            break;
        }
    }
    d.year = year;
    d.month = month;
    d.day = static_cast<int>(dayOfYear - table[month] + 1);
    d.millis = milliseconds;
    return d;
}

std::string convertToDateFormat(const kDate& date, const char* format)
{
    // snprintf stops at the buffer's end, so a long format is cut short instead of overflowing.
    char buffer[64];
    // The format must take int values in this order; trailing ones it does not use are ignored.
    std::snprintf(buffer, sizeof buffer, format, date.year, date.month, date.day, date.hour, date.minute,
                  date.second);
    return buffer;
}

long absDay(const kDate& date)
{
    long y = date.year - 1;
    // Day 0 is 1 January of year 1; 1970-01-01 comes out as 719162.
    long days = y * 365 + y / 4 - y / 100 + y / 400;
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m < date.month && m <= 12; ++m) days += (m == 2 && isLeap(date.year)) ? 29 : lengths[m - 1];
    return days + date.day - 1;
}

std::vector<std::string> split(const std::string& text, const std::string& delimiter)
{
    // An empty delimiter would never advance; the whole text is then one piece.
    if (delimiter.empty()) return {text};
    std::vector<std::string> pieces;
    // The added delimiter closes the last piece: "a,b," gives "a", "b" and an empty piece, and
    // empty text gives one empty piece.
    std::string s = text + delimiter;
    size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        size_t p = s.find(delimiter, i);
        if (p == std::string::npos) {
            ++i;
            continue;
        }
        pieces.push_back(s.substr(i, p - i));
        i = p + delimiter.size();
    }
    return pieces;
}

bool percentToDo(float probability)
{
    // r runs from 1 to 100, so 0.25 succeeds for 25 of the 100 values and 0 for none.
    long r = lrand48() % 100 + 1;
    return static_cast<float>(r) <= probability * 100.f;
}

int randomInt(int min, int max, const char* function)
{
    if (max < min) {
        logRangeAssert(function);
        return min;
    }
    // Both ends count: 3 to 5 gives a span of 3.
    long span = static_cast<long>(max) - min + 1;
    return static_cast<int>(min + lrand48() % span);
}

float randomF(float min, float max, int digits, const char* function)
{
    if (max < min) {
        logRangeAssert(function);
        return min;
    }
    float scale = std::pow(10.f, static_cast<float>(digits));
    long m = static_cast<long>(max * scale - min * scale + scale);
    // A negative digits can cut m to 0, and the modulo below would then divide by zero.
    if (m <= 0) return min;
    return (static_cast<float>(lrand48() % m) + min * scale) / scale;
}

} // namespace dateutil
