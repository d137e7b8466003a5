/*
 * Builds a hand with five nails, a sliding panel of pickable items and the touch handlers that
 * change the hand. A tab tap refills the panel through the adapter, whose type then tells an item
 * tap whether to change the background, the hand colour or the nail shape. A nail tap opens an
 * editor, and its rendered texture comes back through a callback that skins the nails. Nail
 * renders come from the shared NailController, loaded during init and cleared in the destructor.
 * Most parts may be null after a failed load, so the methods test them before use.
 */
#include "Classes/scene/NailPresetScene.h"

#include "Classes/manage/GameData.h"
#include "Classes/nailpreset/NailDesignLayer.h"
#include "Classes/nailpreset/NailStudioShared.h"
#include "Classes/nailpreset/core/IAPAdapterExt.h"
#include "Classes/nailpreset/core/NailController.h"
#include "Classes/scene/PhotoScene.h"
#include "Classes/util/UIButtonLayer.h"
#include "Classes/util/UtilSet.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/ui/Button.h"
#include "kit/bridges/Analytics.h"
#include "kit/bridges/QrnInternalLibManager.h"
#include "kit/grid/GridView.h"
#include "kit/util/BoneSkin.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"

using namespace eng;

namespace {

const char* const kArmatureFile = "animation/nail/nailpreset/nail.ExportJson";
// The position of this layout widget decides where the item panel rests; without it no panel is
// built.
const char* const kMarkerName = "dress_box1";
// Each name serves four uses that must stay in step: the check box's name, the stem of its
// pictures, the adapter's type, and the folder under content/nailpreset that holds the items.
const char* const kTabNames[] = {"ch_bg", "ch_color", "ch_shape"};
// Bones and guide rings count from 1 to 5 while FingerType counts from 0, hence the +1 and -1
// conversions below.
constexpr int kNailCount = 5;

// Seconds. Changing tabs on a visible panel takes 0.25 down, 0.2 hidden and 0.25 up, 0.7 in all; a
// hidden panel needs 0.45.
constexpr float kPanelSlide = 0.25f;
constexpr float kPanelRefillWait = 0.2f;
constexpr float kTabRearm = 0.5f;
constexpr float kVoiceRearm = 4.f;

NailController* nails() { return NailController::getInstance(); }

// Takes the bone number from 1. Gives null when the armature, the bone or its display is missing,
// or when the display is not a sprite, so callers skip that nail.
Sprite* nailSkin(Armature* armature, int bone)
{
    Bone* nail = armature ? armature->getBone(formatString("f_nail_%d", bone)) : nullptr;
    return nail ? dynamic_cast<Sprite*>(nail->getDisplayRenderNode()) : nullptr;
}

} // namespace

// Static because a save may end after the scene that started it is gone; the flag then still
// blocks a second save from a new scene.
bool NailPresetScene::_pictureBusy = false;

// If the layer fails to build, the caller still gets a scene, but an empty one.
Scene* NailPresetScene::scene()
{
    Scene* scene = Scene::create();
    if (NailPresetScene* layer = NailPresetScene::create()) scene->addChild(layer);
    return scene;
}

const std::vector<std::string>& NailPresetScene::pictures()
{
    // Built on the first call and kept, so the returned reference stays valid for the whole run.
    static const std::vector<std::string> list = UIButtonLayer::withPictures({
        "content/nailpreset/1.png",
        "content/naildesign/scrrible_rect.png",
        "content/naildesign/fingers/finger_1.png",
        "content/naildesign/stencil.png",
        "content/naildesign/nail_shadow.png",
        "content/naildesign/nail_remover_d.png",
        "content/naildesign/nail_cotton.png",
        "studio/particle/nail_spark.png",
        "studio/ui/public/btn_camera.png",
        "studio/ui/public/btn_next.png",
        "content/nailpreset/table_popup.png",
        "content/nailpreset/hands/hand_1.png",
        "content/nailpreset/hand/3_1.png",
        "content/nailpreset/ring/1_1.png",
        "content/nailpreset/nail_skin.png",
        "content/nailpreset/guide_quan.png",
        "content/nailpreset/ui/ch_bg_s.png",
        "content/nailpreset/ui/ch_bg_d.png",
        "content/nailpreset/ui/ch_color_s.png",
        "content/nailpreset/ui/ch_color_d.png",
        "content/nailpreset/ui/ch_shape_s.png",
        "content/nailpreset/ui/ch_shape_d.png",
    });
    return list;
}

