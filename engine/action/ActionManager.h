#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class Action;
class Node;

// Runs every node's actions once a frame, in the order they were added.
//
// Targets and actions are retained while they run; an action may stop itself or
// others, or remove its target, while it steps: the target lives on until the
// frame ends. A stopped action gets stop() at once and does nothing more.
// Actions of a paused target (a node that is not running) wait until it resumes.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target. An action that is already running is refused; one
    // that stopped itself and is run again from its own call-back starts after that step.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    // The first action with the tag.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActionsByTag(int tag, const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Entry {
        Node* target = nullptr;
        std::vector<Action*> actions; // null marks a removed slot
        bool paused = false;
    };
    Entry* find(const Node* target) const;
    // Empties one slot: the action is stopped and released.
    void dropSlot(Action*& slot);
    // Starts what was run again from inside its own step.
    void runDeferred(Action* action);
    void purge();

    struct Rerun {
        Action* action;
        Node* target;
        bool paused;
    };
    Action* _stepping = nullptr;
    std::vector<Rerun> _rerun;

    std::vector<std::unique_ptr<Entry>> _entries;
    std::unordered_map<const Node*, Entry*> _byTarget;
    int _updating = 0;
    bool _shuttingDown = false;
};

} // namespace eng
