// Editor layouts: ".csb" files (a widget tree and its timeline, FlatBuffers
// of engine/studio/layout.fbs, verified before anything is read) and the
// older JSON widget files (a widget tree in the same fields, read at run
// time). docs/formats.md tells both formats.
//
// A file that is missing, truncated, of another format or damaged gives one
// log line naming it and a null result. A picture a widget names that does not
// load leaves that widget without it (logged); the rest of the tree stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

class Node;
class Timeline;

namespace ui {
class Widget;
}

class LayoutReader {
public:
    // The node tree of a ".csb", laid out for the file's own root size.
    static Node* createNode(const std::string& file);
    // The timeline of a ".csb" (empty when the file has none), to run on its tree.
    static Timeline* createTimeline(const std::string& file);
    // The tree of an older JSON widget file; its root must be a widget.
    static ui::Widget* createWidgetFromJson(const std::string& file);

    // The same from memory; `name` stands for the file in log lines.
    static Node* createNodeFromBuffer(const uint8_t* data, size_t size, const std::string& name);
    static Timeline* createTimelineFromBuffer(const uint8_t* data, size_t size, const std::string& name);
    static ui::Widget* createWidgetFromJsonString(const std::string& json, const std::string& name);
};

} // namespace eng
