// A headless view of another frame size on the director while it lives, with the
// visible rectangle worked out again for the 640×960 design; the view the test
// ran on comes back when it goes.
#pragma once

#include "engine/Engine.h"
#include "kit/util/CMVisibleRect.h"

namespace testenv {

class ScreenShape {
public:
    explicit ScreenShape(const eng::Size& frame) : _original(eng::Director::getInstance()->getOpenGLView())
    {
        _original->retain();
        eng::Director::getInstance()->setOpenGLView(eng::GLView::createHeadless(frame));
        CMVisibleRect::setupVisibleRect(640, 960);
    }
    ~ScreenShape()
    {
        eng::Director::getInstance()->setOpenGLView(_original);
        _original->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::NO_BORDER);
        _original->release();
        CMVisibleRect::setupVisibleRect(640, 960);
    }
    ScreenShape(const ScreenShape&) = delete;
    ScreenShape& operator=(const ScreenShape&) = delete;

private:
    eng::GLView* _original;
};

} // namespace testenv
