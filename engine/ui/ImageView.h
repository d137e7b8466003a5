#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace eng {
class Sprite;
}

namespace eng::ui {

// A picture. Sized to the picture unless given a size, which it is stretched to.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool init() override;
    bool init(const std::string& file, TextureResType type);

    // A file that does not load is logged and leaves the view empty.
    void loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getFile() const { return _file; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

    ~ImageView() override;
    ImageView();

protected:
    void onSizeChanged() override;

    Sprite* _picture = nullptr; // a renderer
    std::string _file;
};

} // namespace eng::ui
