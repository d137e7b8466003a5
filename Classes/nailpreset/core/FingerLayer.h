// One large finger whose nail the player designs: polish painted inside the
// nail's outline, a sticker, gems and decorations (NailDecoSprite) that move,
// pinch and twist, a remover pad that wipes the polish, a particle that follows
// the painting finger. The nail renders into a texture for the hand.
//
// NailController owns the five layers for a nail studio visit; the editor
// borrows one at a time, and the layer keeps its design between openings.
//
// Node tree: layer (visible size) > finger skin > nail layer (S + (0, 200)) >
// clipping node (S, the nail outline as stencil) > bare nail (tag 4387),
// painting node, sticker, shadow, decoration layer, gem layer. The remover
// bottle with its pad and the touch particle sit on the layer itself.
#pragma once

#include "engine/Engine.h"

#include <string>
#include <vector>

class NailDecoSprite;
class ScribbleShapeNode;

class FingerLayer : public eng::LayerColor {
public:
    // 0 to 4 are the fingers (nail bone "f_nail_<t + 1>"); 5 is none.
    enum FingerType { kFinger0 = 0, kFinger1 = 1, kFinger2 = 2, kFinger3 = 3, kFinger4 = 4, kFingerNone = 5 };

    static constexpr int kStencilTag = 4387;
    static constexpr int kScribbleTipsTag = 11231;
    static constexpr int kTopZ = 65534;

    // Autoreleased; null when the layer cannot be made.
    static FingerLayer* create(FingerType type);
    bool initWithFingerType(FingerType type);
    void initFinger();
    void initRemover();
    FingerType getFingerType() const { return _fingerType; }

    // Design operations
    void setFingerSkin(const std::string& file);
    void setFingerStencil(const std::string& file);
    void setFingerHighLight(const std::string& file);
    void setUseBrush(const std::string& file);
    // The picture the polish reveals.
    void setStickerScribble(const std::string& file);
    void setStickerSkin(const std::string& file);
    void addGem(const std::string& file);
    void addDecorate(const std::string& file);
    void showScribbleTips();
    void setUseTargetColor(const eng::Color4B& color);
    // A new render texture of the nail (autoreleased); null when it cannot be made.
    eng::RenderTexture* renderDesignNail();

    // Copying another finger's design
    void changeScribbleNodeSkin(ScribbleShapeNode* source);
    void changeStickerSkin(eng::Sprite* source);
    void changeDecorates(const std::vector<eng::Node*>& sources);
    void changeGems(const std::vector<eng::Node*>& sources);
    void changeStickerScribbleSkin(ScribbleShapeNode* source);

    // Shrinks a gem or decoration away, then removes it.
    void deleteSprite(eng::Ref* sender);
    // The painting node as the remover (wipes) and back to the polish.
    void setRemover();
    void backRemover();
    // Removes every gem and decoration.
    void clearData();

    virtual bool getPaintEnable() const { return _paintEnable; }
    virtual void setPaintEnable(bool enable) { _paintEnable = enable; }
    virtual eng::ClippingNode* getClipingNode() const { return _clipingNode; }
    virtual void setClipingNode(eng::ClippingNode* node) { _clipingNode = node; }
    virtual ScribbleShapeNode* getScribbleShapeNode() const { return _scribbleShapeNode; }
    virtual void setScribbleShapeNode(ScribbleShapeNode* node) { _scribbleShapeNode = node; }
    virtual eng::Sprite* getSticker() const { return _sticker; }
    virtual void setSticker(eng::Sprite* sprite) { _sticker = sprite; }
    virtual eng::LayerColor* getDecorateLayer() const { return _decorateLayer; }
    virtual void setDecorateLayer(eng::LayerColor* layer) { _decorateLayer = layer; }
    virtual eng::LayerColor* getGemLayer() const { return _gemLayer; }
    virtual void setGemLayer(eng::LayerColor* layer) { _gemLayer = layer; }
    virtual eng::Sprite* getHightLight() const { return _hightLight; }
    virtual void setHightLight(eng::Sprite* sprite) { _hightLight = sprite; }
    virtual ScribbleShapeNode* getStickerScribble() const { return _stickerScribble; }
    virtual void setStickerScribble(ScribbleShapeNode* node) { _stickerScribble = node; }

    eng::Sprite* getFingerSkin() const { return _fingerSkin; }
    eng::LayerColor* getNailLayer() const { return _nailLayer; }
    eng::ParticleSystem* getTouchParticle() const { return _touchParticle; }
    eng::Sprite* getRemover() const { return _remover; }
    eng::Sprite* getCotton() const { return _cotton; }
    const eng::Rect& getActiveRect() const { return _activeRect; }
    const std::string& getBrushPath() const { return _brushPath; }
    // The polish pattern picked last ("" before any).
    const std::string& getPatternFile() const { return _patternFile; }

    // The layer's own touch hooks: a drag on the nail paints while painting is on.
    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);
    virtual void onTouchCancelled(eng::Touch* touch, eng::Event* event);

    void onEnter() override;
    void onExit() override;
    ~FingerLayer() override;

    // The zoom hint shows for the first gem or decoration of a run only.
    static bool _bFirstTips;

public:
    FingerLayer() = default;

protected:
    NailDecoSprite* makeDecoSprite(const std::string& file);
    void replaceDecoSprites(eng::LayerColor* layer, const std::vector<eng::Node*>& sources);
    void placeNewDecoSprite(NailDecoSprite* sprite, eng::LayerColor* layer, bool gem);
    void showZoomTips(NailDecoSprite* sprite, bool gem);
    void landed(NailDecoSprite* sprite);
    // Ends the hint, landings, deletions and the remover at once (the editor may
    // close with a clean-up that would freeze them half way).
    void finishTransients();
    // The stencil's box with its origin on screen; handed to every gem and decoration.
    void updateActiveRect();
    // What the polish reveals: the picked pattern, else the solid colour.
    void restoreTarget();

    bool _paintEnable = false;
    FingerType _fingerType = kFingerNone;
    eng::Size _visibleSize;
    eng::Sprite* _fingerSkin = nullptr;
    eng::LayerColor* _nailLayer = nullptr;
    eng::ClippingNode* _clipingNode = nullptr;
    ScribbleShapeNode* _scribbleShapeNode = nullptr;
    eng::Sprite* _sticker = nullptr;
    eng::LayerColor* _decorateLayer = nullptr;
    eng::LayerColor* _gemLayer = nullptr;
    eng::Sprite* _hightLight = nullptr;
    ScribbleShapeNode* _stickerScribble = nullptr;
    eng::Rect _activeRect;
    std::string _brushPath;
    eng::Color4B _targetColor{0, 0, 0, 0};
    eng::ParticleSystem* _touchParticle = nullptr;

    eng::Sprite* _patternTarget = nullptr; // the picked polish pattern (retained; not in the tree)
    std::string _patternFile;
    eng::Sprite* _remover = nullptr;
    eng::Sprite* _cotton = nullptr;
    bool _removerActive = false;
    eng::EventListenerTouchOneByOne* _touchListener = nullptr;
    // Gems and decorations on their way in (with their landing point) or out; retained.
    std::vector<std::pair<NailDecoSprite*, eng::Vec2>> _landing;
    std::vector<NailDecoSprite*> _deleting;
};
