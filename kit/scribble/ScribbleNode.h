// A canvas that reveals a target picture (or colour) wherever a brush is drawn.
//
//   ScribbleNode* canvas = ScribbleNode::create(Size(200, 120));
//   canvas->useTarget("makeup/lip_gross/1.png");      // centred on the canvas
//   canvas->useBrush("brush/soft.png", Scribble::kBrushPaint, 1.f);
//   canvas->paint(previousTouch, touch);               // screen points
//
// The node is as big as its canvas, one canvas pixel a point, anchored at its
// centre like a sprite. The canvas (getCanvas()) is a render texture child that
// shows the painting: it is the picture that fades and tints, and resetCanvas()
// makes it clear, opaque and white again. Opacity and colour set on the node
// reach the picture too.
//
// How a stroke stamps, and what each brush type and mode does: Scribble.h.
//
// A canvas takes no touches unless setTouchEnabled(true): then a finger that
// lands on it paints along its way.
#pragma once

#include "kit/scribble/Scribble.h"

#include <string>

class ScribbleNode : public eng::Node {
public:
    // Null, with a log line, when the canvas cannot be made (an empty size, no GL).
    static ScribbleNode* create(const eng::Size& size);
    using eng::Node::init;
    virtual bool init(const eng::Size& size);

    // Logs a warning on every call (a load each time); "brush is null" when the
    // picture does not load, which leaves no brush, so strokes put nothing down
    // until a brush loads. Type and scale are taken either way.
    bool useBrush(const std::string& file, Scribble::BrushType type = Scribble::kBrushPaint, float scale = 1.f);
    // The type alone; the brush picture stays.
    void setBrushType(Scribble::BrushType type) { _scribble.setBrushType(type); }
    Scribble::BrushType getBrushType() const { return _scribble.getBrushType(); }
    void setBrushAlphaTestValue(float value) { _scribble.setAlphaTestValue(value); }
    void setBrushSolid(bool solid, float rate = 1.f) { _scribble.setBrushSolid(solid, rate); }
    void setTargetSolid(bool solid, float rate = 1.f) { _scribble.setTargetSolid(solid, rate); }
    // On at start.
    void setAntiAliasingBrush(bool on) { _scribble.setAntiAliasingBrush(on); }
    bool isAntiAliasingBrush() const { return _scribble.isAntiAliasingBrush(); }

    // The picture, centred on the canvas. A picture that does not load is logged
    // and leaves no target (strokes reveal nothing rather than an old colour).
    bool useTarget(const std::string& file);
    // The sprite is not added to the tree; it is read in canvas space where it
    // stands at each stroke (at getContentSize() / 2 with a centre anchor it is centred).
    void useTarget(eng::Sprite* target);
    // A solid colour, channels 0 to 1, straight alpha.
    void useTargetColor(const eng::Color4F& color);

    // A stroke between two screen points; paint(p, p) is one dot.
    void paint(const eng::Vec2& from, const eng::Vec2& to);
    // Clear to transparent, picture opacity 255, colour white.
    void resetCanvas();
    eng::RenderTexture* getCanvas() const { return _canvas; }
    // Smooth (linear) filtering of the canvas where it is drawn scaled.
    void antiAliasing();

    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return _touchListener != nullptr; }

    // A screen point in canvas pixels (origin at the canvas's lower left).
    eng::Vec2 convertToCanvasSpace(const eng::Vec2& screenPoint) const;
    // Canvas pixels to screen; painting maps through its inverse.
    virtual eng::AffineTransform getCanvasToWorldTransform() const;

    Scribble& getScribble() { return _scribble; }
    const Scribble& getScribble() const { return _scribble; }

    ~ScribbleNode() override;

public:
    ScribbleNode();

protected:
    Scribble _scribble;
    eng::RenderTexture* _canvas = nullptr; // also a child
    eng::EventListenerTouchOneByOne* _touchListener = nullptr;
};
