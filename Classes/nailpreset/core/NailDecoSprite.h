// A gem or decoration on a nail: one finger drags it, a second pinches and
// twists it about the first finger's point. While held, a faint copy of it is
// drawn above everything (not clipped to the nail). When the last finger lifts
// and the sprite no longer overlaps the nail's box, the owner's delete
// call-back is asked to remove it.
//
// Only one sprite in the whole program is held at a time (isHasDecoSelect);
// the grab is given up when the last finger lifts or is cancelled, and also
// when the sprite leaves the stage or dies while held, so the flag never stays
// set.
#pragma once

#include "engine/Engine.h"

#include <functional>
#include <string>
#include <vector>

class NailDecoSprite : public eng::Sprite {
public:
    // Null when the picture does not load.
    static NailDecoSprite* create(const std::string& file);

    using eng::Sprite::init;
    virtual bool init(const std::string& file);
    void initData(const std::string& file);

    virtual float getMinScale() const { return _minScale; }
    virtual void setMinScale(float value) { _minScale = value; }
    virtual float getMaxScale() const { return _maxScale; }
    virtual void setMaxScale(float value) { _maxScale = value; }

    virtual bool touchBegan(eng::Touch* touch, eng::Event* event);
    virtual void touchMoved(eng::Touch* touch, eng::Event* event);
    virtual void touchEnded(eng::Touch* touch, eng::Event* event);
    virtual void touchcancel(eng::Touch* touch, eng::Event* event);
    // Replaces the sprite's own listener (its children's stay); false leaves none.
    virtual void setTouchEnable(bool enable);
    bool isTouchEnable() const { return _touchListener != nullptr; }

    // The nail's box: origin in screen points, size in the owner's clipping-node units.
    void setactiveRect(const eng::Rect& rect) { _activeRect = rect; }
    const eng::Rect& getActiveRect() const { return _activeRect; }
    // Moves the anchor under a screen point without moving the sprite.
    void anchorAtPoint(const eng::Vec2& point);
    // Origin on screen, size scaled by the sprite's and its ancestors' scales.
    eng::Rect getViewRect();

    const std::string& getFileName() const { return _fileName; }
    eng::Sprite* getHighlight() const { return _highlight; }
    size_t getHeldTouchCount() const { return _touches.size(); }

    void onEnter() override;
    void onExit() override;
    ~NailDecoSprite() override;

    // Set while some sprite holds a grab.
    static bool isHasDecoSelect;

    // Called with the sprite when it is released outside the active rect; the owner assigns it.
    std::function<void(eng::Ref*)> _deleteCallback;

public:
    NailDecoSprite() = default;

protected:
    // The bounding box with its origin on screen (size in the parent's units).
    eng::Rect screenBox() const;
    // Drops every held touch and gives the grab up, without deleting.
    void releaseGrab();
    void recordPinchStart();

    float _minScale = 0.3f;
    float _maxScale = 1.2f;
    eng::EventListenerTouchOneByOne* _touchListener = nullptr;
    std::vector<eng::Touch*> _touches; // first first, at most two
    float _startDistance = 0;
    float _startScale = 1;
    float _startAngle = 0;    // radians
    float _startRotation = 0; // degrees
    eng::Sprite* _highlight = nullptr;
    std::string _fileName;
    eng::Rect _activeRect;
};