NailPresetScene* NailPresetScene::create()
{
    return eng::createWith<NailPresetScene>();
}

// The order matters: the grid goes into the panel, the hand must exist before it is dressed, and
// the nail data is loaded before a nail is rendered. Only a missing layout fails the build; a
// missing panel or hand is tolerated.
bool NailPresetScene::init()
{
    if (!initWithCSBFile("studio/nail.csb")) return false;
    setName("NailPresetScene");
    setBackground("content/nailpreset/1.png");
    initSceneCallBack();

    const char* bar = UtilSet::getInstance()->isiPhoneSystem() ? "studio/btn.csb" : "studio/btn_5.csb";
    _buttonLayer = UIButtonLayer::create(bar, false);
    if (_buttonLayer) addToUILayer(_buttonLayer, kTopBarZ, 0);

    nails()->loadData();

    addUiButton();
    initItemPopup();
    initGridView();
    initArmature();
    initPageControl();

    // The hand wears the colour the editor's finger will show: the one picked last,
    // on this visit or an earlier one (3 until the player picks one).
    _colorIndex = GameData::getInstance()->getFingerId();
    if (_armature) changeClothes(_armature, "hand", _colorIndex, true);

    // One render is put on all five nails. Passing kFingerNone selects the branch that sets frame
    // and flip, and keeps the guide rings, which a real finger with applyAll would remove.
    nailDesignCallBack(FingerLayer::kFingerNone, nails()->renderDesignNail(FingerLayer::kFinger2), true);

    _praiseSounds = nailstudio::praiseVoices();
    return true;
}

