/*
 * Builds the root node of a screen and the layers that fill it, and draws the coloured layer as a
 * single quad. The default size is read from the Director's visible area once, during init, and
 * the coloured layer may then replace it with a size of its own. Colour and opacity set at init
 * are what the draw step reads back each time.
 */
#include "engine/scene/Scene.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"

namespace eng {

Scene::Scene()
{
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2(0.5f, 0.5f);
}

Scene* Scene::create() { return createWith<Scene>(); }

bool Scene::init()
{
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

Layer::Layer()
{
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2(0.5f, 0.5f);
}

Layer* Layer::create() { return createWith<Layer>(); }

bool Layer::init()
{
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create() { return createWith<LayerColor>(); }

LayerColor* LayerColor::create(const Color4B& color)
{
    using Init = bool (LayerColor::*)(const Color4B&);
    // The cast picks one overload of initWithColor; its bare address would be ambiguous as a
    // template argument.
    return createWith<LayerColor>(static_cast<Init>(&LayerColor::initWithColor), color);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    using Init = bool (LayerColor::*)(const Color4B&, float, float);
    return createWith<LayerColor>(static_cast<Init>(&LayerColor::initWithColor), color, width, height);
}

bool LayerColor::init()
{
    Size s = Director::getInstance()->getVisibleSize();
    return initWithColor(Color4B(0, 0, 0, 0), s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    Size s = Director::getInstance()->getVisibleSize();
    return initWithColor(color, s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // The qualified call keeps init() from recursing: a virtual call would land in
    // LayerColor::init(), which itself calls this method.
    if (!Layer::init()) return false;
    // Real and displayed values are set together because draw() reads only the displayed pair.
    _realColor = _displayedColor = Color3B(color.r, color.g, color.b);
    _realOpacity = _displayedOpacity = color.a;
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    // A layer from the plain create() has alpha 0, so it queues nothing until its opacity is
    // raised.
    if (_displayedOpacity == 0) return;
    Color4B c(_displayedColor, _displayedOpacity);
    renderer.addColorQuad(transform, Rect(0, 0, _contentSize.width, _contentSize.height), c, _blendFunc, _globalZOrder);
}

} // namespace eng
