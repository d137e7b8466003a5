/*
 * Runs the photo booth: init() stacks the backdrops, a borrowed model sprite, a hidden photo
 * widget and a button layer, and the two click handlers drive the rest. A photo goes from the
 * camera button through the permission answer, takePhoto(), showPhoto() and enterStandby(), and
 * ends in closeAfterOut() and closePhotoWidget(). _capture holds the picture from takePhoto()
 * until the close, and _closing bars a second close while the photo folds away. The static flags
 * are shared between booths, and a running save can outlive the booth that started it. Delays run
 * as actions on the booth, so they end with it.
 */
#include "Classes/scene/PhotoScene.h"

#include "Classes/manage/GameData.h"
#include "Classes/util/UIButtonLayer.h"
#include "Classes/util/UtilSet.h"
#include "engine/studio/LayoutReader.h"
#include "engine/studio/Timeline.h"
#include "engine/ui/Button.h"
#include "kit/bridges/AdsManager.h"
#include "kit/bridges/Analytics.h"
#include "kit/bridges/QrnInternalLibManager.h"
#include "kit/bridges/RuntimePermissionManager.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"

#include <cctype>

using namespace eng;

namespace {

constexpr const char* kLayoutFile = "studio/btn_show.csb";
constexpr const char* kPhotoWidgetFile = "studio/nail_photo.csb";
constexpr float kModelY = 530;
constexpr int kBgZ = 10;
// Above kBgZ, so the picked backdrop covers the others whatever order they were added in.
constexpr int kPickedBgZ = 20;
// Keeps the particles in front of the model, which sits at z 0 in the same layer.
constexpr int kEffectZ = 32767;
constexpr int kPhotoWidgetZ = 110;
constexpr float kSoundCoolDown = 3.0f;
constexpr float kPanelBackDelay = 0.5f;
constexpr float kShowPhotoDelay = 0.2f;
constexpr float kStandbyDelay = 0.3f;
constexpr float kCloseDelay = 0.3f;

// The number a check box's name ends in; 0 when it ends in something else.
int trailingNumber(const std::string& name)
{
    // Reads one digit only: "btn_bg_3" gives 3. The empty test must come first because back()
    // needs a character, and the cast is there because isdigit() is undefined for negative values.
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.back()))) return 0;
    return name.back() - '0';
}

} // namespace

// Set by takePhoto(); cleared by showPhoto(), by a failed capture or by the destructor.
bool PhotoScene::_isTakingPhoto = false;
// Cleared by the album callback, which captures the image but not the booth, so it can still run
// after the booth is gone.
bool PhotoScene::_isSaving = false;

Scene* PhotoScene::scene()
{
    Scene* scene = Scene::create();
    // When the booth cannot be built, the scene is returned without it.
    if (PhotoScene* layer = create()) scene->addChild(layer);
    return scene;
}

const std::vector<std::string>& PhotoScene::pictures()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> list = UIButtonLayer::withPictures({
        "studio/ui/photo/show_box.png",
        "studio/ui/photo/effect_1.png",
        "studio/ui/photo/effect_on.png",
        "studio/ui/photo/effect_2.png",
        "studio/ui/photo/effect_3.png",
        "studio/ui/photo/effect_4.png",
        "studio/ui/photo/effect_5.png",
        "studio/ui/photo/effect_6.png",
        "studio/ui/photo/bg_1.png",
        "studio/ui/photo/bg_on.png",
        "studio/ui/photo/bg_2.png",
        "studio/ui/photo/bg_3.png",
        "studio/ui/photo/btn_partical.png",
        "studio/ui/photo/btn_bg.png",
        "studio/ui/photo/btn_canmera.png",
        "content/bg/show/bg1.jpg",
        "studio/ui/photo/photo_box.png",
        "studio/ui/photo/btn_close.png",
        "studio/ui/photo/btn_next.png",
        "studio/ui/photo/btn_downlod.png",
        "content/bg/show/bg3.jpg",
    });
    return list;
}

PhotoScene* PhotoScene::create() { return createWith<PhotoScene>(); }

