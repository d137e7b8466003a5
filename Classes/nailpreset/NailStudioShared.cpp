/*
 * Supplies the pieces that the studio and its editor both build their screens from. Icons are
 * loaded from numbered pictures, then their list can be wrapped in a shared holder that keeps each
 * sprite alive until a delayed action has finished with it.
 */
#include "Classes/nailpreset/NailStudioShared.h"

#include "kit/layers/CFLayer.h"
#include "kit/util/CMVisibleRect.h"
#include "kit/util/FileUtility.h"

using namespace eng;

namespace nailstudio {

const std::vector<std::string>& praiseVoices()
{
    static const std::vector<std::string> voices = {
        "sound/makeup/fantastic.mp3",        "sound/makeup/cool.mp3",
        "sound/makeup/You are reading my mind.mp3", "sound/makeup/awesome.mp3",
        "sound/diva dress/Adorable.mp3",      "sound/makeup/this is perfect for me.mp3",
        "sound/makeup/great choice.mp3"};
    return voices;
}

std::vector<Sprite*> loadIcons(const std::string& folder)
{
    std::vector<Sprite*> icons;
    int count = FileUtility::getImgFileCount(folder);
    // The pictures count from 1. With three files of which 2.png fails to load, the list holds
    // 1.png and 3.png, so positions after a gap shift down.
    for (int i = 1; i <= count; ++i) {
        if (Sprite* icon = Sprite::create(formatString("%s/%d.png", folder.c_str(), i))) icons.push_back(icon);
    }
    return icons;
}

std::shared_ptr<const std::vector<Sprite*>> retainIcons(const std::vector<Sprite*>& icons)
{
    for (Sprite* icon : icons) icon->retain();
    // The custom deleter pairs the retains above: it runs once, when the last copy of the pointer
    // goes.
    return std::shared_ptr<const std::vector<Sprite*>>(new std::vector<Sprite*>(icons), [](const std::vector<Sprite*>* list) {
        for (Sprite* icon : *list) icon->release();
        delete list;
    });
}

ui::Button* addRightEdgeButton(CFLayer* screen, const char* file, const char* name, float below,
                               std::function<void(Ref*, ui::Widget::TouchEventType)> handler)
{
    ui::Button* button = ui::Button::create(file);
    if (!button) return nullptr;
    button->setName(name);
    float h = button->getContentSize().height;
    CMVisibleRect::setPosition(button, 10, h + below, kBorderRight, kBorderTop);
    screen->addToUILayer(button, 0, 0);
    button->addTouchEventListener(std::move(handler));
    return button;
}

} // namespace nailstudio
