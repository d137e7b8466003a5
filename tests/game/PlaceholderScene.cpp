/*
 * Builds a screen from labels and colour blocks, so it needs no picture files. scene() wraps the
 * layer in a new Scene, and initWithTitle() lays it out and, when given a call-back, adds a button
 * whose own touch listener runs it.
 */
#include "tests/game/PlaceholderScene.h"

using namespace eng;

Scene* PlaceholderScene::scene(const std::string& title, const std::string& nextLabel, std::function<void()> next)
{
    Scene* scene = Scene::create();
    auto* layer =
        eng::createWith<PlaceholderScene>(&PlaceholderScene::initWithTitle, title, nextLabel, std::move(next));
    if (layer) scene->addChild(layer);
    return scene;
}

bool PlaceholderScene::initWithTitle(const std::string& title, const std::string& nextLabel, std::function<void()> next)
{
    if (!Layer::init()) return false;
    _title = title;
    setName(title);
    Size v = Director::getInstance()->getVisibleSize();
    addChild(LayerColor::create(Color4B(90, 90, 120, 255), v.width, v.height));
    Label* label = Label::createWithTTF(title, "", 44);
    label->setPosition(v.width / 2, v.height * 0.6f);
    addChild(label);
    Label* note = Label::createWithTTF("(not built yet)", "", 24);
    note->setPosition(v.width / 2, v.height * 0.6f - 50);
    addChild(note);
    // An empty call-back ends the layout here; nextLabel is then ignored and no listener exists.
    if (!next) return true;
    LayerColor* button = LayerColor::create(Color4B(230, 120, 160, 255), 300, 90);
    button->setName("placeholder_next");
    button->setPosition(v.width / 2 - 150, v.height * 0.3f);
    addChild(button);
    Label* text = Label::createWithTTF(nextLabel, "", 30);
    text->setPosition(150, 45);
    button->addChild(text);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The touch is taken into the button's own space, so the rectangle starts at zero; a touch
    // outside it returns false and is not claimed.
    listener->onTouchBegan = [button](Touch* t, Event*) {
        Vec2 p = button->convertToNodeSpace(t->getLocation());
        return Rect(Vec2::ZERO, button->getContentSize()).containsPoint(p);
    };
    // Held by value, since the listener outlives this call.
    listener->onTouchEnded = [next](Touch*, Event*) { next(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, button);
    return true;
}
