/*
 * Makes the image displays of bones; a skin stores no bone pointer but reads its parent link.
 */
#include "engine/studio/Skin.h"

#include "engine/studio/Bone.h"

namespace eng {

Skin* Skin::create() { return createWith<Skin>(); }

Skin* Skin::create(const std::string& file)
{
    Skin* s = createWith<Skin>(&Skin::initWithFile, file);
    if (s) s->_imageName = file;
    return s;
}

Skin* Skin::createWithSpriteFrame(SpriteFrame* frame)
{
    return createWith<Skin>(&Skin::initWithSpriteFrame, frame);
}

// Also null when the parent is a node other than a bone.
Bone* Skin::getBone() const { return dynamic_cast<Bone*>(getParent()); }

} // namespace eng
