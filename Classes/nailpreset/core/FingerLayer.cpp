/*
 * Builds one finger as a tree of nodes and lets the user paint, decorate, wipe and render its
 * nail. The skin holds the nail layer, which holds a clipping node; inside that lie the polish,
 * sticker, shadow, decorations and gems, drawn in that order. Touches become strokes on the
 * scribble node, whose brush and target are remembered here so that the remover can borrow it and
 * hand it back. Sprites flying in or shrinking away are tracked in two lists with a reference
 * each, and leaving the stage settles them, so the finger can be shown again elsewhere.
 */
#include "Classes/nailpreset/core/FingerLayer.h"

#include "Classes/nailpreset/core/NailController.h"
#include "Classes/nailpreset/core/NailDecoSprite.h"
#include "Classes/nailpreset/core/StageHelper.h"
#include "kit/scribble/ScribbleShapeNode.h"
#include "kit/util/CMVisibleRect.h"

#include <algorithm>

using namespace eng;

// Shared by all fingers: the zoom hint is tried once per run, not once per finger.
bool FingerLayer::_bFirstTips = true;

namespace {

const char* const kScribbleRect = "content/naildesign/scrrible_rect.png";
const char* const kFirstFinger = "content/naildesign/fingers/finger_1.png";
const char* const kFirstStencil = "content/naildesign/stencil.png";
const char* const kNailShadow = "content/naildesign/nail_shadow.png";
const char* const kRemover = "content/naildesign/nail_remover_d.png";
const char* const kCotton = "content/naildesign/nail_cotton.png";
const char* const kRemoverBrush = "content/brush_solid/solid_brush_old.png";
const char* const kTouchParticle = "particle/nail_touch.plist";
const char* const kLandParticle = "particle/dress.plist";
const char* const kHandTips = "content/public/hand_tips.png";
const char* const kZoomFile = "animation/nail/nailzoom/zoom_motion.ExportJson";
// The touch particle is parked here rather than removed, so one system serves each stroke.
const Vec2 kOffScreen(-500, -500);

// Maps 0 to 255 onto 0 to 1: an alpha of 255 gives 1.0 and 128 gives about 0.5.
Color4F toColor4F(const Color4B& c) { return Color4F(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f); }

// An empty name shows nothing; a picture that does not load leaves the sprite as it was.
void showPicture(Sprite* sprite, const std::string& file)
{
    if (!sprite) return;
    if (file.empty()) {
        // The rectangle is zeroed along with the texture, so the sprite keeps no size from its
        // former picture.
        sprite->setTexture(static_cast<Texture2D*>(nullptr));
        sprite->setTextureRect(Rect::ZERO);
        return;
    }
    sprite->setTexture(file);
}

LayerColor* clearLayer(const Color4B& color, const Size& size)
{
    LayerColor* layer = LayerColor::create(color, size.width, size.height);
    // A layer ignores its anchor point for positioning by default. The anchors that callers set
    // afterwards, such as bottom centre for the nail layer, only count once this is switched off.
    layer->setIgnoreAnchorPointForPosition(false);
    return layer;
}

} // namespace

FingerLayer* FingerLayer::create(FingerType type)
{
    return eng::createWith<FingerLayer>(&FingerLayer::initWithFingerType, type);
}

bool FingerLayer::initWithFingerType(FingerType type)
{
    if (!LayerColor::initWithColor(Color4B(255, 255, 0, 0))) return false;
    _visibleSize = Director::getInstance()->getVisibleSize();
    _fingerType = type;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setPosition(_visibleSize.width / 2, _visibleSize.height / 2);
    initFinger();
    initRemover();
    _touchParticle = ParticleSystem::create(kTouchParticle);
    if (_touchParticle) {
        _touchParticle->setPosition(kOffScreen);
        addChild(_touchParticle, kTopZ);
    }
    return true;
}