NailPresetScene::~NailPresetScene()
{
    // The finger layers first: an open editor may still show one.
    nails()->clearData();
    removeCallBack();
    ArmatureDataManager::getInstance()->removeArmatureFileInfo(kArmatureFile);
    // The children go before the texture purge, because a texture still held by a sprite counts as
    // used and would stay in the cache.
    removeAllChildrenWithCleanup(true);
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

void NailPresetScene::onEnter()
{
    StudioLayer::onEnter();
    Analytics::sendScreenEvent("marvix2.0_minigame_nailsalon");
    CMAudioUtil::playBackGroundMusic("sound/bg/nail_bg.mp3");
    CMAudioUtil::playEffect("sound/nail/nail_guide.mp3", false);
}

// Music and the guide voice start on every entry, but the slide-in waits for the transition to end
// and runs once per scene object.
void NailPresetScene::onEnterTransitionDidFinish()
{
    StudioLayer::onEnterTransitionDidFinish();
    if (!_firstEnter) return;
    _firstEnter = false;
    enterAction();
}

// Searches the layout by name on each call and may return null, so callers must check.
Node* NailPresetScene::findMarker() const
{
    return StageHelper::getInstance()->findViewByName(getLayoutRoot(), kMarkerName);
}

// ---------------------------------------------------------------- hand and rings

void NailPresetScene::initArmature()
{
    ArmatureDataManager::getInstance()->addArmatureFileInfo(kArmatureFile);
    _armature = Armature::create("nail");
    if (!_armature) {
        logError("NailPresetScene: no hand armature 'nail' in '%s'; the studio goes on without the hand",
                 kArmatureFile);
        return;
    }
    StageHelper* helper = StageHelper::getInstance();
    helper->setBonesBlendFuncAlpha(_armature);
    CMVisibleRect::setPositionAdapted(_armature, 330.76f, 398.2f, kBorderNone, kBorderNone);
    addToContentLayer(_armature, 0, 0);

    // Puts ring/1_1.png on bone ring_1, ring/1_2.png on ring_2 and so on; a ring bone without a
    // picture is blanked.
    changeClothes(_armature, "ring", 1, true);

    for (int k = 1; k <= kNailCount; ++k)
        helper->addBoneEvent(getUILayer(), _armature, formatString("f_nail_%d", k),
                             [this](StageHelper::_EventParams params) { nailClick(params); });

    // Model ids count from 0 and the files from 1, so id 0 wears hand_1.png. This is the bone
    // named exactly "hand", not the numbered hand_1, hand_2 bones that changeClothes fills.
    helper->changeBoneSkin(_armature, "hand",
                           formatString("content/nailpreset/hands/hand_%d.png", GameData::getInstance()->getModelId() + 1));

    for (int k = 1; k <= kNailCount; ++k) {
        Bone* bone = _armature->getBone(formatString("f_nail_%d", k));
        Node* display = bone ? bone->getDisplayRenderNode() : nullptr;
        if (!display) continue;
        Size s = display->getContentSize();
        // The nail's centre goes from its own space to the world and back into the armature's,
        // because the ring becomes a child of the armature. A 40 by 60 display starts from (20,
        // 30).
        Vec2 centre = _armature->convertToNodeSpace(display->convertToWorldSpace(Vec2(s.width / 2, s.height / 2)));
        Sprite* ring = Sprite::create("content/nailpreset/guide_quan.png");
        if (!ring) continue;
        // nailClick and nailDesignCallBack remove the ring by this name, so the pattern must match
        // in all three places.
        ring->setName(formatString("nail_tips_%d", k));
        ring->setPosition(centre);
        ring->setLocalZOrder(kRingZ);
        _armature->addChild(ring);
        // One pulse lasts 1.7 s, and it repeats until the ring is removed.
        ring->runAction(RepeatForever::create(
            Sequence::create(ScaleTo::create(0.85f, 1.25f), ScaleTo::create(0.85f, 0.9f))));
    }
}

void NailPresetScene::changeClothes(Armature* armature, const std::string& name, long index, bool hideMissing)
{
    if (!armature) {
        logError("Assert failed: 没有初始化dress界面的模特...");
        return;
    }
    const std::string root = getRootPath();
    FileUtils* files = FileUtils::getInstance();
    // There is no fixed count: the loop ends at the first missing bone, so a gap in the numbering
    // hides every bone after it.
    for (int k = 1;; ++k) {
        Bone* bone = armature->getBone(formatString("%s_%d", name.c_str(), k));
        if (!bone) break;
        std::string file = formatString("%s/%s/%ld_%d.png", root.c_str(), name.c_str(), index, k);
        // Only piece 1 has a fallback. For "hand" and index 3 it tries hand/3_1.png, then
        // ch_color/hand_3.png; piece 2 has just hand/3_2.png.
        if (!files->isFileExist(file) && k == 1)
            file = formatString("%s/ch_color/%s_%ld.png", root.c_str(), name.c_str(), index);
        Sprite* piece = files->isFileExist(file) ? Sprite::create(file) : nullptr;
        if (piece) {
            BoneSkin::put(bone, piece, BoneSkin::NoSprite::Keep);
        } else if (hideMissing) {
            // Display index -1 shows nothing, so a piece of the previous choice does not linger
            // beside the new one.
            bone->changeDisplayWithIndex(-1, true);
        }
    }
    // Runs after the swap so that textures of replaced pieces can go. It sweeps the whole cache,
    // including pictures loaded ahead that nothing holds yet.
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

void NailPresetScene::enterAction()
{
    if (_buttonLayer) _buttonLayer->playEnterAction();
    if (Node* marker = findMarker()) {
        // Must come before showItemPanel, which reads the marker for its target. The panel then
        // settles 8 lower than init placed it; another run would lower it by 8 again, which
        // _firstEnter prevents.
        marker->setPosition(marker->getPosition() - Vec2(0, 8));
        marker->setVisible(false);
    }
    CMAudioUtil::playEffect("sound/slide_in.mp3", false);
    // This must be the tab that initPageControl leaves unselected, or the tabs and the panel would
    // disagree.
    showItemPanel("ch_bg");
}

// ---------------------------------------------------------------- tabs and item panel

Vec2 NailPresetScene::panelRestPosition() const
{
    // The marker holds a design point; the panel always adds the screen's centring
    // offset to it, so it comes back to where it was first put on any screen shape.
    Node* marker = findMarker();
    Vec2 p = marker ? marker->getPosition() : Vec2::ZERO;
    return CMVisibleRect::getPositionAdapted(p.x, p.y, kBorderNone, kBorderBottom);
}

void NailPresetScene::initItemPopup()
{
    if (!findMarker()) {
        logError("NailPresetScene: the layout has no widget '%s'; the studio goes on without its item panel",
                 kMarkerName);
        return;
    }
    _itemPopup = Sprite::create("content/nailpreset/table_popup.png");
    // A null panel also means no grid and no adapter, and the methods that use them then return
    // early.
    if (!_itemPopup) return;
    _itemPopup->setAnchorPoint(Vec2(0.5f, 0.5f));
    _itemPopup->setPosition(panelRestPosition());
    addToUILayer(_itemPopup, -1, 0);
}

void NailPresetScene::initGridView()
{
    if (!_itemPopup) return;
    const Size panel = _itemPopup->getContentSize();
    // As wide as the visible screen rather than the panel, but only as tall as the panel.
    _gridView = GridView::create(Size(Director::getInstance()->getVisibleSize().width, panel.height));
    if (!_gridView) return;
    // Makes the 0.5 anchor count, so the position set below is the grid's centre.
    _gridView->setIgnoreAnchorPointForPosition(false);
    _gridView->setAnchorPoint(Vec2(0.5f, 0.5f));
    _gridView->setPosition(Vec2(panel.width / 2 + 10, panel.height / 2));
    _itemPopup->addChild(_gridView);
    _gridView->setDirection(GridView::kHorizontal, 1);
    _gridView->setMarginTop(15);
    _gridView->setVSpace(30);
    _gridView->setHSpace(100);
    _gridView->setOnItemClick([this](GridView* grid, int index) { itemClick(grid, index); });
    // The grid retains the adapter, so this plain pointer is good only as long as the grid lives.
    // The adapter also remembers the tab type and the chosen item.
    _adapter = IAPAdapterExt::create(_gridView, "ui/item_border.png");
}

void NailPresetScene::initPageControl()
{
    // Sixths of the width put the three centres at 1/6, 3/6 and 5/6: about 107, 320 and 533 for a
    // width of 640.
    const float w = getContentSize().width / 6;
    for (int i = 0; i < 3; ++i) {
        const char* tab = kTabNames[i];
        // The _s picture is the box's background and _d the mark drawn over it while selected. The
        // meaning is thus reversed: the unselected tab is the one showing.
        std::string back = formatString("content/nailpreset/ui/%s_s.png", tab);
        auto* box = ui::CheckBox::create(back, back, formatString("content/nailpreset/ui/%s_d.png", tab), "", "",
                                         ui::TextureResType::LOCAL);
        if (!box) continue;
        box->setName(tab);
        box->setPosition(Vec2(w * (2 * i + 1), 130));
        box->addTouchEventListener([this](Ref* sender, ui::Widget::TouchEventType phase) { toolTouchCallBack(sender, phase); });
        addToUILayer(box, kTabZ, 0);
        _tabs.push_back(box);
    }
    setMenusState(true);
    for (ui::CheckBox* tab : _tabs)
        if (tab->getName() == "ch_bg") tab->setSelected(false);
}

void NailPresetScene::setMenusState(bool selected)
{
    for (ui::CheckBox* tab : _tabs) tab->setSelected(selected);
}

void NailPresetScene::toolTouchCallBack(Ref* sender, ui::Widget::TouchEventType phase)
{
    // Only a touch lifted on the tab counts; the box toggles itself right after
    // this handler, so each branch sets the state that the toggle turns into the right one.
    auto* box = dynamic_cast<ui::CheckBox*>(sender);
    if (!box || phase != ui::Widget::TouchEventType::ENDED) return;
    if (_panelBusy || !_tabReady) {
        // A refused tap is flipped here and flipped back by the box's own toggle: selected becomes
        // unselected, then selected again, so nothing changes on screen.
        box->setSelected(!box->isSelected());
        return;
    }
    CMAudioUtil::playEffect("sound/tool/select7.mp3", false);
    setMenusState(true); // the toggle leaves the tapped tab alone unselected: the one showing
    showItemPanel(box->getName());
    // Closes the tabs at once, whereas _panelBusy is set only when the panel's action starts to
    // run. The two together cover the whole slide.
    _tabReady = false;
    runAction(Sequence::create(DelayTime::create(kTabRearm), CallFunc::create([this] { _tabReady = true; })));
}

// Queues the whole change as one action sequence, so it returns before the panel moves. The tab
// name is captured by value because the refill happens later.
void NailPresetScene::showItemPanel(const std::string& tab)
{
    if (!_itemPopup) return;
    const Vec2 rest = panelRestPosition();
    // Same x as at rest, with y at 0, so the panel moves straight up and down.
    const Vec2 down(rest.x, 0);
    std::vector<FiniteTimeAction*> steps;
    steps.push_back(CallFunc::create([this] { _panelBusy = true; }));
    // A panel that is already hidden has nothing to slide away and goes straight to the refill.
    if (_itemPopup->isVisible()) {
        steps.push_back(MoveTo::create(kPanelSlide, down));
        steps.push_back(Hide::create());
    }
    // Refilled while hidden, so the player does not see the items change.
    steps.push_back(CallFunc::create([this, down, tab] {
        _itemPopup->setPosition(down);
        prepareItemData(tab);
    }));
    steps.push_back(DelayTime::create(kPanelRefillWait));
    steps.push_back(Show::create());
    steps.push_back(MoveTo::create(kPanelSlide, rest));
    steps.push_back(CallFunc::create([this, rest] { _itemPopup->setPosition(rest); }));
    // Must stay the last step: until it runs, toolTouchCallBack refuses taps, which keeps two
    // sequences from moving the panel at once.
    steps.push_back(CallFunc::create([this] { _panelBusy = false; }));
    _itemPopup->runAction(Sequence::create(steps));
}

// Does not touch _panelBusy. The panel ends hidden, so the next showItemPanel skips its slide
// down.
void NailPresetScene::hideItemPanel()
{
    if (!_itemPopup) return;
    _itemPopup->runAction(Sequence::create(MoveTo::create(kPanelSlide, Vec2(319.6f, 0)), Hide::create()));
}

void NailPresetScene::prepareItemData(const std::string& tab)
{
    if (!_adapter || !_gridView) return;
    // For "ch_color" the icons come from content/nailpreset/ch_color/icon.
    std::vector<Sprite*> icons = nailstudio::loadIcons(formatString("content/nailpreset/%s/icon", tab.c_str()));
    playIconAnimation(icons);
    // The type stored here is what itemClick reads back to decide what an index means. The data
    // must be set before the grid refreshes.
    _adapter->setData(icons, tab);
    _gridView->refresh();
}

void NailPresetScene::playIconAnimation(const std::vector<Sprite*>& icons)
{
    // The shared holder keeps the icons alive until the delayed step below has used them.
    auto held = nailstudio::retainIcons(icons);
    runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([this, held] {
        if (!_gridView) return;
        // Starts at the far end, so the hops run from the last icon back to the first before the
        // grid scrolls home.
        _gridView->setContentOffset(_gridView->getMaxOffset());
        const int n = static_cast<int>(held->size());
        for (int i = n - 1; i >= 0; --i) {
            // Only the first icon, which hops last, gets the scroll home; for the others the null
            // simply ends the sequence. With 5 icons, icon 4 starts after 0.1 s and icon 0 after
            // 0.5 s, so the scroll begins at about 0.65 s.
            FiniteTimeAction* back = nullptr;
            if (i == 0) back = CallFunc::create([this] { _gridView->scrollToLeftAndTop(0.3f, true); });
            (*held)[i]->runAction(Sequence::create(DelayTime::create((n - i) * 0.1f),
                                                   JumpBy::create(0.15f, Vec2::ZERO, 40, 1), back));
        }
    })));
}

