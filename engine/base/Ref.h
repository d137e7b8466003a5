// Reference counting and the autorelease pool.
//
// Objects start with one reference owned by whoever created them. create()
// functions hand that reference to the pool, which drops it at the end of the
// frame: an object nobody retained by then is deleted. A node removed from its
// parent inside its own call-back therefore lives until the frame ends.
#pragma once

#include <cstddef>
#include <new>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    // Queues one release for the end of the frame.
    Ref* autorelease();
    unsigned getReferenceCount() const { return _refCount; }

    // Number of Ref objects alive; leak checks in tests read it.
    static long liveObjects();

protected:
    Ref();

private:
    unsigned _refCount = 1;
};

// Null-safe helpers for members that hold a reference.
inline void safeRetain(Ref* r) { if (r) r->retain(); }
inline void safeRelease(Ref* r) { if (r) r->release(); }

template <typename T>
inline void assignRetained(T*& member, T* value)
{
    if (member == value) return;
    safeRetain(value);
    safeRelease(member);
    member = value;
}

// Two-phase construction: new T, then init(); null when init() fails.
template <typename T, typename... Args>
T* createWith(Args&&... args)
{
    T* obj = new (std::nothrow) T();
    if (obj && obj->init(static_cast<Args&&>(args)...)) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

// The same for a class whose init goes by another name:
// createWith<Sprite>(&Sprite::initWithFile, file).
template <typename T, typename Base, typename... Params, typename... Args>
T* createWith(bool (Base::*init)(Params...), Args&&... args)
{
    T* obj = new (std::nothrow) T();
    if (obj && (obj->*init)(static_cast<Args&&>(args)...)) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

// Declares the usual static create() for a class with a public constructor and init().
#define ENG_CREATE_FUNC(T) \
    static T* create() { return ::eng::createWith<T>(); }

} // namespace eng