// Builds from the outside in, because each step measures or attaches to the one before: the skin's
// width places the nail layer, whose width places the clipping node. The stencil needs the
// clipping node to exist, and the children are added from the lowest drawn to the highest.
void FingerLayer::initFinger()
{
    Size clipSize;
    if (Sprite* rect = Sprite::create(kScribbleRect)) clipSize = rect->getContentSize();

    setFingerSkin(kFirstFinger);

    // The extra 200 points leave room above the clip area. With a clip of 300 by 400 the nail
    // layer is 300 by 600, and the clipping node stands on its bottom edge.
    _nailLayer = clearLayer(Color4B(255, 255, 0, 0), Size(clipSize.width, clipSize.height + 200));
    _nailLayer->setAnchorPoint(Vec2(0.5f, 0));
    _nailLayer->setPosition(_fingerSkin->getContentSize().width * 0.5f - 7, 445);
    _fingerSkin->addChild(_nailLayer);

    _clipingNode = ClippingNode::create();
    _clipingNode->setAlphaThreshold(0.1f);
    _clipingNode->setContentSize(clipSize);
    _clipingNode->setAnchorPoint(Vec2(0.5f, 0));
    _clipingNode->setPosition(_nailLayer->getContentSize().width * 0.5f, 0);
    _nailLayer->addChild(_clipingNode);

    setFingerStencil(kFirstStencil);

    _scribbleShapeNode = ScribbleShapeNode::create(clipSize);
    if (_scribbleShapeNode) {
        _scribbleShapeNode->antiAliasing();
        _scribbleShapeNode->setBrushAlphaTestValue(0.5f);
        _scribbleShapeNode->setPosition(clipSize.width * 0.5f, clipSize.height * 0.5f);
        _scribbleShapeNode->setShape(kScribbleRect);
        // Until a pattern is picked the polish reveals nothing.
        setUseTargetColor(Color4B(0, 0, 0, 0));
        _clipingNode->addChild(_scribbleShapeNode);
    }

    // Starts without a picture; setStickerSkin and changeStickerSkin fill it in later.
    _sticker = Sprite::create();
    _sticker->setPosition(clipSize.width * 0.5f, clipSize.height * 0.5f);
    _clipingNode->addChild(_sticker);

    if (Sprite* shadow = Sprite::create(kNailShadow)) {
        shadow->setAnchorPoint(Vec2(0.5f, 0));
        shadow->setPosition(clipSize.width * 0.5f, 90);
        _clipingNode->addChild(shadow);
    }

    _decorateLayer = clearLayer(Color4B(255, 0, 0, 0), clipSize);
    _decorateLayer->setAnchorPoint(Vec2::ZERO);
    _decorateLayer->setPosition(0, 0);
    _clipingNode->addChild(_decorateLayer);
    _gemLayer = clearLayer(Color4B(255, 0, 0, 0), clipSize);
    _gemLayer->setAnchorPoint(Vec2::ZERO);
    _gemLayer->setPosition(0, 0);
    _clipingNode->addChild(_gemLayer);

    // On the clipping node, so gems, decorations and the editor's widgets drawn above are asked first.
    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, _clipingNode);
}

void FingerLayer::initRemover()
{
    _remover = Sprite::create(kRemover);
    // An empty sprite stands in when the picture fails to load, so the positioning and the cotton
    // below still have a node to work on.
    if (!_remover) _remover = Sprite::create();
    CMVisibleRect::setPositionAdapted(_remover, 80, 430, kBorderLeft, kBorderNone);
    addChild(_remover);

    _cotton = Sprite::create(kCotton);
    if (!_cotton) return;
    _cotton->setAnchorPoint(Vec2(0.5f, 0));
    _cotton->setPosition(_remover->getContentSize().width * 0.5f, 0);
    _remover->addChild(_cotton);

    Sprite* pad = _cotton;
    Sprite* bottle = _remover;
    // Dragging the cotton is a wipe: touch down switches the scribble node to the remover, each
    // move paints along the path, and the final branch covers a cancelled touch as well as a
    // lifted one, so the polish brush comes back either way.
    StageHelper::getInstance()->addNodeMoveEvent(pad, [this, pad, bottle](StageHelper::_EventParams e) {
        if (e.isTouchBegan()) {
            setRemover();
        } else if (e.isTouchMoved()) {
            if (_scribbleShapeNode && e.touch)
                _scribbleShapeNode->paint(e.touch->getPreviousLocation(), e.touch->getLocation());
        } else {
            backRemover();
            // An earlier slide home may still be running; it is stopped so that two moves do not
            // pull at the cotton together.
            pad->stopAllActions();
            pad->runAction(MoveTo::create(0.15f, Vec2(bottle->getContentSize().width * 0.5f, 0)));
        }
    });
}