void NailPresetScene::itemClick(GridView*, long index)
{
    CMAudioUtil::playEffect("sound/ui/button_common2.mp3", false);
    if (!_adapter) return;
    _adapter->setChoose(static_cast<int>(index));
    // The tap that plays a voice clears _voiceReady, and a timer sets it again 4 s after a tap.
    // The pick itself is handled below without waiting for this.
    runAction(Sequence::create(CallFunc::create([this] {
                                   if (!_voiceReady) return;
                                   CMAudioUtil::playRandomEffect(_praiseSounds);
                                   _voiceReady = false;
                               }),
                               DelayTime::create(kVoiceRearm), CallFunc::create([this] { _voiceReady = true; })));
    const std::string type = _adapter->getType();
    if (type == "ch_shape") {
        _shapeIndex = static_cast<int>(index);
        changeNailFormsAndHandColor();
    } else if (type == "ch_color") {
        _colorIndex = static_cast<int>(index);
        // Stored outside the scene, so init can dress the hand in the same colour on the next
        // visit.
        GameData::getInstance()->setFingerId(_colorIndex);
        changeClothes(_armature, "hand", index, true);
    } else if (type == "ch_bg") {
        _bgIndex = static_cast<int>(index);
        changeBackGround();
    }
}

void NailPresetScene::changeBackGround()
{
    if (!_adapter) return;
    std::string file = formatString("content/nailpreset/%s/%d.png", _adapter->getType().c_str(), _bgIndex);
    Sprite* background = Sprite::create(file);
    // The new sprite is made before the old one is removed, so a picture that fails to load leaves
    // the current background in place.
    if (!background) return;
    background->setIgnoreAnchorPointForPosition(false);
    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size visible = Director::getInstance()->getVisibleSize();
    background->setPosition(Vec2(visible.width / 2, visible.height / 2));
    // One picked background at a time, over the studio's own.
    if (_pickedBackground) _pickedBackground->removeFromParent();
    _pickedBackground = background;
    addToBgLayer(background, 0, 0);
}

