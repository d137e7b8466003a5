// The brush engine behind the painting nodes.
//
// A stroke stamps the brush picture along a segment, one stamp every quarter
// of the brush's width, into a canvas (a render texture). What a stamp puts
// down is the target: a picture placed in canvas space, or a solid colour. The
// brush itself only says where and how strongly, through its alpha:
//
//   alpha test     brush pixels whose alpha is not above it do nothing (0 at start)
//   brush solid    on: every brush pixel that passes counts at the rate;
//                  off (at start): it counts at its own alpha
//   target solid   on: what a stamp reveals is scaled by the rate, so a low rate
//                  builds the colour up stamp by stamp; off (at start): full
//   shape          when set, a stamp counts only where the shape picture,
//                  centred on the canvas, is opaque (scaled by its alpha)
//
// Brush types, with k the stamp strength at a pixel and t the target there:
//   kBrushPaint       the target replaces the canvas under the brush. With the
//                     anti-aliased brush on (the start) it is laid over it
//                     (one, one-minus-source-alpha: t*k over the canvas); off, it
//                     overwrites it (one, zero: the canvas becomes t*k).
//   kBrushBlend       t*k is laid over the canvas, whatever the anti-aliased switch.
//   kBrushAlphaBlend  the canvas is mixed towards t by k, so repeated stamps
//                     settle on the target itself and never grow more opaque than it.
//   kBrushErase       the canvas fades by k (the target plays no part).
//   kBrushClear       the canvas becomes transparent wherever the brush passes the
//                     alpha test, at full strength.
// The target-solid rate scales only the types that reveal the target.
//
// The canvas holds premultiplied alpha, as every render texture does.
#pragma once

#include "engine/Engine.h"

#include <vector>

class Scribble {
public:
    enum BrushType { kBrushPaint = 0, kBrushBlend = 1, kBrushAlphaBlend = 2, kBrushErase = 3, kBrushClear = 4 };

    Scribble();
    ~Scribble();
    Scribble(const Scribble&) = delete;
    Scribble& operator=(const Scribble&) = delete;

    // A null texture drops the brush: strokes then put nothing down.
    void setBrush(eng::Texture2D* brush, BrushType type, float scale);
    eng::Texture2D* getBrush() const { return _brush; }
    void setBrushType(BrushType type) { _type = type; }
    BrushType getBrushType() const { return _type; }
    void setBrushScale(float scale);
    float getBrushScale() const { return _scale; }
    // The brush's size on the canvas, scale included.
    eng::Size getBrushSize() const;

    void setAlphaTestValue(float value);
    float getAlphaTestValue() const { return _alphaTest; }
    void setBrushSolid(bool solid, float rate);
    bool isBrushSolid() const { return _brushSolid; }
    float getBrushRate() const { return _brushRate; }
    void setTargetSolid(bool solid, float rate);
    bool isTargetSolid() const { return _targetSolid; }
    float getTargetRate() const { return _targetRate; }
    void setAntiAliasingBrush(bool on) { _antiAliasingBrush = on; }
    bool isAntiAliasingBrush() const { return _antiAliasingBrush; }

    // The target is read where it stands when a stroke is made: a sprite in canvas
    // space (its position, anchor, scale, rotation, flips, colour and opacity
    // count), or one colour (straight alpha, channels 0 to 1). Each call replaces
    // the other; a null sprite leaves no target, so strokes reveal transparency.
    void setTarget(eng::Sprite* target);
    eng::Sprite* getTarget() const { return _target; }
    void setTargetColor(const eng::Color4F& color);
    bool hasTargetColor() const { return _hasTargetColor; }
    const eng::Color4F& getTargetColor() const { return _targetColor; }

    // Null: strokes are not limited.
    void setShape(eng::Texture2D* shape);
    eng::Texture2D* getShape() const { return _shape; }

    // Stamps from `from` to `to`, both in canvas pixels (origin lower left); the
    // pixels are in the canvas when it returns. A stroke between two equal points is one stamp.
    void paint(eng::RenderTexture* canvas, const eng::Vec2& from, const eng::Vec2& to);
    // Where the stamps of a stroke fall (the clipped part of the segment that can touch a canvas of this size).
    std::vector<eng::Vec2> stampPoints(const eng::Size& canvas, const eng::Vec2& from, const eng::Vec2& to) const;

private:
    struct Pass;
    void draw(eng::RenderTexture* canvas, const std::vector<eng::Vec2>& stamps);

    eng::Texture2D* _brush = nullptr;
    BrushType _type = kBrushPaint;
    float _scale = 1.f;
    float _alphaTest = 0.f;
    bool _brushSolid = false;
    float _brushRate = 1.f;
    bool _targetSolid = false;
    float _targetRate = 1.f;
    bool _antiAliasingBrush = true;

    eng::Sprite* _target = nullptr;
    bool _hasTargetColor = false;
    eng::Color4F _targetColor{0, 0, 0, 0};
    eng::Texture2D* _shape = nullptr;
};
