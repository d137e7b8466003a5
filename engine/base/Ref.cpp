/*
 * Counts references to objects and keeps a process-wide pool of releases to be made later.
 * autorelease() queues an object without raising its count, so each entry stands for a reference
 * already held, which clear() gives back. A separate counter follows how many objects exist.
 */
#include "engine/base/Ref.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace eng {

static long s_live = 0;

Ref::Ref() { ++s_live; }

Ref::~Ref() { --s_live; }

long Ref::liveObjects() { return s_live; }

void Ref::retain()
{
    ++_refCount;
}

void Ref::release()
{
    if (_refCount == 0) {
        logError("Ref::release on a dead object : ERROR in Ref::release");
        return;
    }
    if (--_refCount == 0) delete this;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance()
{
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* obj)
{
    // An object may be queued more than once; each entry costs it one release.
    _objects.push_back(obj);
}

void AutoreleasePool::clear()
{
    // A destructor run by the loop below may call clear() again; that inner call returns at once.
    if (_clearing) return;
    _clearing = true;
    std::vector<Ref*> batch;
    // Emptying the queue first keeps the loop valid: whatever a destructor autoreleases goes into
    // _objects, not into batch.
    batch.swap(_objects);
    for (Ref* obj : batch) obj->release();
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* obj) const
{
    return std::find(_objects.begin(), _objects.end(), obj) != _objects.end();
}

} // namespace eng