void NailPresetScene::changeNailFormsAndHandColor()
{
    if (!_adapter || _adapter->getType() != "ch_shape") {
        log("==== ERROR! ===== Invalid Type ====");
        return;
    }
    // The new stencil must be set before the nails are rendered again. Shape 2 uses
    // content/nailpreset/ch_shape/2_1.png.
    nails()->setFingersStencil(
        formatString("content/nailpreset/%s/%d_%d.png", _adapter->getType().c_str(), _shapeIndex, 1));
    for (const auto& [type, texture] : nails()->renderAllDesignNail()) {
        Sprite* skin = nailSkin(_armature, type + 1);
        // Swaps only the texture; the frame and vertical flip given to the skin during init stay
        // in force.
        if (skin && texture && texture->getSprite()) skin->setTexture(texture->getSprite()->getTexture());
    }
}

// ---------------------------------------------------------------- nails, hand-back, camera, next

void NailPresetScene::nailClick(StageHelper::_EventParams params)
{
    CMAudioUtil::playEffect("sound/button_common2.mp3", false);
    if (!params.isTouchEnded()) return;
    Node* node = params.getRef<Node>();
    if (!node || node->getName().empty()) return;
    // The finger number is the last character of the name, so "f_nail_3" gives 3. This works for
    // single digits only, and the range check drops every other ending.
    const int k = node->getName().back() - '0';
    if (k < 1 || k > kNailCount) return;
    if (_armature) _armature->removeChildByName(formatString("nail_tips_%d", k));

    // Back to counting from 0: nail 3 opens finger type 2.
    NailDesignLayer* editor = NailDesignLayer::create(static_cast<FingerLayer::FingerType>(k - 1));
    if (!editor) {
        logError("NailDesignLayer is NULL : ERROR in NailPresetScene::nailClick");
        return;
    }
    // Index 0, the value before any pick, shows picture 1; other indexes use their own number.
    editor->setBackground(_bgIndex == 0 ? std::string("content/nailpreset/ch_bg/1.png")
                                        : formatString("content/nailpreset/ch_bg/%d.png", _bgIndex));
    editor->setDelegate([this](FingerLayer::FingerType type, RenderTexture* texture, bool applyAll) {
        nailDesignCallBack(type, texture, applyAll);
    });
    addToUILayer(editor, kEditorZ, 0);
}

