/*
 * Creates a node that stores a sound's file name and its loop flag.
 */
#include "engine/studio/SoundComponent.h"

namespace eng {

SoundComponent* SoundComponent::create(const std::string& soundFile, bool loop)
{
    auto* s = createWith<SoundComponent>();
    if (s) {
        s->_soundFile = soundFile;
        s->_loop = loop;
    }
    return s;
}

} // namespace eng
