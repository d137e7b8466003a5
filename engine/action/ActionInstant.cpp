/*
 * Actions that do their whole work in a single update() and ignore its time argument: they show,
 * hide, place or remove the target, or call a function. Parameters are stored by create(), and
 * clone() builds a new action from them. Show and Hide reverse into each other, while a toggle and
 * the function calls reverse into a copy of themselves.
 */
#include "engine/action/ActionInstant.h"

#include "engine/scene/Node.h"

namespace eng {

Show* Show::create() { return autoreleased(new Show()); }
// With no target, before a start or after a stop, the update does nothing.
void Show::update(float) { if (_target) _target->setVisible(true); }
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) { if (_target) _target->setVisible(false); }
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) { if (_target) _target->setVisible(!_target->isVisible()); }
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
// A second toggle undoes the first, so the reverse is just another toggle.
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }

Place* Place::create(const Vec2& position)
{
    auto* a = new Place();
    a->_position = position;
    return autoreleased(a);
}
void Place::update(float) { if (_target) _target->setPosition(_position); }
Place* Place::clone() const { return create(_position); }

RemoveSelf* RemoveSelf::create(bool cleanup)
{
    auto* a = new RemoveSelf();
    a->_cleanup = cleanup;
    return autoreleased(a);
}

void RemoveSelf::update(float)
{
    // The clean-up stops this action and clears _target under our feet.
    Node* target = _target;
    if (target) target->removeFromParentAndCleanup(_cleanup);
}

RemoveSelf* RemoveSelf::clone() const { return create(_cleanup); }

CallFunc* CallFunc::create(std::function<void()> fn)
{
    auto* a = new CallFunc();
    a->_fn = std::move(fn);
    return autoreleased(a);
}

// Needs no target, unlike CallFuncN, since the function takes no node.
void CallFunc::update(float)
{
    // Calling an empty std::function would throw, so an action made without a function does
    // nothing.
    if (!_fn) return;
    // A copy: the call may stop this action or drop the last reference to what the function holds.
    auto fn = _fn;
    fn();
}

CallFunc* CallFunc::clone() const { return create(_fn); }
CallFunc* CallFunc::reverse() const { return clone(); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn)
{
    auto* a = new CallFuncN();
    a->_fn = std::move(fn);
    return autoreleased(a);
}

void CallFuncN::update(float)
{
    if (!_fn || !_target) return;
    // The local copy keeps the captured values alive until the call returns, even if the call
    // destroys this action.
    auto fn = _fn;
    fn(_target);
}

CallFuncN* CallFuncN::clone() const { return create(_fn); }
CallFuncN* CallFuncN::reverse() const { return clone(); }

} // namespace eng