void NailPresetScene::nailDesignCallBack(FingerLayer::FingerType type, RenderTexture* texture, bool applyAll)
{
    if (!texture || !texture->getSprite()) return;
    // Once a design goes on all the nails the hints have done their job. The first paint from init
    // is exempt, so the rings survive it.
    if (applyAll && type != FingerLayer::kFingerNone && _armature) {
        for (int k = 1; k <= kNailCount; ++k) _armature->removeChildByName(formatString("nail_tips_%d", k));
    }
    // A temporary sprite that only carries the rendered frame and texture to the skins; it is
    // never added to the scene.
    Sprite* sprite = Sprite::create();
    sprite->setSpriteFrame(texture->getSprite()->getSpriteFrame());
    for (int k = 1; k <= kNailCount; ++k) {
        // Without applyAll just the edited nail passes: type 2 reaches only nail 3.
        if (k != type + 1 && !applyAll) continue;
        Sprite* skin = nailSkin(_armature, k);
        if (!skin) continue;
        // The call from init sets frame and flip; later calls replace the texture alone and rely
        // on both, so that first call has to come before them.
        if (type == FingerLayer::kFingerNone) {
            skin->setSpriteFrame(sprite->getSpriteFrame());
            skin->setFlippedY(true);
        } else {
            skin->setTexture(sprite->getTexture());
        }
    }
}

