/*
 * Carries one input or custom occurrence to the listeners: the base holds a type tag, a stop flag
 * and the current target, and the subclasses add their payload. The dispatcher switches on the tag
 * before it casts down, so the tag a constructor passes must match the real class. It sets the
 * target before each handler and checks the stop flag after it.
 */
#pragma once

#include "engine/base/Ref.h"

#include <string>
#include <vector>

namespace eng {

class Node;
class Touch;

class Event : public Ref {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };
    explicit Event(Type t) : _type(t) {}
    Type getType() const { return _type; }
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    // The node of the listener being called, while it is called.
    Node* getCurrentTarget() const { return _currentTarget; }
    // Null for a fixed-priority listener, which has no node.
    void setCurrentTarget(Node* n) { _currentTarget = n; }

private:
    Type _type;
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    EventTouch() : Event(Type::TOUCH) {}
    EventCode getEventCode() const { return _code; }
    void setEventCode(EventCode c) { _code = c; }

private:
    EventCode _code = EventCode::BEGAN;
};

enum class KeyCode { KEY_NONE = 0, KEY_BACK = 6, KEY_ESCAPE = 7, KEY_BACKSPACE = 8, KEY_MENU = 15 };

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode code, bool pressed) : Event(Type::KEYBOARD), _code(code), _pressed(pressed) {}
    KeyCode getKeyCode() const { return _code; }
    bool isPressed() const { return _pressed; }

private:
    KeyCode _code;
    bool _pressed;
};

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& name) : Event(Type::CUSTOM), _name(name) {}
    const std::string& getEventName() const { return _name; }
    // The pointer is only carried: the event neither copies nor frees what it points to.
    void setUserData(void* d) { _userData = d; }
    void* getUserData() const { return _userData; }

private:
    std::string _name;
    void* _userData = nullptr;
};

} // namespace eng
