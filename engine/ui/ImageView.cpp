/*
 * Shows one picture as a widget: loadTexture swaps the sprite and offers its texture size to the
 * widget, and onSizeChanged stretches the sprite to whatever size the widget ends up with.
 */
#include "engine/ui/ImageView.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

namespace eng::ui {

ImageView::ImageView() = default;
ImageView::~ImageView() = default;

ImageView* ImageView::create() { return createWith<ImageView>(); }

ImageView* ImageView::create(const std::string& file, TextureResType type) { return createWith<ImageView>(file, type); }

bool ImageView::init()
{
    if (!Widget::init()) return false;
    _ignoreSize = true;
    return true;
}

bool ImageView::init(const std::string& file, TextureResType type)
{
    // The base set-up comes before the picture is loaded. A picture that fails to load does not
    // fail init; the view is just empty.
    if (!init()) return false;
    loadTexture(file, type);
    return true;
}

void ImageView::loadTexture(const std::string& file, TextureResType)
{
    if (_picture) removeRenderer(_picture);
    _picture = nullptr;
    _file.clear();
    if (!file.empty()) {
        _picture = Sprite::create(file);
        if (_picture) {
            _file = file;
            addRenderer(_picture);
        } else {
            logError("ImageView '%s': image '%s' not loaded", _name.c_str(), file.c_str());
        }
    }
    // Runs after a failed or empty load too, offering a zero size.
    setSizeFromRenderer(getVirtualRendererSize());
}

Size ImageView::getVirtualRendererSize() const
{
    // The texture's own size, since the sprite's content size is overwritten in onSizeChanged and
    // would give back the stretched size.
    return _picture ? _picture->getTextureRect().size : Size::ZERO;
}

Node* ImageView::getVirtualRenderer() { return _picture; }

void ImageView::onSizeChanged()
{
    if (_picture) {
        _picture->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        _picture->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
        _picture->setContentSize(_contentSize);
    }
    Widget::onSizeChanged();
}

} // namespace eng::ui