void NailPresetScene::addUiButton()
{
    // Both buttons share this handler, and buttonClick tells them apart by the names given here.
    auto click = [this](Ref* sender, ui::Widget::TouchEventType phase) { buttonClick(sender, phase); };
    nailstudio::addRightEdgeButton(this, "ui/public/btn_camera.png", "btn_photo", 32, click);
    nailstudio::addRightEdgeButton(this, "ui/public/btn_next.png", "btn_next", 138, click);
}

void NailPresetScene::buttonClick(Ref* sender, ui::Widget::TouchEventType phase)
{
    auto* node = dynamic_cast<Node*>(sender);
    if (!node || phase != ui::Widget::TouchEventType::ENDED) return;
    if (node->getName() == "btn_photo") {
        CMAudioUtil::playEffect("sound/ui/public/button_camera.mp3", false);
        takePicture();
    } else if (node->getName() == "btn_next") {
        CMAudioUtil::playEffect("sound/ui/public/button_common2.mp3", false);
        // Replaces this scene instead of stacking on it, so coming back builds a new one: the hand
        // colour returns through GameData, while the background starts over.
        Director::getInstance()->replaceScene(PhotoScene::scene());
    }
}

void NailPresetScene::takePicture()
{
    if (_pictureBusy) return;
    CMAudioUtil::playEffect("sound/ui/button_camera.mp3", false);
    CMAudioUtil::playEffect("sound/nail/photodone.mp3", false);
    // Set before the capture and cleared only in the save callback, so further camera taps are
    // ignored until the save reports back.
    _pictureBusy = true;
    // Only the background and content layers are drawn, which keeps the panel, tabs, buttons and
    // an open editor out of the picture.
    RenderTexture* shot = StageHelper::getInstance()->captureScreen({getBgLayer(), getContentLayer()},
                                                                   Director::getInstance()->getVisibleSize(), true);
    Image* image = shot ? shot->newImage(true) : nullptr;
    QrnInternalLibManager::getInstance()->saveToAlbum(
        image,
        [image](bool saved) {
            // The image must live until the save has ended, so it is released here and not after
            // the call. The callback captures no scene pointer and can run after this scene is
            // gone.
            if (image) image->release();
            QrnInternalLibManager::popAlertDialog(saved ? "Save Successfully!" : "Save Failed!");
            _pictureBusy = false;
        },
        "Pellix");
}