// The first call creates and places the skin; later ones only swap its texture, so the nail layer
// and the rest attached to it stay where they are. The member is not null after the first call,
// even if the picture is absent.
void FingerLayer::setFingerSkin(const std::string& file)
{
    if (_fingerSkin) {
        _fingerSkin->setTexture(file);
        return;
    }
    _fingerSkin = Sprite::create(file);
    if (!_fingerSkin) _fingerSkin = Sprite::create();
    CMVisibleRect::setPositionAdapted(_fingerSkin, 320, 380, kBorderNone, kBorderNone);
    addChild(_fingerSkin);
}

// Changes the nail's outline. A picture that does not load keeps the former outline. The first
// stencil is also added as a tagged child and so drawn as the bare nail; on later calls that child
// only takes over the new frame, while the new sprite serves as stencil alone.
void FingerLayer::setFingerStencil(const std::string& file)
{
    if (!_clipingNode) return;
    Sprite* stencil = Sprite::create(file);
    if (!stencil) return;
    const Size& clip = _clipingNode->getContentSize();
    stencil->setTag(kStencilTag);
    stencil->setPosition(clip.width / 2, clip.height / 2);
    if (auto* bare = _clipingNode->getChildByTag<Sprite*>(kStencilTag)) bare->setSpriteFrame(stencil->getSpriteFrame());
    else _clipingNode->addChild(stencil);
    _clipingNode->setStencil(stencil);
    updateActiveRect();
}

void FingerLayer::updateActiveRect()
{
    if (!_clipingNode || !_clipingNode->getStencil()) return;
    Rect box = _clipingNode->getStencil()->getBoundingBox();
    // The stencil's box is in the clipping node's space, while _activeRect is kept in world
    // coordinates, hence the conversion. It goes stale when the layer moves, which is why onEnter
    // calls this again.
    box.origin = _clipingNode->convertToWorldSpace(box.origin);
    _activeRect = box;
    // Gems and decorations already on the nail judge a release against the new outline.
    for (LayerColor* layer : {_decorateLayer, _gemLayer}) {
        if (!layer) continue;
        for (Node* child : layer->getChildren())
            if (auto* deco = dynamic_cast<NailDecoSprite*>(child)) deco->setactiveRect(_activeRect);
    }
}

void FingerLayer::setFingerHighLight(const std::string&) {}

void FingerLayer::setUseBrush(const std::string& file)
{
    // Remembered because the remover puts its own brush on the scribble node and backRemover needs
    // this one to return to.
    _brushPath = file;
    if (_scribbleShapeNode) _scribbleShapeNode->useBrush(file, Scribble::kBrushPaint, 1.0f);
}

void FingerLayer::setUseTargetColor(const Color4B& color)
{
    _targetColor = color;
    // Choosing a plain colour drops the pattern. Otherwise restoreTarget, which prefers a pattern,
    // would bring the old one back after the next wipe.
    safeRelease(_patternTarget);
    _patternTarget = nullptr;
    _patternFile.clear();
    const Color4F f = toColor4F(color);
    if (_scribbleShapeNode) _scribbleShapeNode->useTargetColor(f);
    logDebug("Color4B(%d, %d, %d, %d)", color.r, color.g, color.b, color.a);
    logDebug("Color4F(%f, %f, %f, %f)", f.r, f.g, f.b, f.a);
}