bool PhotoScene::init()
{
    // The one failure that stops the build: a missing model, photo widget, button layer or
    // backdrop leaves a booth that works without it.
    if (!StudioLayer::initWithCSBFile(kLayoutFile)) return false;
    setName("PhotoScene");
    checkLayoutWidgets();
    initModelSprite();
    setBackground("content/bg/show/bg1.jpg");
    initPhotoShowWidget();

    _buttonLayer = UIButtonLayer::create(UtilSet::getInstance()->isiPhoneSystem() ? "studio/btn.csb" : "studio/btn_5.csb",
                                         false);
    if (_buttonLayer) addToUILayer(_buttonLayer, 100, 0);

    _runningParticles.clear();
    _particleFiles = {"particle/photo_star1.plist",     "particle/photo_golden_powder.plist",
                      "particle/photo_heart.plist",     "particle/photo_star_fall.plist",
                      "particle/photo_flower.plist",    "particle/photo_silver_powder.plist"};
    _effectSounds = {"sound/photo/effect_1.mp3", "sound/photo/effect_2.mp3"};

    const Size visible = Director::getInstance()->getVisibleSize();
    for (const char* file : {"bg1.jpg", "bg2.jpg", "bg3.jpg"}) _bgFiles.push_back(std::string("content/bg/show/") + file);
    // Until a pick, the backdrop added last is the one seen; the others get their
    // pixels when a pick first raises them (a decoded backdrop is 3.7 MB).
    for (size_t k = 0; k < _bgFiles.size(); ++k) {
        const std::string& file = _bgFiles[k];
        bool front = k + 1 == _bgFiles.size();
        // Three cases: the last file is loaded now, an earlier file that exists gets an empty
        // sprite, and an earlier file that is missing gives null.
        Sprite* bg = front ? Sprite::create(file) : FileUtils::getInstance()->isFileExist(file) ? Sprite::create() : nullptr;
        if (!bg) {
            logError("PhotoScene::init: backdrop '%s' did not load", file.c_str());
            // The null keeps _bgSprites in step with _bgFiles, so number 3 still means the third
            // file when the second is missing.
            _bgSprites.push_back(nullptr);
            continue;
        }
        bg->setAnchorPoint(Vec2(0.5f, 0));
        bg->setPosition(Vec2(visible.width / 2, 0));
        addToBgLayer(bg, kBgZ, 0);
        _bgSprites.push_back(bg);
    }
    return true;
}

void PhotoScene::checkLayoutWidgets()
{
    for (const char* name : {"btn_canmera", "btn_partical", "btn_bg"})
        if (!findViewByName<ui::Button>(_root, name))
            logError("PhotoScene: button '%s' is missing in %s; the booth goes on without it", name, kLayoutFile);
}

void PhotoScene::initModelSprite()
{
    Sprite* sp = GameData::getInstance()->getModelRender();
    // Without a snapshot there is neither a model nor a drag listener, and _model stays null.
    if (!sp) {
        log("=======_sp is not exit : ");
        return;
    }
    // A rendered snapshot is stored upside down; set, never toggled, so every visit shows it upright.
    sp->setFlippedY(true);
    // Still shown by a booth that has not let go of it yet.
    if (sp->getParent()) sp->removeFromParent();
    sp->setPosition(Vec2(Director::getInstance()->getVisibleSize().width / 2, kModelY));
    addToContentLayer(sp, 0, 0);
    _model = sp;

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [sp](Touch* touch, Event*) {
        // The touch area starts at the sprite's lower left corner in world space and has its
        // unscaled content size. Returning true claims the touch and, with swallowing on, hides it
        // from the listeners behind; false passes it on.
        return Rect(sp->convertToWorldSpace(Vec2::ZERO), sp->getContentSize()).containsPoint(touch->getLocation());
    };
    listener->onTouchMoved = [sp](Touch* touch, Event*) { sp->setPosition(sp->getPosition() + touch->getDelta()); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, sp);
    // Kept for the destructor: the sprite outlives the booth, so its listener would not go away
    // with it.
    _modelListener = listener;
}

