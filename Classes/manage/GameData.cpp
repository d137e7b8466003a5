/*
 * Holds the choices and sprites that pass between activities and dresses a wardrobe model from the
 * recorded make-up. setMakeUpData records a picture number per category key, and initMakeToDress
 * later turns each non-zero entry into pictures on the armature's bones. The make-up and model
 * sprites arrive with a reference of the caller's that this object then releases, while
 * setSignSprite takes its own.
 */
#include "Classes/manage/GameData.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"
#include "kit/util/BoneSkin.h"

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
    // Handing over the sprite already held changes nothing; a different one, or null, releases the
    // old sprite first.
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
    // With "hair" at 3, storing 5 under "hair_b" sets "hair" to 0; the partner's entry stays in
    // the map, and initMakeToDress skips it.
    auto partner = _makeUpData.find(partnerKey(key));
    if (partner != _makeUpData.end()) partner->second = 0;
}

void GameData::initMakeToDress(Armature* armature, const std::string& root)
{
    if (!armature) {
        logError("Assert failed: armature is null : ERROR in GameData.cpp GameData::initMakeToDress line %d", __LINE__);
        return;
    }
    for (const auto& entry : _makeUpData) {
        const std::string& name = entry.first;
        const char* key = name.c_str();
        long value = entry.second;
        if (value == 0) continue;
        // For key "hat_b" with value 4 the bones are "hat_1" and "hat_2", while the picture folder
        // keeps the full key: root + "hat_b/4.png".
        std::string base = name.find("_b") != std::string::npos ? name.substr(0, name.size() - 2) : name;
        std::string boneName = base + "_1";
        if (boneName.find("h_eye") != std::string::npos) boneName = "f_eye";
        const bool hair = boneName == "hair_1";
        // Items are asked for as one picture first: a two-piece item has none, which is no error.
        Sprite* whole = hair ? BoneSkin::loadQuietly(formatString("content/makeup/%s/%ld.png", key, value))
                             : BoneSkin::loadQuietly(formatString("%s%s/%ld.png", root.c_str(), key, value));
        if (hair) log("======%s == %ld==", key, value);
        Bone* first = armature->getBone(boneName);
        Bone* second = boneName == "f_eye" ? nullptr : armature->getBone(base + "_2");
        if (whole) {
            if (!first) continue;
            BoneSkin::put(first, whole, BoneSkin::NoSprite::Keep);
            // A one-piece hair style sits on the first bone alone, so the second is hidden, or an
            // earlier piece would still show.
            if (hair && second) second->changeDisplayWithIndex(-1, true);
            continue;
        }
        // Without one picture the item comes in two pieces, on the category's first two bones
        // (a hat with its ornament, say), as the studio showed it.
        const std::string folder = hair ? std::string("content/makeup/") : root;
        auto unsignedValue = static_cast<unsigned long>(value);
        Sprite* piece1 = BoneSkin::loadQuietly(formatString("%s%s/%lu_1.png", folder.c_str(), key, unsignedValue));
        Sprite* piece2 = BoneSkin::loadQuietly(formatString("%s%s/%lu_2.png", folder.c_str(), key, unsignedValue));
        // Hair goes on with a piece missing: both its bones return to display 0 and keep it. Other
        // items leave the bones as they were.
        if (!first || !second || (!hair && !(piece1 && piece2))) continue;
        first->changeDisplayWithIndex(0, true);
        second->changeDisplayWithIndex(0, true);
        if (!piece1 || !piece2) continue;
        BoneSkin::put(first, piece1, BoneSkin::NoSprite::Keep);
        BoneSkin::put(second, piece2, BoneSkin::NoSprite::Keep);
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
    // Runs last: the removals above may drop the last references to textures, which this call can
    // then free.
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}
