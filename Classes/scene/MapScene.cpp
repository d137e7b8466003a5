/*
 * Builds a sideways-scrolling street of animated buildings and turns a tap on one into a zoom that
 * leads to another scene or to the dress-up chooser. Pictures, skeletons and hit boxes all use the
 * coordinates of the scroll view's container, so touches are converted into that space first. A
 * building's row in the table is its identity: it becomes the node's name, is read back on a tap,
 * and picks the action. Static members carry the scroll position and the intro's done mark from
 * one visit to the next. A zoom flag keeps a second building from starting until the chooser has
 * closed and the map has zoomed back.
 */
#include "Classes/scene/MapScene.h"

#include "Classes/manage/GameController.h"
#include "Classes/myComponent/CycleScrollView.h"
#include "Classes/nailpreset/core/StageHelper.h"
#include "Classes/util/DressChooser.h"
#include "Classes/util/UIButtonLayer.h"
#include "Classes/util/UtilSet.h"
#include "engine/studio/SkeletonNode.h"
#include "kit/bridges/AdsManager.h"
#include "kit/bridges/Analytics.h"
#include "kit/util/CMAudioUtil.h"

#include <cmath>
#include <cstdlib>

using namespace eng;

namespace {

// Looked up on each call, so building the static table below does not touch the controller; the
// lambdas reach it when a building opens.
GameController* controller() { return GameController::getInstance(); }

constexpr float kZoomSeconds = 0.65f;
constexpr float kZoomScale = 1.35f;
// Counted from the start of the zoom, so a building opens after 0.2 s while the 0.65 s zoom is
// still running.
constexpr float kOpenDelay = 0.2f;
constexpr float kTapSlop = 5.f; // a move step wider than this makes the touch a drag

} // namespace

// Row order matters: initModels names nodes by row, and _enterScene and openBuilding treat rows 2
// and 3 specially. Row 2 does nothing when tapped, and row 3 opens the chooser. Inserting or
// moving a row means changing those numbers too.
const std::vector<_ModelInfo> kMapModelInfos = {
    {Vec2(1346.26f, 308.62f), Vec2(1346.26f, 308.62f), 5, 0.8f, false, "nail/skeleton", "marvix2.0_minigame_nailsalon",
     "sound/map/nail.mp3", [] { controller()->enterNailPresetScene(); }},
    {Vec2(418.93f, 338.49f), Vec2(418.93f, 338.49f), 5, 0.8f, false, "makeup/skeleton", "marvix2.0_core_makeup",
     "sound/map/makeup.mp3", [] { controller()->enterMakeUpScene(); }},
    {Vec2(906.09f, 569.97f), Vec2(906.09f, 569.97f), 5, 0.9f, false, "dressupwomen/skeleton", "", "", [] {}},
    // The map opens the dress-up chooser itself.
    {Vec2(980.68f, 569.97f), Vec2(980.68f, 569.97f), 10, 0.9f, false, "dress/skeleton", "marvix2.0_core_dressup", "",
     [] {}},
    {Vec2(1794.1f, 437.0f), Vec2(1794.1f, 437.0f), 15, 0.8f, false, "photo/skeleton", "marvix2.0_core_photo",
     "sound/map/show.mp3", [] { controller()->enterPhotoScene(); }},
};

const std::vector<_LightsShineInfo> kMapShineInfos = {
    {"animation/map/shine/shine3/skeleton.json", "animation/map/shine/shine3/skeleton.atlas", Vec2(256.09f, 709.97f), 4,
     1.0f},
    {"animation/map/shine/shine2/skeleton.json", "animation/map/shine/shine2/skeleton.atlas", Vec2(1906.09f, 709.97f), 4,
     1.0f},
};

// Both statics outlive the scene object: the intro plays once per run of the program, and a
// rebuilt map starts at the offset saved by the last building opened.
bool MapScene::_isFirst = true;
Vec2 MapScene::_vScrollOffset = Vec2::ZERO;

Scene* MapScene::scene()
{
    Scene* scene = Scene::create();
    if (MapScene* layer = MapScene::create()) scene->addChild(layer);
    return scene;
}

