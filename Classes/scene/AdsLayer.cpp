/*
 * Lays out a still loading picture over the base layer and keeps banner ads paused while the layer
 * is on stage. A picture that fails to load is left out with whatever would have hung on it, and
 * init still succeeds.
 */
#include "Classes/scene/AdsLayer.h"

using namespace eng;

AdsLayer* AdsLayer::create() { return createWith<AdsLayer>(); }

bool AdsLayer::init()
{
    if (!LoadingLayerBase::init()) return false;
    Size v = Director::getInstance()->getVisibleSize();
    Sprite* bg = Sprite::create("content/loading/bg.png");
    if (!bg) return true; // the timing works without the picture
    bg->setAnchorPoint(Vec2(0.5f, 1.f));
    bg->setPosition(v.width / 2, v.height);
    addChild(bg);
    if (Sprite* loading = Sprite::create("content/loading/loading.png")) {
        loading->setPosition(v.width / 2, v.height / 4 + 50);
        bg->addChild(loading);
    }
    Sprite* diban = Sprite::create("content/loading/diban.png");
    if (!diban) return true;
    diban->setPosition(v.width / 2, v.height / 4);
    bg->addChild(diban);
    Size d = diban->getContentSize();
    if (Sprite* shine = Sprite::create("content/loading/gaoguang.png")) {
        shine->setPosition(d.width / 2, d.height / 2);
        diban->addChild(shine, 20);
    }
    if (Sprite* bar = Sprite::create("content/loading/yibanjindutiao.png")) {
        // Anchored at its left edge and placed at x 0, the bar starts at the diban's left end
        // whatever its width.
        bar->setAnchorPoint(Vec2(0, 0.5f));
        bar->setPosition(0, d.height / 2);
        diban->addChild(bar, 10);
    }
    return true;
}

void AdsLayer::onEnter()
{
    LoadingLayerBase::onEnter();
    // Undone in onExit, so the two calls must stay paired.
    AdsManager::pauseAds(kTypeBannerAds);
}

void AdsLayer::onExit()
{
    AdsManager::resumeAds(kTypeBannerAds);
    LoadingLayerBase::onExit();
}
