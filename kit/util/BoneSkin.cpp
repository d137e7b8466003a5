/*
 * Dresses a bone through display 0, changing the sprite already there where it can and adding the
 * picture as a display otherwise.
 */
#include "kit/util/BoneSkin.h"

#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/Bone.h"

bool BoneSkin::put(eng::Bone* bone, eng::Sprite* picture, NoSprite otherwise)
{
    if (!bone) return false;
    // Comes before the render node is asked for, so that the node tested is display 0's.
    bone->changeDisplayWithIndex(0, true);
    if (auto* shown = dynamic_cast<eng::Sprite*>(bone->getDisplayRenderNode())) {
        if (!picture) return false;
        // The new picture whole: its texture and its rectangle.
        shown->setSpriteFrame(picture->getSpriteFrame());
        return true;
    }
    if (!picture || otherwise == NoSprite::Keep) return false;
    bone->addDisplay(picture, 0);
    // Switches again, now that display 0 holds the picture.
    bone->changeDisplayWithIndex(0, true);
    return true;
}

eng::Sprite* BoneSkin::loadQuietly(const std::string& path)
{
    if (path.empty() || !eng::FileUtils::getInstance()->isFileExist(path)) return nullptr;
    return eng::Sprite::create(path);
}