// The list is built on the first call and then kept, so the returned reference stays valid. It
// repeats paths used by initScrollView, initModels and initParts, with the skeleton pictures
// written under "studio/"; a picture changed there has to be changed here as well.
const std::vector<std::string>& MapScene::pictures()
{
    static const std::vector<std::string> list = UIButtonLayer::withPictures({
        "content/bg/map/2.png",
        "content/bg/map/3.png",
        "content/bg/map/1.png",
        "content/bg/map/4.png",
        "studio/animation/map/nail/skeleton.png",
        "studio/animation/map/makeup/skeleton.png",
        "studio/animation/map/dressupwomen/skeleton.png",
        "studio/animation/map/dress/skeleton.png",
        "studio/animation/map/photo/skeleton.png",
        "content/bg/map/others/good1.png",
        "content/bg/map/others/good2.png",
        "content/bg/map/others/bad1.png",
        "content/bg/map/others/bad2.png",
        "content/bg/map/others/nailtable.png",
        "content/bg/map/others/shine3.png",
        "studio/animation/map/shine/shine3/skeleton.png",
        "studio/animation/map/shine/shine2/skeleton.png",
    });
    return list;
}

MapScene* MapScene::create()
{
    return eng::createWith<MapScene>();
}

// The scroll view comes first because the models and parts are added to its container. Without it
// init fails, while a missing model, sign or top bar is tolerated.
bool MapScene::init()
{
    if (!StudioLayer::initWithCSBFile("studio/empty.csb")) return false;
    setName("MapScene");
    initScrollView();
    if (!_scrollView) return false;
    initModels();
    initParts();
    addEventListener();
    initTopBar();
    return true;
}

void MapScene::initScrollView()
{
    _scrollView = CycleScrollView::create({"content/bg/map/2.png", "content/bg/map/3.png"},
                                          CycleScrollView::Direction::HORIZONTAL);
    if (!_scrollView) {
        logError("MapScene: the street strip could not be made");
        return;
    }
    _scrollView->addExtraLeft("content/bg/map/1.png");
    _scrollView->addExtraRight("content/bg/map/4.png");
    addToBgLayer(_scrollView, 0, 0);
    ui::ScrollView* view = _scrollView->getScrollView();
    // _isFirst is still true here on the first visit, as it is cleared only after the transition.
    // The street then starts at the minimum offset, where the intro scroll begins; later visits
    // reuse the offset stored by _enterScene.
    if (_isFirst) _vScrollOffset = view->minContainerOffset();
    view->setContentOffset(_vScrollOffset, false);
}

void MapScene::initModels()
{
    char name[16];
    for (size_t i = 0; i < kMapModelInfos.size(); ++i) {
        const _ModelInfo& info = kMapModelInfos[i];
        std::string base = "animation/map/" + info.skeleton;
        SkeletonNode* model = SkeletonNode::createWithFile(base + ".json", base + ".atlas", 1.0f);
        // Pushed even when null, so that _models[i] keeps matching row i of the table. Code that
        // walks _models must therefore expect null entries.
        _models.push_back(model);
        if (!model) {
            logError("MapScene: building %zu ('%s') did not load and cannot be tapped", i, info.skeleton.c_str());
            continue;
        }
        model->setLocalZOrder(info.zOrder);
        snprintf(name, sizeof name, "%d", static_cast<int>(i));
        // modelClick turns this name back into the table row with atoi, so it has to stay a plain
        // number.
        model->setName(name);
        model->setPosition(info.position);
        model->setScale(info.scale);
        _scrollView->addChildToContainer(model);
        model->setAnimation(0, "animation", true);
    }
}

void MapScene::initParts()
{
    // Returns null when the picture does not load, and users of the sign pointers check for that.
    // The normal and pressed pictures of a sign share one position, so pressing just swaps which
    // of them is visible.
    auto picture = [this](const char* file, const Vec2& p, int z, bool shown) -> Sprite* {
        Sprite* sprite = Sprite::create(file);
        if (!sprite) return nullptr;
        sprite->setPosition(p);
        sprite->setLocalZOrder(z);
        sprite->setVisible(shown);
        _scrollView->addChildToContainer(sprite);
        return sprite;
    };
    _patternLeft = picture("content/bg/map/others/good1.png", Vec2(578.93f, 865.49f), 1, true);
    _patternLeftPressed = picture("content/bg/map/others/good2.png", Vec2(578.93f, 865.49f), 1, false);
    _patternRight = picture("content/bg/map/others/bad1.png", Vec2(1230.09f, 830.97f), 1, true);
    _patternRightPressed = picture("content/bg/map/others/bad2.png", Vec2(1230.09f, 830.97f), 1, false);
    picture("content/bg/map/others/nailtable.png", Vec2(1236.26f, 58.62f), 6, true);
    picture("content/bg/map/others/shine3.png", Vec2(1536.26f, 558.62f), 4, true);

    for (const _LightsShineInfo& info : kMapShineInfos) {
        SkeletonNode* glow = SkeletonNode::createWithFile(info.json, info.atlas, 1.0f);
        if (!glow) continue;
        glow->setPosition(info.position);
        glow->setLocalZOrder(info.zOrder);
        glow->setScaleX(info.scaleX);
        _scrollView->addChildToContainer(glow);
        glow->setAnimation(0, "animation", true);
    }
}

