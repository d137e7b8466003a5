/*
 * Keeps one retained finger layer per type and routes design changes to them. Calls for a single
 * finger go through findFingerLayer, which makes a missing layer on demand, so even a setter or a
 * render can lengthen the list. Calls for all fingers walk only the layers already held. The
 * list's references last until clearData, so a borrowed layer must not be released by its
 * borrower.
 */
#include "Classes/nailpreset/core/NailController.h"

#include "kit/scribble/ScribbleShapeNode.h"

using namespace eng;

// Appends without checking what is already held, so a second call needs clearData first. A type
// that cannot be made is skipped here, and findFingerLayer tries it again when it is asked for.
void NailController::loadData()
{
    for (int t = FingerLayer::kFinger0; t <= FingerLayer::kFinger4; ++t) {
        FingerLayer* layer = FingerLayer::create(static_cast<FingerLayer::FingerType>(t));
        if (!layer) continue;
        layer->retain();
        _fingerLayers.push_back(layer);
    }
}

void NailController::clearData()
{
    std::vector<FingerLayer*> layers;
    // The member list is emptied before the first layer is detached, so code that runs during the
    // removal cannot find a layer that is about to be released.
    layers.swap(_fingerLayers);
    for (FingerLayer* layer : layers) {
        layer->removeFromParent();
        layer->release();
    }
}

FingerLayer* NailController::findFingerLayer(FingerLayer::FingerType type)
{
    for (FingerLayer* layer : _fingerLayers)
        if (layer->getFingerType() == type) return layer;
    FingerLayer* layer = FingerLayer::create(type);
    if (!layer) return nullptr;
    layer->retain();
    _fingerLayers.push_back(layer);
    return layer;
}

RenderTexture* NailController::renderDesignNail(FingerLayer::FingerType type)
{
    FingerLayer* layer = findFingerLayer(type);
    return layer ? layer->renderDesignNail() : nullptr;
}

std::map<FingerLayer::FingerType, RenderTexture*> NailController::renderAllDesignNail()
{
    std::map<FingerLayer::FingerType, RenderTexture*> out;
    for (FingerLayer* layer : _fingerLayers) {
        // The first layer of a type claims the key even when its render is null, so callers must
        // check the values for null.
        if (out.count(layer->getFingerType())) continue;
        out[layer->getFingerType()] = layer->renderDesignNail();
    }
    return out;
}

// The source is read once and its parts are handed to each target in turn. A source without a
// decoration or gem layer passes an empty list.
void NailController::applyToAllNail(FingerLayer::FingerType type)
{
    FingerLayer* source = findFingerLayer(type);
    if (!source) return;
    ScribbleShapeNode* painting = source->getScribbleShapeNode();
    Sprite* sticker = source->getSticker();
    // Copies of the child lists: the targets rebuild their own layers while we walk.
    std::vector<Node*> decorates, gems;
    if (source->getDecorateLayer()) decorates = source->getDecorateLayer()->getChildren();
    if (source->getGemLayer()) gems = source->getGemLayer()->getChildren();
    // The copied lists hold bare pointers; these references keep the nodes alive until the last
    // target has read them.
    for (Node* n : decorates) n->retain();
    for (Node* n : gems) n->retain();

    // Walking a copy keeps the loop valid if a layer is added to _fingerLayers meanwhile.
    std::vector<FingerLayer*> layers = _fingerLayers;
    for (FingerLayer* layer : layers) {
        // Compared by type, not by pointer, so a second layer of the source's type is left alone
        // too.
        if (layer->getFingerType() == source->getFingerType()) continue;
        layer->changeScribbleNodeSkin(painting);
        layer->changeStickerSkin(sticker);
        layer->changeDecorates(decorates);
        layer->changeGems(gems);
    }
    for (Node* n : decorates) n->release();
    for (Node* n : gems) n->release();
}

void NailController::addFingerGem(FingerLayer::FingerType type, const std::string& file)
{
    if (FingerLayer* layer = findFingerLayer(type)) layer->addGem(file);
}

void NailController::addFingerDecorate(FingerLayer::FingerType type, const std::string& file)
{
    if (FingerLayer* layer = findFingerLayer(type)) layer->addDecorate(file);
}

void NailController::setFingerStickerScribble(FingerLayer::FingerType type, const std::string& file)
{
    if (FingerLayer* layer = findFingerLayer(type)) layer->setStickerScribble(file);
}

void NailController::setFingerStickerSkin(FingerLayer::FingerType type, const std::string& file)
{
    if (FingerLayer* layer = findFingerLayer(type)) layer->setStickerSkin(file);
}

void NailController::setFingerUseBrush(FingerLayer::FingerType type, const std::string& file)
{
    if (FingerLayer* layer = findFingerLayer(type)) layer->setUseBrush(file);
}

void NailController::setFingerUseTargetColor(FingerLayer::FingerType type, const Color4B& color)
{
    if (FingerLayer* layer = findFingerLayer(type)) layer->setUseTargetColor(color);
}

void NailController::setPaintEnable(FingerLayer::FingerType type, bool enable)
{
    if (FingerLayer* layer = findFingerLayer(type)) layer->setPaintEnable(enable);
}

void NailController::setFingersStencil(const std::string& file)
{
    // A layer that findFingerLayer makes later does not get this file; the same holds for the skin
    // and highlight below.
    for (FingerLayer* layer : _fingerLayers) layer->setFingerStencil(file);
}

void NailController::setFingersSkin(const std::string& file)
{
    for (FingerLayer* layer : _fingerLayers) layer->setFingerSkin(file);
}

void NailController::setFingerHighLight(const std::string& file)
{
    for (FingerLayer* layer : _fingerLayers) layer->setFingerHighLight(file);
}