// Makes the picture what the brush reveals. If it does not load, the former target stays in force,
// but the hint is shown all the same.
void FingerLayer::setStickerScribble(const std::string& file)
{
    if (_scribbleShapeNode) {
        if (Sprite* pattern = Sprite::create(file)) {
            const Size& s = _scribbleShapeNode->getContentSize();
            pattern->setAnchorPoint(Vec2(0.5f, 0.5f));
            pattern->setPosition(s.width * 0.5f, s.height * 0.5f);
            // The pattern is no child of any node here, so this reference keeps it for
            // restoreTarget, which hands it to the scribble node again after a wipe.
            assignRetained(_patternTarget, pattern);
            _patternFile = file;
            _scribbleShapeNode->useTarget(pattern);
        }
    }
    showScribbleTips();
}

// A pattern wins over the colour. Before any pick there is no pattern and the colour is (0, 0, 0,
// 0), so the brush goes back to revealing nothing.
void FingerLayer::restoreTarget()
{
    if (!_scribbleShapeNode) return;
    if (_patternTarget) _scribbleShapeNode->useTarget(_patternTarget);
    else _scribbleShapeNode->useTargetColor(toColor4F(_targetColor));
}

// The tag allows one hint at a time: picking another pattern while the hand still swipes does not
// add a second hand.
void FingerLayer::showScribbleTips()
{
    if (!_fingerSkin || _fingerSkin->getChildByTag(kScribbleTipsTag)) return;
    Sprite* tips = Sprite::create(kHandTips);
    if (!tips) return;
    tips->setTag(kScribbleTipsTag);
    tips->setAnchorPoint(Vec2(0, 1));
    tips->setPosition(80, _fingerSkin->getContentSize().height);
    _fingerSkin->addChild(tips);
    // One swipe takes 0.55 + 0.05 + 0.55 = 1.15 seconds and returns to the same x, 70 points
    // lower. Three of them last 3.45 seconds and end 210 points below the start, after which the
    // hand removes itself.
    auto* swipe = Sequence::create(MoveBy::create(0.55f, Vec2(200, -35)), DelayTime::create(0.05f),
                                   MoveBy::create(0.55f, Vec2(-200, -35)));
    tips->runAction(Sequence::create(Repeat::create(swipe, 3), RemoveSelf::create()));
}

void FingerLayer::setStickerSkin(const std::string& file)
{
    log("set ++++++ %p", static_cast<void*>(this));
    NailController::getInstance()->setCurFile(file);
    if (!_sticker) return;
    showPicture(_sticker, file);
    // The sprite's name doubles as the record of its file: changeStickerSkin reads it from another
    // finger's sticker. An empty name means no sticker.
    _sticker->setName(file);
}

// Both new picks and copies from another finger are made here, so each sprite has this finger's
// outline and reports its deletion to this finger. Scaling is held between half and double size.
// Returns null when the sprite cannot be made, and callers then add nothing.
NailDecoSprite* FingerLayer::makeDecoSprite(const std::string& file)
{
    NailDecoSprite* sprite = NailDecoSprite::create(file);
    if (!sprite) return nullptr;
    sprite->setactiveRect(_activeRect);
    sprite->_deleteCallback = [this](Ref* sender) { deleteSprite(sender); };
    sprite->setMaxScale(2.0f);
    sprite->setMinScale(0.5f);
    return sprite;
}

void FingerLayer::addGem(const std::string& file)
{
    if (NailDecoSprite* sprite = makeDecoSprite(file)) placeNewDecoSprite(sprite, _gemLayer, true);
}

void FingerLayer::addDecorate(const std::string& file)
{
    if (NailDecoSprite* sprite = makeDecoSprite(file)) placeNewDecoSprite(sprite, _decorateLayer, false);
}

