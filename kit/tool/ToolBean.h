// What a tool hands to its logic, and what the logics' events carry.
#pragma once

#include <string>

namespace eng {
class Node;
}
class Tool;

struct ToolBean {
    eng::Node* model = nullptr; // the scene's make-up armature; not owned
    std::string boneName;
    std::string brushPath;
    std::string targetPath;
    std::string particle;
    std::string soundLoop;
    std::string soundClick;
};

// User data of "logic_begin" and "logic_done".
struct LogicData {
    Tool* tool = nullptr;
    std::string name; // a bone or rectangle name
};
