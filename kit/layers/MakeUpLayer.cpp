#include "kit/layers/MakeUpLayer.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "kit/util/FileUtility.h"

namespace {

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

} // namespace

bool MakeUpLayer::initWithCSBFile(const std::string& path)
{
    if (!StudioLayer::initWithCSBFile(path)) return false;
    initModel();
    replaceModel();
    initSaveBoneNames(_saveBoneNames);
    initGridAndAdapter();
    return true;
}

void MakeUpLayer::pageChange(int)
{
    _panelTool = nullptr;
    hideGrid();
}

std::string MakeUpLayer::getIconPath(const std::string& category)
{
    return eng::formatString("%s/%s/icon", getMakeUpRootPath().c_str(), category.c_str());
}

MakeUpLayer::IconList MakeUpLayer::getIconData(const std::string& category)
{
    if (_iconCache.has(category)) return _iconCache.get(category);
    return loadIconData(category);
}

MakeUpLayer::IconList MakeUpLayer::getIconDataInMap(const std::string& category) { return _iconCache.get(category); }

bool MakeUpLayer::isIconLoaded(const std::string& category) { return _iconCache.has(category); }

MakeUpLayer::IconList MakeUpLayer::loadIconData(const std::string& category)
{
    std::string folder = getIconPath(category);
    int count = FileUtility::getImgFileCount(folder);
    eng::log("icon count = %d", count);
    IconList icons = IconCache::loadIcons(folder, count);
    _iconCache.put(category, icons);
    return icons;
}

void MakeUpLayer::setMakeUpSizeAndScale(const eng::Size& size, float scale)
{
    _makeUpSize = size;
    _makeUpScale = scale;
}

void MakeUpLayer::changeBoneSkin(const std::string& bone, const std::string& file)
{
    if (!_model) {
        eng::log("模特未初始化...");
        return;
    }
    eng::Bone* b = _model->getBone(bone);
    if (!b) return;
    b->changeDisplayWithIndex(0, true);
    eng::Sprite* picture = eng::Sprite::create(file);
    if (!picture) return;
    if (auto* shown = dynamic_cast<eng::Sprite*>(b->getDisplayRenderNode())) {
        // The new picture whole: its texture and its rectangle.
        shown->setSpriteFrame(picture->getSpriteFrame());
        return;
    }
    b->addDisplay(picture, 0);
    b->changeDisplayWithIndex(0, true);
}

eng::Sprite* MakeUpLayer::saveMakeUpSprite(float x, float y)
{
    if (!_model) {
        eng::logError("MakeUpLayer::saveMakeUpSprite: no model to draw");
        return nullptr;
    }
    int w = static_cast<int>(_makeUpSize.width), h = static_cast<int>(_makeUpSize.height);
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) eng::log("Mipmap texture only works in POT textures");
    eng::RenderTexture* rt = eng::RenderTexture::create(w, h, eng::RenderTexture::PixelFormat::RGBA8888);
    if (!rt) return nullptr;
    eng::Renderer* renderer = eng::Director::getInstance()->getRenderer();
    eng::AffineTransform shift = eng::AffineTransform::translation(_makeUpSize.width / 2 + x, y);
    rt->beginWithClear(0, 0, 0, 0);
    for (const std::string& name : _saveBoneNames) {
        eng::Bone* bone = _model->getBone(name);
        eng::Node* display = bone ? bone->getDisplayRenderNode() : nullptr;
        if (!display) continue;
        // At its place in the armature (not on the screen), so the picture is
        // the same whatever the face's scale and position.
        display->visit(*renderer, shift * bone->getNodeToArmatureTransform(), 0);
    }
    rt->end();
    eng::Texture2D* texture = rt->getTexture();
    texture->generateMipmap();
    texture->setTexParameters({GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    if (!sprite) return nullptr;
    sprite->setFlippedY(true);
    sprite->setBlendFunc(eng::BlendFunc::ALPHA_PREMULTIPLIED);
    return sprite;
}