// Drops the sprite in from below and lets it fly to a slightly random spot near the middle, so
// that repeated picks do not stack exactly. For the flight it is listed in _landing with its
// target, which lets finishTransients put it there at once if the layer leaves the stage early.
void FingerLayer::placeNewDecoSprite(NailDecoSprite* sprite, LayerColor* layer, bool gem)
{
    if (!layer || !_nailLayer) return;
    sprite->setTouchEnable(true);
    const Size nail = _nailLayer->getContentSize();
    const Size clip = _clipingNode->getContentSize();
    // The nail layer is 200 taller than the clip, so a gem starts 100 higher than a decoration.
    sprite->setPosition(gem ? Vec2(nail.width * 0.5f, nail.height * 0.5f - 200)
                            : Vec2(clip.width * 0.5f, clip.height * 0.5f - 200));
    layer->addChild(sprite);

    StageHelper* helper = StageHelper::getInstance();
    const float dx = static_cast<float>(gem ? helper->randomI(-20, 20) : helper->randomI(-10, 10));
    const float dy = static_cast<float>(gem ? helper->randomI(-40, 0) : helper->randomI(-10, 10));
    // Both kinds land by the nail layer's measure. With a clip of 300 by 400 the nail is 600 high:
    // a gem starts at y 100 and lands between 260 and 300, a decoration starts at 0 and lands
    // between 290 and 310.
    const Vec2 landing(nail.width * 0.5f + dx, nail.height * 0.5f + dy);

    // This reference belongs to the _landing entry; whoever takes the entry out must release it.
    sprite->retain();
    _landing.emplace_back(sprite, landing);
    sprite->runAction(Sequence::create(MoveTo::create(0.2f, landing), CallFunc::create([this, sprite, gem]() {
        landed(sprite);
        showZoomTips(sprite, gem);
    })));

    if (ParticleSystem* burst = ParticleSystem::create(kLandParticle)) {
        burst->setAutoRemoveOnFinish(true);
        burst->setPosition(landing);
        layer->addChild(burst);
    }
}

void FingerLayer::landed(NailDecoSprite* sprite)
{
    // The entry may already have been settled or dropped elsewhere, with its reference released.
    // Searching first avoids releasing it twice.
    auto it = std::find_if(_landing.begin(), _landing.end(), [sprite](const auto& e) { return e.first == sprite; });
    if (it == _landing.end()) return;
    _landing.erase(it);
    sprite->release();
}

void FingerLayer::showZoomTips(NailDecoSprite* sprite, bool gem)
{
    if (!_bFirstTips) return;
    // Cleared before the animation is loaded, so later landings do not try again even if it is not
    // available.
    _bFirstTips = false;
    ArmatureDataManager::getInstance()->addArmatureFileInfo(kZoomFile);
    Armature* zoom = Armature::create("zoom_motion");
    if (!zoom) return;
    // A negative scale on both axes turns the hint half round for gems; decorations get it
    // upright.
    if (gem) zoom->setScale(-1);
    const Size& s = sprite->getContentSize();
    // The hint hangs on the finger layer, not on the sprite, so the sprite's centre goes through
    // world coordinates into this layer's space.
    zoom->setPosition(convertToNodeSpace(sprite->convertToWorldSpace(Vec2(s.width / 2, s.height / 2))));
    addChild(zoom, kTopZ);
    zoom->getAnimation()->play("zoom");
    StageHelper::getInstance()->addNodeEvent(
        zoom,
        [zoom](StageHelper::_EventParams e) {
            if (e.isTouchBegan()) zoom->removeFromParent();
        },
        true);
}

