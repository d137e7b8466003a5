/*
 * Runs per-frame call-backs and timers for targets known only by their pointer. Each update first
 * runs the functions queued by performFunctionInMainThread, then the update call-backs, then the
 * timers, the last two with scaled time. Call-backs may change the lists, so the loops walk
 * copies, removal only marks entries dead, and purge erases them once no update is running. The
 * mutex guards the function queue alone; the rest belongs to one thread. Pausing is stored per
 * target, not per entry.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

namespace eng {

namespace {
// Float frame deltas never sum exactly; a timer due within this margin fires now.
constexpr double kEpsilon = 1e-6;
}

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key)
{
    for (auto& t : _timers) {
        // Dead entries are skipped so that a call-back can unschedule a key and schedule it afresh
        // before purge has run.
        if (!t->dead && t->target == target && t->key == key) {
            t->interval = interval;
            return;
        }
    }
    auto t = std::make_shared<Timer>();
    t->callback = callback;
    t->target = target;
    t->key = key;
    t->interval = std::max(0.f, interval);
    t->delay = delay;
    t->useDelay = delay > 0;
    t->repeat = repeat;
    _timers.push_back(t);
    // Passing true pauses everything the target has scheduled. Passing false does not wake a
    // target that is already paused.
    if (paused) _paused[target] = true;
    else if (!_paused.count(target)) _paused[target] = false;
}

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    schedule(callback, target, interval, kRepeatForever, 0.f, paused, key);
}

void Scheduler::scheduleOnce(const SchedulerFunc& callback, void* target, float delay, const std::string& key)
{
    // Repeat 0 means a single firing. Without a delay it comes in the next timer pass that has
    // time to add.
    schedule(callback, target, 0.f, 0, delay, false, key);
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    for (auto& t : _timers)
        if (t->target == target && t->key == key) t->dead = true;
    if (!_updating) purge();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const
{
    for (auto& t : _timers)
        if (!t->dead && t->target == target && t->key == key) return true;
    return false;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, const SchedulerFunc& callback)
{
    for (auto& u : _updates) {
        if (!u->dead && u->target == target) {
            u->priority = priority;
            u->callback = callback;
            return;
        }
    }
    auto u = std::make_shared<Update>();
    u->callback = callback;
    u->target = target;
    u->priority = priority;
    // upper_bound puts a new entry after those of equal priority, so equals run in the order they
    // were scheduled: adding 0 to 0, 0, 5 inserts at index 2.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), priority,
                                [](int p, const std::shared_ptr<Update>& e) { return p < e->priority; });
    _updates.insert(pos, u);
    if (paused) _paused[target] = true;
    else if (!_paused.count(target)) _paused[target] = false;
}

void Scheduler::unscheduleUpdate(void* target)
{
    for (auto& u : _updates)
        if (u->target == target) u->dead = true;
    if (!_updating) purge();
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    for (auto& t : _timers)
        if (t->target == target) t->dead = true;
    for (auto& u : _updates)
        if (u->target == target) u->dead = true;
    _paused.erase(target);
    if (!_updating) purge();
}

void Scheduler::unscheduleAll()
{
    for (auto& t : _timers) t->dead = true;
    for (auto& u : _updates) u->dead = true;
    _paused.clear();
    if (!_updating) purge();
}

void Scheduler::pauseTarget(void* target) { _paused[target] = true; }

void Scheduler::resumeTarget(void* target)
{
    auto it = _paused.find(target);
    // Only a known target is changed, so resuming one with nothing scheduled leaves no entry
    // behind.
    if (it != _paused.end()) it->second = false;
}

bool Scheduler::isTargetPaused(void* target) const
{
    auto it = _paused.find(target);
    return it != _paused.end() && it->second;
}

void Scheduler::performFunctionInMainThread(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(_mainThreadMutex);
    _mainThreadQueue.push_back(std::move(fn));
}

void Scheduler::fireTimer(Timer& t, double dt)
{
    t.elapsed += dt;
    if (t.useDelay) {
        if (t.elapsed + kEpsilon < t.delay) return;
        // Time beyond the delay counts towards the interval. With delay 1, interval 0.5 and a step
        // of 1.6, the timer fires for the delay, keeps 0.6, fires again below and keeps 0.1.
        t.elapsed -= t.delay;
        t.useDelay = false;
        ++t.timesExecuted;
        t.callback(static_cast<float>(t.delay));
        // The call-back may have unscheduled this timer, which must then not fire again below.
        if (t.dead) return;
        if (t.repeat != kRepeatForever && t.timesExecuted > t.repeat) {
            t.dead = true;
            return;
        }
    }
    if (t.interval <= kEpsilon) {
        // Keeps a zero-interval timer from firing a second time in the frame where its delay ended
        // exactly, and from firing on a zero time step.
        if (t.elapsed <= 0) return;
        ++t.timesExecuted;
        t.elapsed = 0;
        t.callback(static_cast<float>(dt));
        if (!t.dead && t.repeat != kRepeatForever && t.timesExecuted > t.repeat) t.dead = true;
        return;
    }
    // Catches up after a long frame: interval 0.1 and a step of 0.35 fire three times, each told
    // 0.1, and leave 0.05. The dead test ends the loop when a call-back unschedules the timer or
    // its repeats run out.
    while (!t.dead && t.elapsed + kEpsilon >= t.interval) {
        t.elapsed -= t.interval;
        ++t.timesExecuted;
        t.callback(static_cast<float>(t.interval));
        if (!t.dead && t.repeat != kRepeatForever && t.timesExecuted > t.repeat) t.dead = true;
    }
}

void Scheduler::update(float rawDt)
{
    // At time scale 0 timers stop advancing, while update call-backs still run and receive 0.
    double dt = static_cast<double>(rawDt) * _timeScale;
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(_mainThreadMutex);
        // Swapping under the lock lets the functions run without it, so one of them may queue
        // another without a deadlock; that one waits for the next update.
        queued.swap(_mainThreadQueue);
    }
    for (auto& fn : queued) fn();

    // A counter rather than a flag, so that a nested update leaves purging to the outermost one.
    ++_updating;
    auto updates = _updates;
    for (auto& u : updates) {
        if (u->dead || isTargetPaused(u->target)) continue;
        u->callback(static_cast<float>(dt));
    }
    // Copied after the update call-backs have run, so a timer they add already takes part in this
    // frame; one added by a timer waits for the next.
    auto timers = _timers;
    for (auto& t : timers) {
        if (t->dead || isTargetPaused(t->target)) continue;
        // The shared_ptr copy keeps the timer alive while its call-back unschedules it.
        fireTimer(*t, dt);
    }
    --_updating;
    if (!_updating) purge();
}

void Scheduler::purge()
{
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [](const std::shared_ptr<Timer>& t) { return t->dead; }),
                  _timers.end());
    _updates.erase(
        std::remove_if(_updates.begin(), _updates.end(), [](const std::shared_ptr<Update>& u) { return u->dead; }),
        _updates.end());
}

} // namespace eng
