// The kit's bone-rectangle logics: the rectangles of the pictures of every bone
// whose name contains <boneName> (all bones for an empty name), taken once at
// refresh, in name order.
//
//   OperateLogic_rect  rectangles only (sounds and particle of the base)
//   Logic_6            a move over a bone makes its picture transparent
//   Logic_8            the 42nd move over the bones (and every 42nd after) fades the touched one by 51,
//                      with a particle burst, until it is gone
#pragma once

#include "kit/tool/OperateLogic.h"

#include <map>
#include <string>

class OperateLogic_rect : public OperateLogic {
    DECLARE_RUNTIME(OperateLogic_rect)
public:
    void dataRefresh() override;
    // The first bone in name order whose rectangle holds the point (edges
    // inside), or "no_rect".
    std::string isInRect(const eng::Vec2& point) const;
    const std::map<std::string, eng::Rect>& getRects() const { return _rects; }

protected:
    eng::Armature* _armature = nullptr;
    std::map<std::string, eng::Rect> _rects;
};

class Logic_6 : public OperateLogic_rect {
    DECLARE_RUNTIME(Logic_6)
public:
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
};

class Logic_8 : public OperateLogic_rect {
    DECLARE_RUNTIME(Logic_8)
public:
    // No base step: the particle does not follow.
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    int getCounter() const { return _counter; }

protected:
    // The counter must have passed this before a step.
    int _stepAfter = 40;
    int _counter = 0;
};
