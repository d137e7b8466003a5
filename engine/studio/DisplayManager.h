#pragma once

#include "engine/base/Types.h"

#include <vector>

namespace eng {

class Bone;
class Node;

// A bone's display list: the nodes the bone can show, one at a time.
//
// Index -1 shows nothing. The shown display is a child of its bone, so it is in
// the running tree (its actions and timers run) and its node-to-world transform
// is the bone's place on screen. A change made with force pins the choice: the
// bone's animation no longer switches its display until the next change without
// force. The list holds one reference to each display.
class DisplayManager {
public:
    explicit DisplayManager(Bone* bone);
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    // An index below the count replaces that display; any other index (-1 too)
    // puts the node at the end. Replacing the shown display shows the new node at once. A node that
    // already has another parent is refused with a log line.
    void addDisplay(Node* display, int index);
    void removeDisplay(int index);
    // Without force, switching to the shown index does nothing. An index that is
    // not in the list (other than -1) is ignored.
    void changeDisplayWithIndex(int index, bool force);

    int getCurrentDisplayIndex() const { return _current; }
    // The shown node; null for -1.
    Node* getDisplayRenderNode() const;
    Node* getDisplayAt(int index) const;
    int getDisplayCount() const { return static_cast<int>(_displays.size()); }
    bool isForced() const { return _forced; }

    // Used by the bone's animation: a switch that a forced change has pinned is skipped.
    void changeDisplayFromAnimation(int index);
    // Gives every display in the list the bone's blend function.
    void applyBlendFunc(const BlendFunc& blend);

private:
    void show(int index);
    // Makes the node at the current index the bone's child (and no other).
    void refresh();
    bool contains(const Node* node) const;

    Bone* _bone;
    std::vector<Node*> _displays;
    Node* _attached = nullptr; // the display now a child of the bone
    int _current = -1;
    bool _forced = false;
};

} // namespace eng
