#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <string>

namespace eng {

class Texture2D;

// A rectangle of a texture, in texture pixels (origin top-left).
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(const std::string& file);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // The whole picture of `file`, decoded through the texture cache the first time the
    // frame is asked for its texture or rectangle (a long animation then starts at once).
    static SpriteFrame* createWhenUsed(const std::string& file);
    ~SpriteFrame() override;

    // Null if a frame made with createWhenUsed cannot load its file (logged once).
    Texture2D* getTexture() const;
    const Rect& getRect() const;
    Size getOriginalSize() const { return getRect().size; }
    // False for a frame whose file is still to be decoded.
    bool isLoaded() const { return _file.empty(); }

private:
    SpriteFrame() = default;
    void load() const;
    mutable Texture2D* _texture = nullptr;
    mutable Rect _rect;
    mutable std::string _file; // to be decoded on first use; empty once tried
};

} // namespace eng
