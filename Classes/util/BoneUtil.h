#pragma once

#include "engine/Engine.h"

namespace eng {
class Armature;
}

// Armature helpers shared by the two helper singletons.
namespace boneutil {

// Premultiplied-alpha blending on every bone, walking a copy of the bone dictionary.
void setBonesBlendFuncAlpha(eng::Armature* armature);
// Forgets any earlier reading of the file, reads it, creates the armature, drops the file's data.
eng::Armature* createArmature(const std::string& file, const std::string& name);

} // namespace boneutil
