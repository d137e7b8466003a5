#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

// One finger, in design points (origin lower left).
class Touch : public Ref {
public:
    Touch() = default;
    int getId() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _previous; }
    Vec2 getStartLocation() const { return _start; }
    Vec2 getDelta() const { return _point - _previous; }
    // Frame pixels, origin top left.
    Vec2 getLocationInView() const { return _viewPoint; }

    void setTouchInfo(int id, const Vec2& point, const Vec2& viewPoint, bool start);

private:
    int _id = 0;
    Vec2 _point, _previous, _start, _viewPoint;
};

} // namespace eng