// Shrinks the sprite for 0.2 seconds before removing it. A second request for a sprite already in
// _deleting is ignored, so it gets one reference and one removal. Switching touch off also marks
// it as leaving, which replaceDecoSprites checks when it copies a design.
void FingerLayer::deleteSprite(Ref* sender)
{
    auto* sprite = dynamic_cast<NailDecoSprite*>(sender);
    if (!sprite || std::find(_deleting.begin(), _deleting.end(), sprite) != _deleting.end()) return;
    // A sprite on its way out cannot be grabbed again.
    sprite->setTouchEnable(false);
    sprite->retain();
    _deleting.push_back(sprite);
    sprite->runAction(Sequence::create(ScaleBy::create(0.2f, 0.01f), CallFunc::create([this, sprite]() {
        // The entry is gone if the deletion was completed some other way; then the reference is
        // gone too and nothing is left to do.
        auto it = std::find(_deleting.begin(), _deleting.end(), sprite);
        if (it == _deleting.end()) return;
        _deleting.erase(it);
        sprite->removeFromParent();
        sprite->release();
    })));
}

// Brings everything in motion to its end state at once: landing sprites jump to their targets,
// shrinking ones are removed, hints and bursts disappear, and an interrupted wipe gives the polish
// brush back. With nothing under way it changes nothing visible, so it may be called repeatedly.
void FingerLayer::finishTransients()
{
    if (_fingerSkin) _fingerSkin->removeChildByTag(kScribbleTipsTag);
    for (auto& [sprite, landing] : _landing) {
        // Stopping the actions first keeps the landing callback, and the zoom hint it may start,
        // from running later.
        sprite->stopAllActions();
        sprite->setPosition(landing);
        sprite->release();
    }
    _landing.clear();
    for (NailDecoSprite* sprite : _deleting) {
        sprite->stopAllActions();
        sprite->removeFromParent();
        sprite->release();
    }
    _deleting.clear();
    for (LayerColor* layer : {_decorateLayer, _gemLayer}) {
        if (!layer) continue;
        // Works on a copy, because removing a child alters the layer's own list during the loop.
        std::vector<Node*> children = layer->getChildren();
        for (Node* child : children)
            if (dynamic_cast<ParticleSystem*>(child)) child->removeFromParent();
    }
    if (_removerActive) backRemover();
    if (_cotton && _remover) {
        _cotton->stopAllActions();
        _cotton->setPosition(_remover->getContentSize().width * 0.5f, 0);
    }
    if (_touchParticle) _touchParticle->setPosition(kOffScreen);
}

// Copies the other finger's polish by drawing its scribble node into this one's canvas, cleared
// first so the old polish does not show through. The source is centred on this canvas for the
// drawing and then put back. A null source or the finger's own node is ignored, since clearing
// would wipe the very polish to be copied.
void FingerLayer::changeScribbleNodeSkin(ScribbleShapeNode* source)
{
    if (!source || !_scribbleShapeNode || source == _scribbleShapeNode) return;
    RenderTexture* canvas = _scribbleShapeNode->getCanvas();
    if (!canvas) return;
    const Vec2 was = source->getPosition();
    const Size& s = _scribbleShapeNode->getContentSize();
    source->setPosition(s.width * 0.5f, s.height * 0.5f);
    canvas->beginWithClear(0, 0, 0, 0);
    canvas->drawNode(source);
    canvas->end();
    Director::getInstance()->getRenderer()->flush();
    source->setPosition(was);
}

// Unlike setStickerSkin this leaves NailController's current file alone. A null source gives an
// empty name and so removes the sticker.
void FingerLayer::changeStickerSkin(Sprite* source)
{
    // This finger takes the source finger's own sticker (its name is the file).
    const std::string file = source ? source->getName() : std::string();
    if (!_sticker) return;
    showPicture(_sticker, file);
    _sticker->setName(file);
}

void FingerLayer::changeStickerScribbleSkin(ScribbleShapeNode*) {}

void FingerLayer::changeDecorates(const std::vector<Node*>& sources) { replaceDecoSprites(_decorateLayer, sources); }

void FingerLayer::changeGems(const std::vector<Node*>& sources) { replaceDecoSprites(_gemLayer, sources); }

