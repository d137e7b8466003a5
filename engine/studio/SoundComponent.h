#pragma once

#include "engine/scene/Node.h"

#include <string>

namespace eng {

// A layout node that carries a sound: a widget's child named after the widget
// with "_Audio" appended is the sound the kit plays after the widget's tap.
// It draws nothing and plays nothing itself.
class SoundComponent : public Node {
public:
    static SoundComponent* create(const std::string& soundFile = "", bool loop = false);

    void setSoundFile(const std::string& file) { _soundFile = file; }
    const std::string& getSoundFile() const { return _soundFile; }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }

    SoundComponent() = default;

private:
    std::string _soundFile;
    bool _loop = false;
};

} // namespace eng