void PhotoScene::initPhotoShowWidget()
{
    _photoWidget = LayoutReader::createNode(kPhotoWidgetFile);
    if (!_photoWidget) {
        logError("PhotoScene::initPhotoShowWidget: '%s' did not load; the booth takes no photos", kPhotoWidgetFile);
        return;
    }
    // The size has to be set before doLayout(), which arranges the children by it.
    _photoWidget->setContentSize(Director::getInstance()->getVisibleSize());
    ui::Helper::doLayout(_photoWidget);
    routeWidgetEvents(_photoWidget);
    // The booth holds its own reference, so later play() calls do not depend on the widget's
    // running action; the destructor releases it.
    assignRetained(_photoTimeline, LayoutReader::createTimeline(kPhotoWidgetFile));
    if (_photoTimeline) _photoWidget->runAction(_photoTimeline);
    addToUILayer(_photoWidget, kPhotoWidgetZ, 0);
    _photoWidget->setVisible(false);

    UtilSet* util = UtilSet::getInstance();
    _nextButton = util->findViewByName<ui::Button>(_photoWidget, "btn_next");
    if (_nextButton) _nextButton->setVisible(false);
    _downloadButton = util->findViewByName<ui::Button>(_photoWidget, "btn_downlod");
    if (_downloadButton) _downloadButton->setPosition(Vec2(319.1f, 129.64f));
    else logError("PhotoScene: button 'btn_downlod' is missing in %s; photos cannot be saved", kPhotoWidgetFile);
    _closeButton = util->findViewByName<ui::Button>(_photoWidget, "btn_close");
    if (!_closeButton) logError("PhotoScene: button 'btn_close' is missing in %s", kPhotoWidgetFile);
    _photoBox = ui::Helper::findNodeByName(_photoWidget, "photo_box");
    if (!_photoBox) logError("PhotoScene: node 'photo_box' is missing in %s; the booth takes no photos", kPhotoWidgetFile);
    if (!_closeButton && !_downloadButton)
        logError("PhotoScene: %s has no way to close the photo; the booth takes no photos", kPhotoWidgetFile);
}

// Either button leads to closeAfterOut(), so one is enough. With neither, the photo and its
// touch-blocking mask would stay up for good.
bool PhotoScene::canTakePhoto() const { return _photoWidget && _photoBox && (_closeButton || _downloadButton); }

void PhotoScene::after(float seconds, const std::function<void()>& fn)
{
    // The action belongs to the booth, so a pending fn is dropped when the booth is destroyed and
    // cannot run on a dead `this`.
    runAction(Sequence::create(DelayTime::create(seconds), CallFunc::create(fn), nullptr));
}

void PhotoScene::showHideButton()
{
    // Set even without a timeline, because onButtonClick() picks the next direction from this
    // flag.
    _isPanelShown = true;
    if (_timeline) _timeline->play("in", false);
}

void PhotoScene::hideParticleButton()
{
    _isPanelShown = false;
    if (_timeline) _timeline->play("out", false);
}

// The event type is ignored: ticking and unticking take the same path, and _runningParticles
// decides whether an effect starts or stops.
void PhotoScene::onCheckBoxClick(Ref* sender, ui::CheckBox::EventType)
{
    auto* box = dynamic_cast<Node*>(sender);
    if (!box) return;
    const std::string name = box->getName();
    const int number = trailingNumber(name);
    if (name.find("btn_partical_") != std::string::npos) {
        // A number without an effect file does nothing, not even the sound.
        if (!playParticleSystem(name, number) || !_effectSoundReady) return;
        // For the next 3 s further taps still switch effects, but without a sound.
        _effectSoundReady = false;
        CMAudioUtil::playRandomEffect(_effectSounds);
        after(kSoundCoolDown, [this] { _effectSoundReady = true; });
    } else if (name.find("btn_bg_") != std::string::npos) {
        // Comes before the cool-down test, so a quick second pick changes the backdrop silently.
        playBgChange(name, number);
        if (!_bgSoundReady) return;
        _bgSoundReady = false;
        CMAudioUtil::playEffect("sound/photo/bg_change.mp3");
        after(kSoundCoolDown, [this] { _bgSoundReady = true; });
    }
}

bool PhotoScene::playParticleSystem(const std::string& name, int number)
{
    // Keyed by check box name, so several effects can run side by side and a second tap finds its
    // own.
    auto running = _runningParticles.find(name);
    if (running != _runningParticles.end()) {
        running->second->removeFromParentAndCleanup(true);
        // Leaving the layer may free the effect, so its pointer must not stay in the map.
        _runningParticles.erase(running);
        return true;
    }
    // Numbers count from 1 and the files from 0: number 6 plays _particleFiles[5]. A name without
    // a trailing digit arrives as 0 and is refused here.
    if (number < 1 || number > static_cast<int>(_particleFiles.size())) return false;
    ParticleSystem* effect = ParticleSystem::create(_particleFiles[number - 1]);
    // Nothing is recorded for an effect that did not load, so the next tap tries again.
    if (!effect) return false;
    addToContentLayer(effect, kEffectZ, 0);
    _runningParticles[name] = effect;
    return true;
}