// Replaces the layer's contents with fresh copies of another finger's sprites; the sources are
// neither moved nor shared. Entries of the other layer in _landing and _deleting are left
// untouched.
void FingerLayer::replaceDecoSprites(LayerColor* layer, const std::vector<Node*>& sources)
{
    if (!layer) return;
    // Forget what was on its way in or out of this layer.
    auto inLayer = [layer](NailDecoSprite* s) { return s->getParent() == layer; };
    for (auto it = _landing.begin(); it != _landing.end();) {
        if (!inLayer(it->first)) {
            ++it;
            continue;
        }
        // The layer still holds its own reference here, so the sprite lives until the removal
        // below, whose cleanup also stops its actions and with them the pending callbacks.
        it->first->release();
        it = _landing.erase(it);
    }
    for (auto it = _deleting.begin(); it != _deleting.end();) {
        if (!inLayer(*it)) {
            ++it;
            continue;
        }
        (*it)->release();
        it = _deleting.erase(it);
    }
    layer->removeAllChildrenWithCleanup(true);
    for (Node* node : sources) {
        auto* source = dynamic_cast<NailDecoSprite*>(node);
        // Particles are no design; a sprite being deleted is leaving.
        if (!source || !source->isTouchEnable()) continue;
        // Starts from the same file, then takes over frame, anchor, position, scale and rotation.
        // A source still flying in is copied at the point it has reached.
        NailDecoSprite* copy = makeDecoSprite(source->getFileName());
        if (!copy) continue;
        copy->setSpriteFrame(source->getSpriteFrame());
        copy->setAnchorPoint(source->getAnchorPoint());
        copy->setPosition(source->getPosition());
        copy->setScale(source->getScaleX(), source->getScaleY());
        copy->setRotation(source->getRotation());
        copy->setTouchEnable(true);
        layer->addChild(copy);
    }
}

// Removes gems and decorations only; polish and sticker stay. A sprite caught in flight keeps the
// reference from its list entry until finishTransients or the destructor drops it.
void FingerLayer::clearData()
{
    if (_decorateLayer) _decorateLayer->removeAllChildrenWithCleanup(true);
    if (_gemLayer) _gemLayer->removeAllChildrenWithCleanup(true);
}

// Sets the scribble node up for wiping without touching _brushPath, _targetColor or
// _patternTarget. Those still describe the polish, and backRemover relies on them.
void FingerLayer::setRemover()
{
    if (!_scribbleShapeNode) return;
    _removerActive = true;
    // With the anti-aliased brush off the brush overwrites: the transparent target wipes.
    _scribbleShapeNode->setAntiAliasingBrush(false);
    _scribbleShapeNode->useBrush(kRemoverBrush, Scribble::kBrushPaint, 1.0f);
    _scribbleShapeNode->useTargetColor(Color4F(0, 0, 0, 0));
}

void FingerLayer::backRemover()
{
    if (!_scribbleShapeNode) return;
    _removerActive = false;
    _scribbleShapeNode->setAntiAliasingBrush(true);
    _scribbleShapeNode->useBrush(_brushPath, Scribble::kBrushPaint, 1.0f);
    // The polish paints again with the pattern picked before the wipe.
    restoreTarget();
}

