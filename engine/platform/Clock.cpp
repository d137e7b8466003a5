/*
 * Supplies the time through one replaceable global clock, which is the system clock until another
 * is installed.
 */
#include "engine/platform/Clock.h"

#include <cmath>
#include <sys/time.h>

namespace eng {

static SystemClock s_system;
static WallClock* s_clock = &s_system;

WallClock* WallClock::get() { return s_clock; }

void WallClock::set(WallClock* clock) { s_clock = clock ? clock : &s_system; }

WallTime SystemClock::now() const
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return {static_cast<long>(tv.tv_sec), static_cast<long>(tv.tv_usec)};
}

TestClock::TestClock(long startSec, long startUsec)
    : _micros(static_cast<int64_t>(startSec) * 1000000 + startUsec)
{
}

WallTime TestClock::now() const
{
    // 1700000000250000 microseconds split into 1700000000 s and 250000 us.
    return {static_cast<long>(_micros / 1000000), static_cast<long>(_micros % 1000000)};
}

// Rounds to the nearest microsecond: 1/60 s adds 16667, where truncation would give 16666.
void TestClock::advance(double seconds) { _micros += static_cast<int64_t>(std::llround(seconds * 1e6)); }

void TestClock::set(long sec, long usec) { _micros = static_cast<int64_t>(sec) * 1000000 + usec; }

} // namespace eng
