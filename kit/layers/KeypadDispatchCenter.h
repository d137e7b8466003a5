// The device's back key, offered to the open screens newest first until one
// answers true. A screen is open from its registration (a CFLayer registers
// when it enters the stage) until it unregisters (when it leaves). The key
// counts when it is released, as the phone reports it.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {
class EventListenerKeyboard;
}

class KeypadDelegate {
public:
    virtual ~KeypadDelegate() = default;
    // True when the key was handled; false passes it to the next older screen.
    virtual bool onBackKeyDown() { return false; }
};

class KeypadDispatchCenter {
public:
    static KeypadDispatchCenter* getInstance();

    // Registering again moves the delegate to the newest place.
    void addDelegate(KeypadDelegate* delegate);
    void removeDelegate(KeypadDelegate* delegate);
    bool hasDelegate(KeypadDelegate* delegate) const;
    size_t getDelegateCount() const { return _delegates.size(); }

    // Offers the back key; true when a delegate handled it.
    bool dispatchBackKey();

    KeypadDispatchCenter(const KeypadDispatchCenter&) = delete;
    KeypadDispatchCenter& operator=(const KeypadDispatchCenter&) = delete;

private:
    KeypadDispatchCenter() = default;
    void ensureListener();

    std::vector<KeypadDelegate*> _delegates; // oldest first
    eng::EventListenerKeyboard* _listener = nullptr;
};