// Draws the nail layer with all its contents into a texture of the same size, without the skin or
// the remover. Returns null if there is no nail layer or the texture cannot be made. What it
// changes for the drawing, the highlights and the layer's place, is restored before it returns.
RenderTexture* FingerLayer::renderDesignNail()
{
    if (!_nailLayer) return nullptr;
    const Size& size = _nailLayer->getContentSize();
    RenderTexture* rt = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                              RenderTexture::PixelFormat::RGBA8888, true);
    if (!rt) return nullptr;
    // The held-state copy is a cue for the finger, not part of the design.
    std::vector<Sprite*> cues;
    for (LayerColor* layer : {_decorateLayer, _gemLayer}) {
        if (!layer) continue;
        for (Node* child : layer->getChildren()) {
            auto* deco = dynamic_cast<NailDecoSprite*>(child);
            if (deco && deco->getHighlight() && deco->getHighlight()->isVisible()) {
                // Only highlights that were visible are hidden and listed, so the loop at the end
                // shows no others.
                deco->getHighlight()->setVisible(false);
                cues.push_back(deco->getHighlight());
            }
        }
    }
    const Vec2 anchor = _nailLayer->getAnchorPoint(), position = _nailLayer->getPosition();
    // The layer normally stands by its bottom centre, far up on the skin. With anchor and position
    // at zero its lower left corner meets that of the texture and the whole nail fits.
    _nailLayer->setAnchorPoint(Vec2::ZERO);
    _nailLayer->setPosition(Vec2::ZERO);
    rt->begin();
    rt->drawNode(_nailLayer);
    rt->end();
    _nailLayer->setAnchorPoint(anchor);
    _nailLayer->setPosition(position);
    Director::getInstance()->getRenderer()->flush();
    for (Sprite* cue : cues) cue->setVisible(true);
    if (rt->getSprite() && rt->getSprite()->getTexture()) rt->getSprite()->getTexture()->setAntiAliasTexParameters();
    return rt;
}

// Claims touches inside the layer even while painting is off, so they do not pass to what lies
// beneath. The bounding box is in the parent's space, hence the conversion.
bool FingerLayer::onTouchBegan(Touch* touch, Event*)
{
    const Vec2 location = touch->getLocation();
    const Vec2 inParent = _parent ? _parent->convertToNodeSpace(location) : location;
    if (!getBoundingBox().containsPoint(inParent)) return false;
    if (_paintEnable) {
        // Start and end are the same point, so a tap without movement still leaves a dab of
        // polish.
        if (_scribbleShapeNode) _scribbleShapeNode->paint(location, location);
        if (_touchParticle) _touchParticle->setPosition(convertToNodeSpace(location));
    }
    return true;
}

void FingerLayer::onTouchMoved(Touch* touch, Event*)
{
    // Painting can be switched off in the middle of a touch; the flag is checked on each move, so
    // the stroke stops there.
    if (!_paintEnable) return;
    if (_scribbleShapeNode) _scribbleShapeNode->paint(touch->getPreviousLocation(), touch->getLocation());
    if (_touchParticle) _touchParticle->setPosition(convertToNodeSpace(touch->getLocation()));
}

void FingerLayer::onTouchEnded(Touch*, Event*)
{
    if (_touchParticle) _touchParticle->setPosition(kOffScreen);
}

void FingerLayer::onTouchCancelled(Touch* touch, Event* event) { onTouchEnded(touch, event); }

void FingerLayer::onEnter()
{
    LayerColor::onEnter();
    // The layer may stand elsewhere than when the outline was set.
    updateActiveRect();
}

// Settles everything while the layer is still on stage, so whoever shows the finger next finds no
// half-finished flight, deletion or wipe.
void FingerLayer::onExit()
{
    finishTransients();
    LayerColor::onExit();
}

FingerLayer::~FingerLayer()
{
    // Usually both lists were emptied on exit. Sprites added or deleted off stage may still be
    // listed, and their extra references are dropped here.
    for (auto& entry : _landing) entry.first->release();
    _landing.clear();
    for (NailDecoSprite* sprite : _deleting) sprite->release();
    _deleting.clear();
    if (_touchParticle && _touchParticle->getParent()) _touchParticle->removeFromParent();
    ArmatureDataManager::getInstance()->removeArmatureFileInfo(kZoomFile);
    removeAllChildrenWithCleanup(true);
    safeRelease(_patternTarget);
    // Comes last, once the children and the pattern have let go of their textures, so that those
    // no longer used elsewhere can be freed. The director may already be gone at shutdown.
    if (Director* director = Director::getInstanceIfExists()) director->getTextureCache()->removeUnusedTextures();
}