void MapScene::addEventListener()
{
    // Fully transparent; it serves as the node the touch listener is tied to, and touches are
    // ignored while it or a parent is hidden.
    _touchLayer = LayerColor::create(Color4B(255, 0, 0, 0));
    StageHelper::getInstance()->setLayerColorCenterOfScreen(_touchLayer);
    addToUILayer(_touchLayer, 0, 0);

    auto* listener = EventListenerTouchOneByOne::create();
    // Touches are passed on, so the same finger can also scroll the street.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!StageHelper::getInstance()->isAncestorsVisible(_touchLayer)) return false;
        _moved = false;
        // getBoundingBox gives a box in the parent's space, which for the signs is the container,
        // so the touch must be converted to match however far the street is scrolled.
        Vec2 p = _scrollView->getContainer()->convertToNodeSpace(touch->getLocation());
        if (_patternLeft && _patternLeft->getBoundingBox().containsPoint(p)) {
            _patternLeft->setVisible(false);
            if (_patternLeftPressed) _patternLeftPressed->setVisible(true);
        } else if (_patternRight && _patternRight->getBoundingBox().containsPoint(p)) {
            _patternRight->setVisible(false);
            if (_patternRightPressed) _patternRightPressed->setVisible(true);
        }
        return true;
    };
    listener->onTouchMoved = [this](Touch* touch, Event*) {
        // Looks at the sideways distance of a single step, not the whole path: one step of 6 marks
        // a drag, steps of 4 and 4 do not. Once set, the mark holds until the next touch begins.
        if (!_moved) _moved = std::fabs(touch->getLocation().x - touch->getPreviousLocation().x) > kTapSlop;
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        // Runs before the drag test, so a sign pressed at the start of a drag is released too.
        restoreSigns();
        if (_moved) return;
        Vec2 touchPos = touch->getLocation();
        log("========== touchPos.x = %f ===touchPos.y = %f =========", touchPos.x, touchPos.y);
        Vec2 realPos = _scrollView->getContainer()->convertToNodeSpace(touchPos);
        log("========== realPos = %f ===realPos = %f =========", realPos.x, realPos.y);
        // Where hit boxes overlap, only the building drawn in front opens.
        SkeletonNode* front = nullptr;
        for (SkeletonNode* model : _models) {
            if (!model || !getSkeletonBoundingBox(model).containsPoint(realPos)) continue;
            // A higher z-order wins, and on a tie the node added later, which is also the one
            // drawn later. Where rows 2 and 3 overlap, row 3 wins with z-order 10 against 5, so
            // the tap reaches the building that opens the chooser.
            if (!front || model->getLocalZOrder() > front->getLocalZOrder() ||
                (model->getLocalZOrder() == front->getLocalZOrder() &&
                 model->getOrderOfArrival() > front->getOrderOfArrival()))
                front = model;
        }
        if (front) modelClick(front, ui::Widget::TouchEventType::ENDED);
    };
    listener->onTouchCancelled = [this](Touch*, Event*) { restoreSigns(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _touchLayer);
}

// Sets the visibility outright instead of toggling it, so it can run after touches that pressed no
// sign.
void MapScene::restoreSigns()
{
    if (!_patternLeft || !_patternRight) {
        log("======= _patternLeft||_patternRight  is null =======");
        return;
    }
    _patternLeft->setVisible(true);
    _patternRight->setVisible(true);
    if (_patternLeftPressed) _patternLeftPressed->setVisible(false);
    if (_patternRightPressed) _patternRightPressed->setVisible(false);
}

