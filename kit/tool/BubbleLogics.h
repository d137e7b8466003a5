// The kit's foam, wipe and sponge logics.
//
//   Logic_3  foam: the bone's picture is read back once at refresh; a move whose
//            previous tip lies on an opaque pixel raises a bubble (the picture
//            <targetPath>) there, growing from 0.1 to a random 0.5..1.4
//   Logic_2  wipe: the picture <targetPath> is laid over the bone's canvas in full
//            and a 0.05 s timer erases along the finger while it is down
//   Logic_4  sponge: every 0.3 s while the finger is down, bubbles in its results
//            under the sponge shrink away
#pragma once

#include "kit/scribble/ScribbleArmatureNode.h"
#include "kit/tool/OperateLogic.h"

#include <string>
#include <vector>

namespace eng {
class Image;
class Sprite;
} // namespace eng

class Logic_3 : public OperateLogic {
    DECLARE_RUNTIME(Logic_3)
public:
    ~Logic_3() override;
    bool init() override;
    // The unscaled bone picture (readBonePicture(false)).
    void dataRefresh() override;
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    void touchEnd(const eng::Vec2& point) override;
    // Every bubble fades out over 0.3 s and removes itself.
    void clearResults() override;
    // A bubble at the point (local z 10, no cap).
    virtual void createBubbles(const eng::Vec2& point);

    // The point lies on an opaque pixel of the bone picture (false without one).
    bool isInRect(const eng::Vec2& point) const;
    const eng::Rect& getRect() const { return _rect; }
    const eng::Image* getImage() const { return _image; }

protected:
    // Refresh steps: base step, bubble picture, bone sprite, rectangle and pixels;
    // with useBoneScale the bone's own scale from its data sizes both.
    void readBonePicture(bool useBoneScale);
    // Draws the sprite's frame at the scale into an image of size x scale (whole pixels).
    bool readSpritePixels(eng::Sprite* sprite, float scaleX, float scaleY);
    // A growing bubble at the point on the node at z, added to the results; null without picture.
    eng::Sprite* makeBubble(const eng::Vec2& point, int z);

    eng::Armature* _armature = nullptr;
    bool _bubbleFlag = false;
    eng::Rect _rect;
    std::string _bubbleImage;
    eng::Image* _image = nullptr; // rows from the top
    int _pixelWidth = 0, _pixelHeight = 0;
};

class Logic_2 : public OperateLogic {
    DECLARE_RUNTIME(Logic_2)
public:
    ~Logic_2() override;
    void dataRefresh() override;
    void touchDown(const eng::Vec2& point) override;
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    void touchEnd(const eng::Vec2& point) override;
    ScribbleArmatureNode* getCanvas() const { return _canvas; }

    static constexpr float kWipeInterval = 0.05f;

protected:
    void wipeStep(float dt);
    eng::Vec2 _prevPoint, _curPoint;
    eng::Armature* _armature = nullptr;
    ScribbleArmatureNode* _canvas = nullptr; // retained
};

// The sponge's check: bubbles (nodes) under a short line ending at the check
// point shrink and go; at most 10 per tick.
struct BubbleCheck {
    float interval = 0.3f; // seconds between ticks
    int samples = 20;      // points on the line
    float shrinkTime = 0.3f;
    float fadeTime = 0.3f; // clearResults

    // One tick over the list (removed bubbles leave it).
    void check(std::vector<eng::Node*>& bubbles, const eng::Vec2& point) const;
    bool isCrossRect(eng::Node* bubble, const eng::Vec2& point) const;
    void clear(std::vector<eng::Node*>& bubbles) const;
};

class Logic_4 : public OperateLogic {
    DECLARE_RUNTIME(Logic_4)
public:
    void touchDown(const eng::Vec2& point) override;
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    void touchEnd(const eng::Vec2& point) override;
    void clearResults() override;
    void checkBubbles(float dt);
    bool canCheckBubbles(float dt) const { return _checkFlag; }
    bool isCrossRect(eng::Node* node, const eng::Vec2& point) const { return _check.isCrossRect(node, point); }
    // Appends the nodes not yet listed.
    void addNode(const std::vector<eng::Node*>& nodes);
    const eng::Vec2& getCheckPoint() const { return _checkPoint; }

protected:
    BubbleCheck _check;
    bool _checkFlag = true;
    eng::Vec2 _checkPoint;
};
