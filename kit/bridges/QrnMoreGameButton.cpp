/*
 * Builds a square button from a coloured face and a "MORE" label and turns touches on it into a
 * call-back. The listener made in init shrinks the button while pressed and runs the call-back
 * when the touch ends inside it. Each new button becomes the manager's delegate, so of several the
 * latest hears about icons. The destructor undoes both the listener and the delegate registration.
 */
#include "kit/bridges/QrnMoreGameButton.h"

#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/event/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"

using namespace eng;

namespace {
// One switch shared by all buttons; it outlives each of them.
bool s_audioEffect = true;
}

QrnMoreGameButton* QrnMoreGameButton::create() { return createWith<QrnMoreGameButton>(); }

bool QrnMoreGameButton::init()
{
    if (!Node::init()) return false;
    setContentSize(Size(kSize, kSize));
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setName("QrnMoreGameButton");
    if (LayerColor* face = LayerColor::create(Color4B(236, 64, 122, 255), kSize, kSize)) addChild(face, 0);
    if (Label* text = Label::createWithTTF("MORE", "", 24)) {
        text->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        text->setPosition(kSize / 2, kSize / 2);
        addChild(text, 1);
    }

    _listener = EventListenerTouchOneByOne::create();
    // Our own reference, so the pointer is still valid when the destructor removes the listener;
    // released there.
    _listener->retain();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](Touch* t, Event*) {
        // Returning false declines the touch, so a hidden button does not claim touches.
        if (!isVisibleInTree() || !hit(t->getLocation())) return false;
        setScale(0.95f);
        return true;
    };
    _listener->onTouchEnded = [this](Touch* t, Event*) {
        // Full size is restored before the hit test. At 0.95 the face would be 91.2 wide instead
        // of 96, and a release near the edge would miss.
        setScale(1.f);
        if (!hit(t->getLocation())) return;
        // The call-back may remove the button; keep it until it returns.
        retain();
        if (_callback) _callback();
        release();
    };
    _listener->onTouchCancelled = [this](Touch*, Event*) { setScale(1.f); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);

    QrnMoreGameManager::setDelegate(this);
    return true;
}

QrnMoreGameButton::~QrnMoreGameButton()
{
    // A newer button may have taken over as delegate; that registration must stay.
    if (QrnMoreGameManager::getDelegate() == this) QrnMoreGameManager::setDelegate(nullptr);
    // Null when init failed before making the listener.
    if (_listener) {
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        _listener->release();
    }
}

bool QrnMoreGameButton::hit(const Vec2& world) const
{
    // In the button's own space the face spans 0 to its content size, wherever the button sits and
    // however it is scaled.
    Vec2 p = convertToNodeSpace(world);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(p);
}

void QrnMoreGameButton::showOnLayer(Node* layer)
{
    if (!layer) {
        logError("QrnMoreGameButton::showOnLayer: layer is null");
        return;
    }
    Size area = layer->getContentSize();
    // A layer without a size of its own is taken to fill the visible area.
    if (area.width <= 0 || area.height <= 0) area = Director::getInstance()->getVisibleSize();
    // The anchor is the middle, so this is the centre: in a layer 480 wide x is 480 - 10 - 48 =
    // 422, and y is 58.
    setPosition(area.width - kMargin - kSize / 2, kMargin + kSize / 2);
    // Leaving the old parent may drop the last other reference; this one holds the button until
    // the new parent has it.
    retain();
    if (getParent()) removeFromParentAndCleanup(false);
    layer->addChild(this, kZOrder);
    release();
}

void QrnMoreGameButton::enableAudioEffect(bool on) { s_audioEffect = on; }

bool QrnMoreGameButton::isAudioEffectEnabled() { return s_audioEffect; }

void QrnMoreGameButton::onMoreGameIconsLoaded() { _hasIcons = true; }
