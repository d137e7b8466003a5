#pragma once

#include "engine/scene/Sprite.h"

#include <string>

namespace eng {

class Bone;

// A bone's image display. The displays an armature file gives are skins; any
// other node put on a bone with Bone::addDisplay is not, which is how code
// tells "the armature's own picture" (dynamic_cast<Skin*>) from an added one.
// Code may also make skins itself and add them as displays.
class Skin : public Sprite {
public:
    static Skin* create();
    // Null, with a log line naming the file, when the image does not load.
    static Skin* create(const std::string& file);
    static Skin* createWithSpriteFrame(SpriteFrame* frame);

    // The bone showing this skin now; null while it is not shown.
    Bone* getBone() const;
    // The image file the skin was made from ("" when made otherwise).
    const std::string& getImageName() const { return _imageName; }
    void setImageName(const std::string& name) { _imageName = name; }

public:
    Skin() = default;

private:
    std::string _imageName;
};

} // namespace eng
