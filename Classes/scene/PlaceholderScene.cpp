/*
 * Builds a scene holding a flat backdrop with the title centred over it, and returns the scene
 * without them when the layer fails to initialise.
 */
#include "scene/PlaceholderScene.h"

#include "engine/scene/Label.h"

using namespace eng;

Scene* PlaceholderScene::scene(const std::string& title)
{
    Scene* scene = Scene::create();
    auto* layer = new (std::nothrow) PlaceholderScene();
    if (layer && layer->initWithTitle(title)) {
        layer->autorelease();
        scene->addChild(layer);
    } else {
        // The layer is not autoreleased yet on this path, so it is deleted directly; deleting null
        // does nothing.
        delete layer;
    }
    return scene;
}

bool PlaceholderScene::initWithTitle(const std::string& title)
{
    if (!Layer::init()) return false;
    _title = title;
    setName(title);
    Size v = Director::getInstance()->getVisibleSize();
    addChild(LayerColor::create(Color4B(90, 90, 110, 255), v.width, v.height));
    Label* label = Label::createWithTTF(title, "", 40);
    label->setPosition(v.width / 2, v.height / 2);
    addChild(label);
    return true;
}
