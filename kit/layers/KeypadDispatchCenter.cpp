#include "kit/layers/KeypadDispatchCenter.h"

#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/scene/Director.h"

#include <algorithm>

KeypadDispatchCenter* KeypadDispatchCenter::getInstance()
{
    static KeypadDispatchCenter instance;
    return &instance;
}

void KeypadDispatchCenter::ensureListener()
{
    if (!_listener) {
        _listener = eng::EventListenerKeyboard::create();
        _listener->retain();
        _listener->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
            if (code == eng::KeyCode::KEY_BACK) dispatchBackKey();
        };
    }
    // The director drops every listener when it is purged; come back after that.
    if (!_listener->isRegistered())
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
}

void KeypadDispatchCenter::addDelegate(KeypadDelegate* delegate)
{
    if (!delegate) return;
    removeDelegate(delegate);
    _delegates.push_back(delegate);
    ensureListener();
}

void KeypadDispatchCenter::removeDelegate(KeypadDelegate* delegate)
{
    _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), delegate), _delegates.end());
}

bool KeypadDispatchCenter::hasDelegate(KeypadDelegate* delegate) const
{
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

bool KeypadDispatchCenter::dispatchBackKey()
{
    // A delegate may open or close screens while it answers: walk a copy and
    // skip those that left meanwhile.
    std::vector<KeypadDelegate*> order(_delegates.rbegin(), _delegates.rend());
    for (KeypadDelegate* d : order) {
        if (!hasDelegate(d)) continue;
        if (d->onBackKeyDown()) return true;
    }
    return false;
}