void MapScene::initTopBar()
{
    _buttonLayer = UIButtonLayer::create(UtilSet::getInstance()->isiPhoneSystem() ? "btn.csb" : "btn_5.csb", false);
    if (!_buttonLayer) return;
    // The player is already on the map, so its own button is hidden.
    _buttonLayer->setWidgetVisible("btn_map", false);
    addToUILayer(_buttonLayer, 0, 0);
}

// Takes the smallest box around the corners of the skeleton's slots, stored as four x, y pairs.
// Corners (10,20), (60,20), (60,90), (10,90) give a box at (10,20) of size 50 by 70. With a null
// skeleton or no usable slot the start values remain, giving a negative width and height that
// contain no point, so the caller's hit test simply fails.
Rect MapScene::getSkeletonBoundingBox(SkeletonNode* skeleton) const
{
    float minX = 32767.0f, minY = 32767.0f, maxX = -32768.0f, maxY = -32768.0f;
    if (skeleton) {
        for (const SkeletonSlot& slot : skeleton->getSlots()) {
            const auto& c = slot.corners;
            float sum = 0;
            for (float v : c) sum += v;
            // A slot whose corners are all zero would stretch the box to the origin and make empty
            // street tappable.
            if (sum == 0) continue;
            for (int i = 0; i < 8; i += 2) {
                minX = std::min(minX, c[i]);
                maxX = std::max(maxX, c[i]);
                minY = std::min(minY, c[i + 1]);
                maxY = std::max(maxY, c[i + 1]);
            }
        }
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void MapScene::modelClick(Ref* sender, ui::Widget::TouchEventType phase)
{
    // _busy covers just the synchronous call below; taps during the zoom that follows are held off
    // by _zooming.
    if (phase != ui::Widget::TouchEventType::ENDED || _busy) return;
    auto* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    _busy = true;
    _enterScene(std::atoi(node->getName().c_str()));
    _busy = false;
}

void MapScene::_enterScene(int index)
{
    // The null check matters because a building that failed to load keeps an empty place in
    // _models.
    if (index < 0 || index >= static_cast<int>(kMapModelInfos.size()) || !_models[index]) {
        logError("MapScene: no building %d", index);
        return;
    }
    // Leaves before _zooming is set, so a tap here does not block the other buildings.
    if (index == 2) return;
    // One building at a time: a second tap before the map is idle again would
    // start a second zoom and a second scene change or chooser.
    if (_zooming) return;
    _zooming = true;
    const _ModelInfo& info = kMapModelInfos[index];
    // For row 3 the map stays in place under the chooser, so the screen is not locked, and that
    // row has no sound to play.
    if (index != 3) {
        StageHelper::getInstance()->lockScreen();
        CMAudioUtil::playEffect(info.sound);
    }
    ui::ScrollView* view = _scrollView->getScrollView();
    // Saved before the zoom moves the container, so the next map starts at the place the player
    // left.
    _vScrollOffset = view->getContentOffset();

    SkeletonNode* model = _models[index];
    _container = _scrollView->getContainer();
    Size size = _container->getContentSize();
    Vec2 at = model->getPosition();
    // Scaling happens around the anchor, so it is put on the building as a fraction of the
    // container: in one 2000 wide, x 1346.26 gives about 0.673. The building's spot then stays put
    // while growing, and the move alone decides where it ends up.
    _container->setAnchorPoint(Vec2(at.x / size.width, at.y / size.height));
    // Measured after the anchor change, so any displacement that change causes is already part of
    // the shift.
    Vec2 world = _container->convertToWorldSpace(at);
    Size visible = Director::getInstance()->getVisibleSize();
    // Brings the building to the middle of the screen. At world x 900 with a visible width of
    // 1024, the shift is 512 - 900 = -388.
    _zoomShift = Vec2(visible.width * 0.5f, visible.height * 0.5f) - world;
    // Low buildings move sideways only. With a visible height of 768 the limit is 384, so the one
    // at y 308.62 keeps its height and the one at 437 is centred.
    if (at.y <= visible.height * 0.5f) _zoomShift.y = 0;

    // The parts run side by side. Fading reaches zero at the end, which is why zoomBack has to
    // fade in again as well as undo the scale and the move.
    _container->runAction(Spawn::create(ScaleTo::create(kZoomSeconds, kZoomScale), MoveBy::create(kZoomSeconds, _zoomShift),
                                        FadeOut::create(kZoomSeconds),
                                        Sequence::create(DelayTime::create(kOpenDelay),
                                                         CallFunc::create([this, index] { openBuilding(index); }),
                                                         nullptr),
                                        nullptr));
}

void MapScene::openBuilding(int index)
{
    if (index == 3) {
        // Set before the chooser is shown, since zoomBack ignores the close event unless this flag
        // is on.
        _chooserOpen = true;
        showNoRewardAdDialog();
        return;
    }
    if (kMapModelInfos[index].enter) kMapModelInfos[index].enter();
}

// The event name must match the one onEnter listens for, or the map stays zoomed and faded with
// _zooming still set.
void MapScene::showNoRewardAdDialog() { DressChooser::show(this, "btn_close_inMap"); }

// Undoes _enterScene's zoom with the same duration and the negated _zoomShift. Taps are accepted
// again only when the 0.65 s action has finished.
void MapScene::zoomBack()
{
    // Only the chooser opened by the dress building is answered, once.
    if (!_chooserOpen || !_container) return;
    // Cleared at once, because a repeated close event would apply the move a second time and push
    // the street out of place.
    _chooserOpen = false;
    _container->runAction(Sequence::create(
        Spawn::create(ScaleTo::create(kZoomSeconds, 1.0f), MoveBy::create(kZoomSeconds, -_zoomShift),
                      FadeIn::create(kZoomSeconds), nullptr),
        CallFunc::create([this] { _zooming = false; }), nullptr));
}

void MapScene::onEnter()
{
    StudioLayer::onEnter();
    Analytics::sendScreenEvent("marvix2.0_map");
    AdsManager::removeAds(kTypeBannerAds);
    CMAudioUtil::playBackGroundMusic("sound/bg/homemapphoto_bg.mp3");
    // This listener is not tied to a node and captures this, so onExit has to remove it.
    _closeListener = getEventDispatcher()->addCustomEventListener("btn_close_inMap", [this](EventCustom*) { zoomBack(); });
}

void MapScene::onEnterTransitionDidFinish()
{
    StudioLayer::onEnterTransitionDidFinish();
    // _firstEnter belongs to this object, so the top bar's entrance plays once for each map built,
    // whereas _isFirst limits the intro below to one per run.
    if (_firstEnter) {
        _firstEnter = false;
        if (_buttonLayer) _buttonLayer->playEnterAction();
    }
    if (!_isFirst) return;
    _isFirst = false;
    StageHelper* helper = StageHelper::getInstance();
    helper->lockScreen();
    // The guided tour is timed from here: the street starts gliding to its far offset at 0.45 s
    // and would arrive at 5.95 s, the return to x -250 starts at 5.5 s and takes 1 s, and the
    // screen unlocks at 7 s. Change these times together, so the unlock stays last.
    runAction(Sequence::create(DelayTime::create(0.45f), CallFunc::create([this] {
                                   ui::ScrollView* view = _scrollView->getScrollView();
                                   view->setContentOffsetInDuration(view->maxContainerOffset(), 5.5f);
                                   CMAudioUtil::playEffect("sound/map/map_guide.mp3");
                               }),
                               nullptr));
    // The returned keys are kept so that onExit can cancel the calls; the action above runs on
    // this node and needs no key.
    _introCalls.push_back(helper->delayInvoked(5.5f, [this] {
        _scrollView->getScrollView()->setContentOffsetInDuration(Vec2(-250, 0), 1.0f);
    }));
    _introCalls.push_back(helper->delayInvoked(7.0f, [] { StageHelper::getInstance()->unlockScreen(); }));
}

void MapScene::onExit()
{
    if (_closeListener) {
        getEventDispatcher()->removeEventListener(_closeListener);
        _closeListener = nullptr;
    }
    // The intro's delayed calls belong to no node: they must not outlive the map.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (const std::string& key : _introCalls) scheduler->unschedule(key, StageHelper::getInstance());
    _introCalls.clear();
    StudioLayer::onExit();
}

MapScene::~MapScene()
{
    // The models are children of the scroll view's container, so these raw pointers must be used
    // before removeAllChildren lets go of that tree.
    for (SkeletonNode* model : _models)
        if (model) model->removeFromParent();
    removeAllChildren();
    // Comes last, because textures still held by sprites or skeletons count as used and would stay
    // in the cache.
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}
