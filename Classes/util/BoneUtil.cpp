/*
 * Creates armatures from files without keeping the files' data loaded, and switches an armature's
 * bones to premultiplied blending.
 */
#include "Classes/util/BoneUtil.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"

#include <map>

using namespace eng;

namespace boneutil {

void setBonesBlendFuncAlpha(Armature* armature)
{
    if (!armature) return;
    std::map<std::string, Bone*> bones = armature->getBoneDic();
    for (auto& kv : bones) kv.second->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
}

Armature* createArmature(const std::string& file, const std::string& name)
{
    ArmatureDataManager* data = ArmatureDataManager::getInstance();
    data->removeArmatureFileInfo(file);
    data->addArmatureFileInfo(file);
    Armature* armature = Armature::create(name);
    // Must come after Armature::create(), which looks the name up in the data just added.
    data->removeArmatureFileInfo(file);
    return armature;
}

} // namespace boneutil
