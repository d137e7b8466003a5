/*
 * Owns the list of displays a bone can show and keeps at most one of them attached to the bone.
 * Changes to the list or to the current index end in refresh(), which compares the attached
 * display with the wanted one and swaps them if needed. The index is chosen by game code or by the
 * animation, and a forced choice by code shuts the animation out. The list holds one reference per
 * entry, apart from the one the node tree takes.
 */
#include "engine/studio/DisplayManager.h"

#include "engine/base/Log.h"
#include "engine/studio/Bone.h"

#include <algorithm>

namespace eng {

DisplayManager::DisplayManager(Bone* bone) : _bone(bone) {}

DisplayManager::~DisplayManager()
{
    // The bone is going: its children (the shown display among them) are released by Node.
    for (Node* d : _displays) d->release();
}

bool DisplayManager::contains(const Node* node) const
{
    return std::find(_displays.begin(), _displays.end(), node) != _displays.end();
}

Node* DisplayManager::getDisplayRenderNode() const
{
    return _current >= 0 && _current < getDisplayCount() ? _displays[static_cast<size_t>(_current)] : nullptr;
}

Node* DisplayManager::getDisplayAt(int index) const
{
    return index >= 0 && index < getDisplayCount() ? _displays[static_cast<size_t>(index)] : nullptr;
}

void DisplayManager::refresh()
{
    Node* wanted = getDisplayRenderNode();
    // The second test notices that other code took the display off the bone; if it is still wanted
    // and has no parent, it is attached again below.
    if (_attached && (_attached != wanted || _attached->getParent() != _bone)) {
        Node* old = _attached;
        _attached = nullptr;
        // Cleanup is asked for only when the display has left the list, since one that is merely
        // swapped out may be shown again.
        if (old->getParent() == _bone) _bone->detachDisplay(old, !contains(old));
    }
    if (wanted && wanted != _attached) {
        // _attached stays null here, so the next refresh tries again once the display is free.
        if (wanted->getParent() && wanted->getParent() != _bone) {
            logError("Bone '%s': display %d already has another parent; it is not shown", _bone->getName().c_str(),
                     _current);
        } else {
            if (!wanted->getParent()) _bone->attachDisplay(wanted);
            _attached = wanted;
        }
    }
    _bone->displayChanged();
}

void DisplayManager::addDisplay(Node* display, int index)
{
    if (!display) {
        logWarn("Bone '%s': addDisplay with no node", _bone->getName().c_str());
        return;
    }
    if (display->getParent() && display->getParent() != _bone) {
        logError("Bone '%s': a display that already has a parent cannot be added", _bone->getName().c_str());
        return;
    }
    display->retain();
    if (_bone->hasBlendFunc()) display->setBlendFunc(_bone->getBlendFunc());
    Node* old = nullptr;
    // With two displays, index 0 or 1 replaces that entry, while -1 or 5 appends a third. The
    // current index does not change, so an appended display is not shown until it is chosen.
    if (index >= 0 && index < getDisplayCount()) {
        old = _displays[static_cast<size_t>(index)];
        _displays[static_cast<size_t>(index)] = display;
    } else {
        _displays.push_back(display);
    }
    refresh();
    // Released last because refresh() may still have to detach it. Adding the display already in
    // that slot also works, as it was retained first.
    safeRelease(old);
}

void DisplayManager::removeDisplay(int index)
{
    if (index < 0 || index >= getDisplayCount()) {
        logWarn("Bone '%s': removeDisplay(%d) is not in the display list", _bone->getName().c_str(), index);
        return;
    }
    Node* old = _displays[static_cast<size_t>(index)];
    _displays.erase(_displays.begin() + index);
    // Later entries move down by one, so the index follows its display: with 2 current, removing 0
    // makes it 1, and removing 2 itself leaves nothing shown.
    if (index == _current) _current = -1;
    else if (index < _current) --_current;
    refresh();
    old->release();
}

void DisplayManager::show(int index)
{
    _current = index;
    refresh();
}

void DisplayManager::changeDisplayWithIndex(int index, bool force)
{
    // -1 is accepted and hides the display.
    if (index < -1 || index >= getDisplayCount()) {
        logDebug("Bone '%s': no display %d to show", _bone->getName().c_str(), index);
        return;
    }
    if (!force && index == _current) return;
    // A forced call gets here even for the index already shown, so it can pin that display against
    // the animation. An unforced change to another index lifts the pin.
    _forced = force;
    show(index);
}

void DisplayManager::changeDisplayFromAnimation(int index)
{
    if (_forced || index == _current || index < -1 || index >= getDisplayCount()) return;
    show(index);
}

void DisplayManager::applyBlendFunc(const BlendFunc& blend)
{
    for (Node* d : _displays) d->setBlendFunc(blend);
}

} // namespace eng
