/*
 * Builds skins from an image file or sprite frame, deleting the object and returning null when
 * initialisation fails.
 */
#include "engine/studio/Skin.h"

#include "engine/studio/Bone.h"

namespace eng {

Skin* Skin::create() { return createWith<Skin>(); }

Skin* Skin::create(const std::string& file)
{
    auto* s = new (std::nothrow) Skin();
    if (s && s->initWithFile(file)) {
        s->_imageName = file;
        return static_cast<Skin*>(s->autorelease());
    }
    delete s;
    return nullptr;
}

Skin* Skin::createWithSpriteFrame(SpriteFrame* frame)
{
    auto* s = new (std::nothrow) Skin();
    if (s && s->initWithSpriteFrame(frame)) return static_cast<Skin*>(s->autorelease());
    delete s;
    return nullptr;
}

// The cast gives null both without a parent and under a parent of another type.
Bone* Skin::getBone() const { return dynamic_cast<Bone*>(getParent()); }

} // namespace eng
