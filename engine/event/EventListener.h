/*
 * Describes who wants to hear an event: the base class holds the registration state, and one
 * subclass per kind adds the handlers. EventDispatcher, a friend, writes that state on adding,
 * pausing and removal, while users set the handlers and the enabled flag. The concrete
 * constructors are private, so listeners come autoreleased from create() and live on through the
 * dispatcher's retain.
 */
#pragma once

#include "engine/base/Ref.h"
#include "engine/event/Event.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, CUSTOM };
    Type getType() const { return _type; }
    void setEnabled(bool e) { _enabled = e; }
    bool isEnabled() const { return _enabled; }
    bool isPaused() const { return _paused; }
    bool isRegistered() const { return _registered; }
    Node* getAssociatedNode() const { return _node; }
    int getFixedPriority() const { return _fixedPriority; }
    // The copy takes over the handlers but starts enabled and unregistered, so it can be added
    // elsewhere while the original stays in place.
    virtual EventListener* clone() = 0;

protected:
    explicit EventListener(Type t) : _type(t) {}
    friend class EventDispatcher;
    Type _type;
    // Set by the user, whereas _paused is set by the dispatcher; either one can hold events back.
    bool _enabled = true;
    bool _paused = false;
    bool _registered = false;
    Node* _node = nullptr; // scene-graph listeners; null for fixed priority
    int _fixedPriority = 0;
    // Grows with each registration and breaks ties between listeners of equal rank.
    unsigned _order = 0;
};

// Touches one at a time. onTouchBegan answers whether the listener takes the
// touch; a taken touch's moves and end go to it alone, and with swallowing it is
// offered to no listener after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    // If left empty it counts as false, so the listener claims nothing and its other handlers stay
    // silent.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    void setSwallowTouches(bool s) { _swallow = s; }
    bool isSwallowTouches() const { return _swallow; }
    EventListenerTouchOneByOne* clone() override;
    ~EventListenerTouchOneByOne() override;

private:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    friend class EventDispatcher;
    bool _swallow = false;
    // Touches taken and not yet ended, each retained once.
    std::vector<Touch*> _claimed;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
    EventListenerKeyboard* clone() override;

private:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& name, const std::function<void(EventCustom*)>& callback);
    const std::string& getEventName() const { return _name; }
    EventListenerCustom* clone() override;

private:
    EventListenerCustom() : EventListener(Type::CUSTOM) {}
    friend class EventDispatcher;
    std::string _name;
    std::function<void(EventCustom*)> _callback;
};

} // namespace eng