void PhotoScene::playBgChange(const std::string&, int number)
{
    for (size_t k = 1; k <= _bgSprites.size(); ++k) {
        Sprite* bg = _bgSprites[k - 1];
        if (!bg) continue;
        // Number 2 puts the second backdrop at z 20 and the other two at 10. A number without a
        // slot puts them all at 10.
        bool picked = static_cast<int>(k) == number;
        if (picked && !bg->getTexture()) bg->setTexture(_bgFiles[k - 1]);
        bg->setLocalZOrder(picked ? kPickedBgZ : kBgZ);
    }
}

void PhotoScene::onButtonClick(Ref* sender, ui::Widget::TouchEventType type)
{
    // Acts on the release over the button, not on the press or a drag.
    if (type != ui::Widget::TouchEventType::ENDED) return;
    auto* button = dynamic_cast<Node*>(sender);
    if (!button) return;
    const std::string name = button->getName();
    if (name == "btn_canmera") {
        if (!canTakePhoto()) {
            logError("PhotoScene: the photo widget is incomplete; the camera does nothing");
            return;
        }
        // Set before the request, so that even an immediate answer finds it. It captures this
        // booth, which is why the destructor clears it.
        RuntimePermissionManager::setPermissionResultCallback(
            [this](int requestCode, bool granted) { onPermissionGrantedResult(requestCode, granted); });
        RuntimePermissionManager::requestRuntimePermissions(_requestCode, kRequestPermissionMask);
    } else if (name == "btn_partical" || name == "btn_bg") {
        CMAudioUtil::playEffect("sound/ui/button_common2.mp3");
        // Both buttons drive the same panel, so a tap on either one flips it.
        if (_isPanelShown) hideParticleButton();
        else showHideButton();
    } else if (name == "btn_close") {
        CMAudioUtil::playEffect("sound/button_common2.mp3");
        closeAfterOut();
    } else if (name == "btn_downlod") {
        CMAudioUtil::playEffect("sound/photo/button_common2.mp3");
        if (!_capture) {
            log("ERROR! in PhotoScene::onButtonClick");
            return;
        }
        // A second tap while the photo folds away would save it twice.
        if (_closing) return;
        // The pixels are copied into an Image right here, so the capture can be released 0.3 s
        // later while the save is still running.
        saveToPhotoAlbum(_capture);
        closeAfterOut();
    } else {
        log("the button's name is %s", name.c_str());
    }
}

void PhotoScene::closeAfterOut()
{
    if (_closing) return;
    // Stays set until closePhotoWidget(), so repeated taps schedule one close and enterStandby()
    // does not interrupt the "out" animation.
    _closing = true;
    if (_photoTimeline) _photoTimeline->play("out", false);
    after(kCloseDelay, [this] { closePhotoWidget(); });
}

void PhotoScene::onPermissionGrantedResult(int requestCode, bool granted)
{
    // A refusal, or the answer to some other request, ends the attempt here without a photo.
    if (requestCode != _requestCode || !granted) return;
    log("screen shot granted-------->");
    // The capture runs from the action loop, on the next frame.
    after(0, [this] {
        CMAudioUtil::playEffect("sound/ui/button_camera.mp3");
        takePhoto();
    });
}

