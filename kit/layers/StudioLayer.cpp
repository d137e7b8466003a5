/*
 * Builds a screen around a layout tree. Both init methods make the base layers first, then load
 * the tree and hand it to setLayout, which sizes, places and wires it. From then on the widget
 * listeners carry events to the virtual click hooks and afterwards to playWidgetSound. The layer
 * holds its own reference to the timeline only; the root and the background are plain pointers to
 * children of its layers.
 */
#include "kit/layers/StudioLayer.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/LayoutReader.h"
#include "engine/studio/SoundComponent.h"
#include "engine/studio/Timeline.h"
#include "engine/ui/Button.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"

using eng::Node;
using eng::Ref;
using eng::ui::Button;
using eng::ui::CheckBox;
using eng::ui::Widget;

StudioLayer::~StudioLayer() { eng::safeRelease(_timeline); }

bool StudioLayer::initWithCSBFile(const std::string& path)
{
    if (!CFLayer::init()) return false;
    Node* root = eng::LayoutReader::createNode(path);
    if (!root) {
        eng::log("StudioLayer::initWithCSBFile: '%s' did not load; the screen goes on without its layout", path.c_str());
        return true;
    }
    setLayout(root, eng::LayoutReader::createTimeline(path));
    return true;
}

bool StudioLayer::initWithFile(const std::string& path)
{
    if (!CFLayer::init()) return false;
    Node* root = eng::LayoutReader::createWidgetFromJson(path);
    if (!root) {
        eng::log("StudioLayer::initWithFile: '%s' did not load; the screen goes on without its widgets", path.c_str());
        return true;
    }
    setLayout(root, nullptr);
    return true;
}

void StudioLayer::setLayout(Node* root, eng::Timeline* timeline)
{
    // A second layout replaces the first. The old timeline is stopped while the old root is surely
    // alive, since leaving the parent may free it.
    if (_root) {
        if (_timeline) _root->stopAction(_timeline);
        _root->removeFromParent();
    }
    _root = root;
    root->setContentSize(eng::Director::getInstance()->getVisibleSize());
    // Must follow the resize, because the widgets are arranged from the root's size.
    eng::ui::Helper::doLayout(root);
    addToUILayer(root, kLayoutZ, kLayoutTag);
    routeWidgetEvents(root);
    // Releases the timeline of the former layout, also when the new one has none.
    eng::assignRetained(_timeline, timeline);
    if (_timeline) root->runAction(_timeline);
}

void StudioLayer::setBackground(const std::string& file)
{
    eng::Sprite* sprite = eng::Sprite::create(file);
    if (!sprite) {
        eng::logError("StudioLayer::setBackground: '%s' did not load", file.c_str());
        return;
    }
    // The old picture goes only after the new one has loaded.
    if (_background) _background->removeFromParent();
    _background = sprite;
    sprite->setPosition(CMVisibleRect::getDesignCenter());
    addToBgLayer(sprite, 0, 0);
}

void StudioLayer::routeWidgetEvents(Node* root)
{
    if (!root) return;
    if (auto* button = dynamic_cast<Button*>(root)) {
        button->addTouchEventListener([this](Ref* sender, Widget::TouchEventType type) {
            // The hook may close this screen; it stays until the hook returns.
            retain();
            onButtonClick(sender, type);
            if (type == Widget::TouchEventType::ENDED) playWidgetSound(dynamic_cast<Node*>(sender));
            release();
        });
    } else if (auto* box = dynamic_cast<CheckBox*>(root)) {
        box->addEventListener([this](Ref* sender, CheckBox::EventType type) {
            retain();
            onCheckBoxClick(sender, type);
            // The audio setting is read after the hook: a box whose hook turns audio off stays
            // silent, and one that turns it on is heard.
            playWidgetSound(dynamic_cast<Node*>(sender));
            release();
        });
    }
    // Goes on below buttons and check boxes too, so widgets nested in them are wired as well.
    for (Node* child : root->getChildren()) routeWidgetEvents(child);
}

void StudioLayer::playWidgetSound(Node* widget)
{
    if (!widget || !CMAudioUtil::isSoundOn()) return;
    auto* sound = dynamic_cast<eng::SoundComponent*>(widget->getChildByName(widget->getName() + "_Audio"));
    if (!sound || sound->getSoundFile().empty()) return;
    CMAudioUtil::playEffect(sound->getSoundFile(), sound->isLoop());
}
