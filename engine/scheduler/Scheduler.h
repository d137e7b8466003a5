// Scheduler: per-frame updates and timers, all on the main thread.
//
// Timers are keyed by (target, key). Scheduling a key that is already scheduled
// only updates its interval, so scheduling twice is harmless. A timer may
// unschedule itself or others from inside its call-back.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

using SchedulerFunc = std::function<void(float)>;

constexpr unsigned kRepeatForever = UINT_MAX - 1;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // interval 0 fires every frame; repeat n fires n + 1 times; delay postpones the first firing.
    void schedule(const SchedulerFunc& callback, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const SchedulerFunc& callback, void* target, float interval, bool paused, const std::string& key);
    void scheduleOnce(const SchedulerFunc& callback, void* target, float delay, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // One update call-back per target, called every frame before the timers, lower priority first.
    void scheduleUpdate(void* target, int priority, bool paused, const SchedulerFunc& callback);
    void unscheduleUpdate(void* target);

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Thread-safe: runs the function on the main thread at the start of the next update.
    void performFunctionInMainThread(std::function<void()> fn);

    void setTimeScale(float s) { _timeScale = s; }
    float getTimeScale() const { return _timeScale; }

    void update(float dt);

private:
    struct Timer {
        SchedulerFunc callback;
        void* target = nullptr;
        std::string key;
        double interval = 0;
        double delay = 0;
        double elapsed = 0;
        unsigned repeat = kRepeatForever;
        unsigned timesExecuted = 0;
        bool useDelay = false;
        bool dead = false;
    };
    struct Update {
        SchedulerFunc callback;
        void* target = nullptr;
        int priority = 0;
        bool dead = false;
    };

    void fireTimer(Timer& t, double dt);
    void purge();

    std::vector<std::shared_ptr<Timer>> _timers;
    std::vector<std::shared_ptr<Update>> _updates;
    std::unordered_map<void*, bool> _paused;
    std::vector<std::function<void()>> _mainThreadQueue;
    std::mutex _mainThreadMutex;
    float _timeScale = 1.f;
    int _updating = 0;
};

} // namespace eng
