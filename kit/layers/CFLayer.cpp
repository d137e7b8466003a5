/*
 * Builds a screen from three stacked layers and routes added nodes to one of them. init() must
 * succeed before nodes are added, and back-key registration follows entering and leaving the
 * stage.
 */
#include "kit/layers/CFLayer.h"

#include "engine/base/Log.h"

using eng::Layer;
using eng::Node;

bool CFLayer::init()
{
    if (_bgLayer && _contentLayer && _uiLayer) return true;
    if (!Layer::init()) return false;
    _bgLayer = Layer::create();
    _contentLayer = Layer::create();
    _uiLayer = Layer::create();
    if (!_bgLayer || !_contentLayer || !_uiLayer) {
        // All or nothing: with the pointers null, a later init() starts afresh and addTo logs an
        // error instead of using a partial set.
        _bgLayer = _contentLayer = _uiLayer = nullptr;
        return false;
    }
    _bgLayer->setName("bgLayer");
    _contentLayer->setName("contentLayer");
    _uiLayer->setName("uiLayer");
    addChild(_bgLayer, kBgLayerZ);
    addChild(_contentLayer, kContentLayerZ);
    addChild(_uiLayer, kUILayerZ);
    return true;
}

// Covers a screen destroyed without leaving the stage first; the dispatch must not keep a pointer
// to it.
CFLayer::~CFLayer() { KeypadDispatchCenter::getInstance()->removeDelegate(this); }

void CFLayer::addTo(Layer* layer, const char* what, Node* node, int z, int tag)
{
    if (!node) {
        eng::logError("CFLayer::%s: node is null", what);
        return;
    }
    if (!layer) {
        eng::logError("CFLayer::%s: the layer was not initialised", what);
        // The node is not attached, so it stays with the caller.
        return;
    }
    layer->addChild(node, z, tag);
}

void CFLayer::addToBgLayer(Node* node, int z, int tag) { addTo(_bgLayer, "addToBgLayer", node, z, tag); }

void CFLayer::addToContentLayer(Node* node, int z, int tag) { addTo(_contentLayer, "addToContentLayer", node, z, tag); }

void CFLayer::addToUILayer(Node* node, int z, int tag) { addTo(_uiLayer, "addToUILayer", node, z, tag); }

void CFLayer::onEnter()
{
    // Registered before the children enter, so that a nested screen (drawn in
    // front of this one) is newer and hears the back key first.
    KeypadDispatchCenter::getInstance()->addDelegate(this);
    Layer::onEnter();
}

void CFLayer::onExit()
{
    KeypadDispatchCenter::getInstance()->removeDelegate(this);
    Layer::onExit();
}
