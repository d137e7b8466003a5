#include "Classes/manage/GameData.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"

using namespace eng;

GameData::GameData() { initAllDatas(); }

GameData::~GameData()
{
    safeRelease(_makeUpSprite);
    safeRelease(_modelRender);
}

void GameData::setSignSprite(Sprite* sprite) { assignRetained(_signSprite, sprite); }

void GameData::setMakeUpSprite(Sprite* sprite)
{
    if (sprite == _makeUpSprite) return;
    safeRelease(_makeUpSprite);
    _makeUpSprite = sprite;
}

void GameData::setModelRender(Sprite* sprite)
{
    if (sprite == _modelRender) return;
    safeRelease(_modelRender);
    _modelRender = sprite;
}

std::string GameData::partnerKey(const std::string& key)
{
    if (key.find("_b") != std::string::npos) return key.substr(0, key.size() >= 2 ? key.size() - 2 : 0);
    return key + "_b";
}

void GameData::setMakeUpData(const std::string& key, long value)
{
    _makeUpData[key] = value;
    auto partner = _makeUpData.find(partnerKey(key));
    if (partner != _makeUpData.end()) partner->second = 0;
}

namespace {

// Shows the image's frame on the bone's display 0, when the display is a sprite.
void showOnBone(Bone* bone, Sprite* image)
{
    bone->changeDisplayWithIndex(0, false);
    if (auto* display = dynamic_cast<Sprite*>(bone->getDisplayRenderNode())) {
        if (image) display->setSpriteFrame(image->getSpriteFrame());
    }
}

} // namespace

void GameData::initMakeToDress(Armature* armature, const std::string& root)
{
    if (!armature) {
        logError("Assert failed: armature is null : ERROR in GameData.cpp GameData::initMakeToDress line %d", __LINE__);
        return;
    }
    for (const auto& entry : _makeUpData) {
        const std::string& key = entry.first;
        long value = entry.second;
        if (value == 0) continue;
        std::string base = key.find("_b") != std::string::npos ? key.substr(0, key.size() - 2) : key;
        std::string boneName = base + "_1";
        if (boneName.find("h_eye") != std::string::npos) boneName = "f_eye";
        if (boneName != "hair_1") {
            Bone* bone = armature->getBone(boneName);
            if (!bone) continue;
            Sprite* image = Sprite::create(formatString("%s%s/%ld.png", root.c_str(), key.c_str(), value));
            if (image) showOnBone(bone, image);
            continue;
        }
        Sprite* whole = Sprite::create(formatString("content/makeup/%s/%ld.png", key.c_str(), value));
        log("======%s == %ld==", key.c_str(), value);
        Bone* hair1 = armature->getBone("hair_1");
        Bone* hair2 = armature->getBone("hair_2");
        if (whole) {
            if (hair1) {
                showOnBone(hair1, whole);
                if (hair2) hair2->changeDisplayWithIndex(-1, false);
            }
            continue;
        }
        Sprite* piece1 = Sprite::create(formatString("content/makeup/%s/%lu_1.png", key.c_str(), static_cast<unsigned long>(value)));
        Sprite* piece2 = Sprite::create(formatString("content/makeup/%s/%lu_2.png", key.c_str(), static_cast<unsigned long>(value)));
        if (!hair1 || !hair2) continue;
        hair1->changeDisplayWithIndex(0, false);
        hair2->changeDisplayWithIndex(0, false);
        auto* d1 = dynamic_cast<Sprite*>(hair1->getDisplayRenderNode());
        auto* d2 = dynamic_cast<Sprite*>(hair2->getDisplayRenderNode());
        if (d1 && d2 && piece1 && piece2) {
            d1->setSpriteFrame(piece1->getSpriteFrame());
            d2->setSpriteFrame(piece2->getSpriteFrame());
        }
    }
}

void GameData::clearAllData()
{
    _modelId = 0;
    _dressTypeIndexes.clear();
    // Guarded and cleared, so a second call or a later setSignSprite cannot release it twice.
    if (_signSprite) {
        _signSprite->removeFromParent();
        _signSprite->release();
        _signSprite = nullptr;
    }
    ArmatureDataManager::getInstance()->removeArmatureFileInfo("studio/animation/dress/dress_hair.ExportJson");
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}