void PhotoScene::takePhoto()
{
    // Covers the 0.2 s until showPhoto(), so a second grant in that time takes no second photo.
    if (_isTakingPhoto) return;
    // Tested again because takePhoto() is public and can be reached without the camera button.
    if (!canTakePhoto()) {
        logError("PhotoScene::takePhoto: the photo widget is incomplete; no photo");
        return;
    }
    releaseCapture();
    _isTakingPhoto = true;
    CMAudioUtil::playEffect("sound/model/show/photo_done.mp3");
    if (ParticleSystem* flash = ParticleSystem::create("particle/photo_photo.plist")) {
        // The flash removes itself when it ends, so it is not entered in _runningParticles.
        flash->setAutoRemoveOnFinish(true);
        addToContentLayer(flash, kEffectZ, 0);
    }
    // The interface lives in the UI layer and stays out of the photo.
    RenderTexture* shot = UtilSet::getInstance()->captureScreen({getBgLayer(), getContentLayer()}, _photoBox->getContentSize());
    if (!shot) {
        logError("PhotoScene::takePhoto: the capture failed; no photo");
        // showPhoto(), which normally clears the flag, is not scheduled on this path; left set, it
        // would block the next photo.
        _isTakingPhoto = false;
        return;
    }
    // The reference keeps the picture alive after this call, for showPhoto() and for a later save.
    assignRetained(_capture, shot);
    _capture->getTexture()->setAntiAliasTexParameters();
    // One sequence fixes the order: the photo appears 0.2 s after the capture, and standby follows
    // at 0.2 + 0.3 = 0.5 s.
    runAction(Sequence::create(DelayTime::create(kShowPhotoDelay), CallFunc::create([this] { showPhoto(); }),
                               DelayTime::create(kStandbyDelay), CallFunc::create([this] { enterStandby(); }), nullptr));
}

void PhotoScene::showPhoto()
{
    _isTakingPhoto = false;
    // closePhotoWidget() may have dropped the capture during the delay; the widget then stays
    // hidden, and enterStandby() stops as well.
    if (!_capture) return;
    // The first photo creates this sprite; later ones find it by name and swap only its texture,
    // as captures are requested at the same box size.
    auto* photo = dynamic_cast<Sprite*>(_photoBox->getChildByName("RenderSprite"));
    if (!photo) {
        photo = Sprite::createWithTexture(_capture->getTexture());
        photo->setName("RenderSprite");
        // A render texture holds its picture upside down, so the sprite is flipped to show it
        // upright.
        photo->setFlippedY(true);
        photo->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size box = _photoBox->getContentSize();
        photo->setPosition(Vec2(box.width / 2, box.height / 2));
        // A negative z draws the photo before the box itself, so the frame lies on top of it.
        _photoBox->addChild(photo, -1);
    } else {
        photo->setTexture(_capture->getTexture());
    }
    _closing = false;
    _photoWidget->setVisible(true);
    if (_photoTimeline) _photoTimeline->play("in", false);
}

void PhotoScene::enterStandby()
{
    // Closed in the meantime, or a second photo already made the mask.
    if (!_photoWidget->isVisible() || _closing) return;
    if (_photoTimeline) _photoTimeline->play("standby", true);
    if (_mask) return;
    _mask = LayerColor::create(Color4B(100, 100, 100, 200));
    _photoWidget->addChild(_mask, -1);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Claims each touch that reaches the mask, so the booth behind does not react; the photo's
    // buttons are drawn above the mask and are asked first.
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _mask);
    _maskListener = listener;
}

void PhotoScene::closePhotoWidget()
{
    releaseCapture();
    _closing = false;
    if (_photoWidget) _photoWidget->setVisible(false);
    // The listener is removed while its mask still exists. Clearing both pointers lets the next
    // enterStandby() build a new pair.
    if (_maskListener) {
        getEventDispatcher()->removeEventListener(_maskListener);
        _maskListener = nullptr;
    }
    if (_mask) {
        _mask->removeFromParent();
        _mask = nullptr;
    }
}

void PhotoScene::releaseCapture()
{
    safeRelease(_capture);
    // Null is how showPhoto() and the download button know that no photo is held, and it keeps a
    // repeated call from releasing twice.
    _capture = nullptr;
}

void PhotoScene::saveToPhotoAlbum(RenderTexture* texture)
{
    // One save at a time, across booths; a call during a running save returns without copying
    // anything.
    if (_isSaving || !texture) return;
    _isSaving = true;
    // The image belongs to the caller, so the callback releases it whether or not the save
    // succeeded. The argument flips the rows, so the saved picture is upright.
    Image* image = texture->newImage(true);
    QrnInternalLibManager::getInstance()->saveToAlbum(
        image,
        [image](bool saved) {
            safeRelease(image);
            QrnInternalLibManager::popAlertDialog(saved ? "Save Successfully!" : "Save Failed!");
            _isSaving = false;
        },
        kAlbum);
}

