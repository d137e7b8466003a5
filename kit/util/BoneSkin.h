#pragma once

#include <string>

namespace eng {
class Bone;
class Sprite;
}

// Pictures put on a bone's item display (display 0). Everything that dresses a
// bone goes through here, so a skin from the armature file, a sprite put there
// before and a bone with no sprite display are told apart in one place.
class BoneSkin {
public:
    // What happens when display 0 is no sprite (an armature, a plain node, none).
    enum class NoSprite {
        Keep,    // nothing more: the caller hears false
        Replace, // the picture becomes display 0
    };

    // Switches the bone to display 0 (forced, so no animation takes it back)
    // and shows the picture there: a sprite display takes the picture's frame
    // and keeps its own place, scale and blending on the bone. True when the
    // picture shows; a null bone changes nothing, a null picture only switches.
    static bool put(eng::Bone* bone, eng::Sprite* picture, NoSprite otherwise = NoSprite::Replace);

    // The picture of an item file, or null without a log line when there is no
    // such file (items are asked for in several forms; most do not exist).
    static eng::Sprite* loadQuietly(const std::string& path);
};
