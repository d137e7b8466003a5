#pragma once

#include <vector>

namespace eng {

class Ref;

// The one pool the director drains after every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();

    void add(Ref* obj);
    // Releases everything queued so far; objects queued while draining wait for the next drain.
    void clear();
    bool contains(const Ref* obj) const;
    size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
    bool _clearing = false;
};

} // namespace eng
