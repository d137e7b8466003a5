/*
 * Loads the two pieces the popup cannot do without, then hangs box, title and buttons under one
 * shade node, so removing the shade takes the whole popup away. Each of the three controls ends by
 * a lambda that removes the shade; close reports through a custom event, while the two check boxes
 * ask GameController for another scene. Nothing is kept between calls.
 */
#include "Classes/util/DressChooser.h"

#include "Classes/manage/GameController.h"
#include "engine/Engine.h"
#include "kit/util/CMAudioUtil.h"

using namespace eng;

namespace {

const char* const kClick = "sound/button_common2.mp3";

// Sent through the director's dispatcher, so any listener registered for this name hears it, not
// just the owner.
void dispatchClose(const std::string& eventName)
{
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(eventName);
}

} // namespace

LayerColor* DressChooser::show(Node* owner, const std::string& closeEventName)
{
    CMAudioUtil::playEffect(kClick);
    // Unlike a failed picture below, a missing owner sends no close event.
    if (!owner) {
        logError("==== owner is NULL : ERROR in DressChooser::show ====");
        return nullptr;
    }

    Size visible = Director::getInstance()->getVisibleSize();
    Sprite* box = Sprite::create("ui/popup/popup_box.png");
    auto* close = ui::Button::create("ui/public/btn_close.png", "", "", ui::TextureResType::LOCAL);
    // A button object can exist without its picture, so the file name is checked as well. A popup
    // without it would swallow touches and offer no way to close it.
    if (!box || !close || close->getNormalFile().empty()) {
        logError("==== the chooser's box or close button did not load : ERROR in DressChooser::show ====");
        dispatchClose(closeEventName);
        return nullptr;
    }

    LayerColor* shade = LayerColor::create(Color4B(50, 50, 50, 50), visible.width, visible.height);
    shade->setName("dress_chooser");
    shade->setPosition(0, 0);

    box->setName("popup_box");
    box->setPosition(visible.width / 2, visible.height / 2);
    shade->addChild(box);
    Size b = box->getContentSize();

    // The title is optional: if its picture is missing, the popup shows without it.
    if (Sprite* title = Sprite::create("ui/popup/text5.png")) {
        title->setPosition(b.width / 2, b.height * 3 / 4);
        box->addChild(title);
    }

    close->setName("btn_close");
    // Places are fractions of the box. In a box of 600 by 400 the close button is centred on the
    // corner (600, 400), "bad" sits at (450, 133) and "good" at (150, 133).
    close->setPosition(Vec2(b.width, b.height));
    box->addChild(close);

    auto* bad = ui::CheckBox::create("ui/popup/dress_bad.png", "ui/popup/dress_bad1.png", "ui/popup/dress_bad1.png",
                                     "", "", ui::TextureResType::LOCAL);
    bad->setName("btn_bad");
    bad->setPosition(Vec2(b.width * 3 / 4, b.height / 3));
    box->addChild(bad);

    auto* good = ui::CheckBox::create("ui/popup/dress_good.png", "ui/popup/dress_good1.png",
                                      "ui/popup/dress_good1.png", "", "", ui::TextureResType::LOCAL);
    good->setName("btn_good");
    good->setPosition(Vec2(b.width / 4, b.height / 3));
    box->addChild(good);

    // The event name is captured by copy because the listener outlives the argument of show.
    close->addTouchEventListener([shade, closeEventName](Ref*, ui::Widget::TouchEventType type) {
        if (type != ui::Widget::TouchEventType::ENDED) return;
        shade->removeFromParent();
        CMAudioUtil::playEffect(kClick);
        dispatchClose(closeEventName);
    });
    bad->addEventListener([shade](Ref*, ui::CheckBox::EventType type) {
        // Ticking the box makes the choice; an untick is ignored.
        if (type != ui::CheckBox::EventType::SELECTED) return;
        GameController::getInstance()->enterDressupDivaScene();
        CMAudioUtil::playEffect(kClick);
        shade->removeFromParent();
    });
    good->addEventListener([shade](Ref*, ui::CheckBox::EventType type) {
        if (type != ui::CheckBox::EventType::SELECTED) return;
        GameController::getInstance()->enterDressupScene();
        CMAudioUtil::playEffect(kClick);
        shade->removeFromParent();
    });

    owner->addChild(shade, kZOrder);

    // Nothing under the popup hears a touch while it shows.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    // Tied to the shade, the listener goes when the shade is removed, and the controls above it
    // still get their touches first.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, shade);
    return shade;
}