void PhotoScene::initTipsHand()
{
    if (_tipsHand) return;
    _tipsHand = Sprite::create("content/bath/tips_hand.png");
    if (!_tipsHand) {
        logError("PhotoScene::initTipsHand: the hint hand did not load");
        return;
    }
    _tipsHand->setFlippedX(true);
    _tipsHand->setScale(0.5f);
    CMVisibleRect::setPosition(_tipsHand, 75, 190, kBorderRight, kBorderBottom);
    addChild(_tipsHand, 65535, 128);
    // Each beat grows from 0.5 to 0.7 and back in 1.1 s; 65535 beats last about 20 hours, in
    // effect without end.
    _tipsHand->runAction(
        Repeat::create(Sequence::create(ScaleTo::create(0.55f, 0.7f), ScaleTo::create(0.55f, 0.5f), nullptr), 65535));
}

Sprite* PhotoScene::getScaleSprite(Sprite* sprite, float scale)
{
    if (!sprite) return nullptr;
    const Size size = sprite->getContentSize();
    // Sized from the unscaled content: 200 x 100 at scale 0.5 gives a 100 x 50 texture, with
    // fractions cut off.
    RenderTexture* rt = RenderTexture::create(static_cast<int>(size.width * scale), static_cast<int>(size.height * scale));
    if (!rt) return nullptr;
    const float oldScale = sprite->getScale();
    const Vec2 oldPosition = sprite->getPosition();
    const Vec2 oldAnchor = sprite->getAnchorPoint();
    // With its lower left corner at the origin, the scaled sprite fills the texture exactly. The
    // caller's sprite is only borrowed, so its scale, anchor and position are restored after
    // drawing.
    sprite->setScale(scale);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2::ZERO);
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(sprite);
    rt->end();
    sprite->setScale(oldScale);
    sprite->setAnchorPoint(oldAnchor);
    sprite->setPosition(oldPosition);
    rt->getTexture()->setAntiAliasTexParameters();
    Sprite* copy = Sprite::createWithTexture(rt->getTexture());
    copy->setFlippedY(true);
    return copy;
}

void PhotoScene::setBtnTouchEnable(bool enabled)
{
    for (const char* name : {"btn_bg", "btn_partical", "btn_canmera"}) {
        auto* button = findViewByName<ui::Widget>(_root, name);
        if (!button) {
            log("_btn is null : ERROR in PhotoScene::setBtnTouchEnable");
            // One missing button does not keep the others from being switched.
            continue;
        }
        button->setTouchEnabled(enabled);
    }
}

void PhotoScene::onEnter()
{
    StudioLayer::onEnter();
    Analytics::sendScreenEvent("marvix2.0_core_photo");
    CMAudioUtil::playBackGroundMusic("sound/bg/homemapphoto_bg.mp3");
    AdsManager::removeAds(kTypeBannerAds);
}

void PhotoScene::onEnterTransitionDidFinish()
{
    StudioLayer::onEnterTransitionDidFinish();
    // This runs again whenever the booth returns to the screen; the greeting plays only the first
    // time.
    if (!_firstEnter) return;
    _firstEnter = false;
    showHideButton();
    if (_buttonLayer) _buttonLayer->playEnterAction();
    CMAudioUtil::playEffect("sound/photo/photo_guide.mp3");
    if (_timeline) _timeline->play("in", false);
    // The panel shows itself for 0.5 s and folds back, which leaves _isPanelShown false, so the
    // first tap opens it.
    after(kPanelBackDelay, [this] { hideParticleButton(); });
}

PhotoScene::~PhotoScene()
{
    // Its 0.2 s action dies with the booth; the guard must not outlive it.
    _isTakingPhoto = false;
    EventDispatcher* dispatcher = getEventDispatcher();
    if (_modelListener) dispatcher->removeEventListener(_modelListener);
    if (_maskListener) dispatcher->removeEventListener(_maskListener);
    // The snapshot goes back to GameData, which keeps its reference.
    if (_model) _model->removeFromParent();
    removeAllChildren();
    releaseCapture();
    safeRelease(_photoTimeline);
    // Must follow the removal of the children and the capture, because textures they still hold
    // count as used.
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
    // The callback captures this booth, so an answer arriving later must not find it.
    RuntimePermissionManager::setPermissionResultCallback(nullptr);
}
