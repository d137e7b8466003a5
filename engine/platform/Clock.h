// Clocks. The director is ticked with a frame delta by the host; the wall clock
// answers "what time is it" in seconds and microseconds. A window run uses real
// time; headless runs and tests install a TestClock and advance it by hand.
#pragma once

#include <cstdint>
#include <memory>

namespace eng {

struct WallTime {
    long sec = 0;
    long usec = 0;
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() const = 0;

    static WallClock* get();
    // Installs a clock (null restores the system clock). Not owned.
    static void set(WallClock* clock);
};

class SystemClock : public WallClock {
public:
    WallTime now() const override;
};

// Deterministic time: advance() moves the wall clock and hands the host its frame deltas.
class TestClock : public WallClock {
public:
    explicit TestClock(long startSec = 1700000000, long startUsec = 0);
    WallTime now() const override;
    void advance(double seconds);
    void set(long sec, long usec);
    int64_t micros() const { return _micros; }

private:
    int64_t _micros;
};

} // namespace eng
