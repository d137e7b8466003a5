/*
 * Swaps pictures on the bones of a dress-up model and serves the icon cells of each category. The
 * layout is loaded first, then the hooks run, and the two change calls return at once until a room
 * has set _model. Icon lists are read from disk on the first request for a key and come from
 * _iconCache afterwards. Bone names are built from the base key, file paths from the full key.
 */
#include "kit/layers/DressLayer.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "kit/util/BoneSkin.h"
#include "kit/util/FileUtility.h"

bool DressLayer::initWithCSBFile(const std::string& path)
{
    if (!StudioLayer::initWithCSBFile(path)) return false;
    initModel();
    replaceModel();
    initGridAndAdapter();
    return true;
}

DressLayer::IconList DressLayer::getIconData(const std::string& key)
{
    if (_iconCache.has(key)) return _iconCache.get(key);
    return loadIconData(key);
}

DressLayer::IconList DressLayer::loadIconData(const std::string& key)
{
    std::string folder = getIconPath(key);
    IconList icons = IconCache::loadIcons(folder, FileUtility::getImgFileCount(folder));
    // put keeps the first list of a key, so calling this again for a cached key returns new
    // sprites that the cache does not hold.
    _iconCache.put(key, icons);
    return icons;
}

std::string DressLayer::getIconPath(const std::string& key)
{
    return eng::formatString("%s/%s/icon", getDressRootPath().c_str(), key.c_str());
}

DressLayer::IconList DressLayer::getIconDataInMap(const std::string& key) { return _iconCache.get(key); }

bool DressLayer::isIconLoaded(const std::string& key) { return _iconCache.has(key); }

std::string DressLayer::getIconName(const std::string& key, int index)
{
    return eng::formatString("dress/%s/icon/%d.png", key.c_str(), index);
}

void DressLayer::changeMakeUps(const std::map<std::string, long>& items, float scale)
{
    if (!_model) return;
    for (const auto& item : items) {
        if (item.second <= 0) continue;
        // For "hat_b" with item 3 the bone is "hat_1", while the file is still "hat_b/3.png" under
        // the root.
        eng::Bone* bone = _model->getBone(baseKey(item.first) + "_1");
        eng::Sprite* image = BoneSkin::loadQuietly(
            eng::formatString("%s/%s/%ld.png", getDressRootPath().c_str(), item.first.c_str(), item.second));
        if (!bone || !image) continue;
        if (BoneSkin::put(bone, image, BoneSkin::NoSprite::Keep)) bone->getDisplayRenderNode()->setScale(scale);
    }
}

void DressLayer::changeClothes(const std::string& type, int index, bool flag)
{
    if (!_model) return;
    std::string root = getDressRootPath();
    std::string base = baseKey(type);
    // The first gap ends the walk: with bones 1, 2 and 4, bone 4 is not reached.
    for (int j = 1;; ++j) {
        eng::Bone* bone = _model->getBone(eng::formatString("%s_%d", base.c_str(), j));
        if (!bone) break;
        eng::Sprite* piece =
            BoneSkin::loadQuietly(eng::formatString("%s/%s/%d_%d.png", root.c_str(), type.c_str(), index, j));
        // For item 7, piece 1 tries "7_1.png" and then "7.png"; later pieces have no such second
        // name.
        if (!piece && j == 1) piece = BoneSkin::loadQuietly(eng::formatString("%s/%s/%d.png", root.c_str(), type.c_str(), index));
        if (piece) BoneSkin::put(bone, piece, BoneSkin::NoSprite::Keep);
        else if (flag) bone->changeDisplayWithIndex(-1, true);
    }
    // Done after the loop, when the replaced pictures have left their bones.
    eng::Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

std::string DressLayer::baseKey(const std::string& key)
{
    if (key.find("_b") != std::string::npos && key.size() >= 2) return key.substr(0, key.size() - 2);
    return key;
}
