/*
 * Runs the make-up studio: a face whose bones carry the make-up and jewellery pictures, a paged
 * tool bar below it and two item panels that slide in from the sides. A tool press arrives through
 * the tool manager's click call-back and either opens the way out, goes on to the base layer or
 * switches the lash style. A tap on a panel item sets the item number in the current tool's logic,
 * or puts the item's picture straight on the face. Tools are recognised by their page and index in
 * the bar, and a "_b" in a category key selects the second set of items, shown in the left panel.
 * The tool manager outlives the scene, so the destructor has to detach it.
 */
#include "Classes/scene/MakeUpScene.h"

#include "Classes/manage/GameData.h"
#include "Classes/nailpreset/core/StageHelper.h"
#include "Classes/util/DressChooser.h"
#include "Classes/util/IapRewardAdapter.h"
#include "Classes/util/UIButtonLayer.h"
#include "Classes/util/UtilSet.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"
#include "kit/bridges/Analytics.h"
#include "kit/grid/GridView.h"
#include "kit/tool/OperateLogic.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"
#include "kit/tool/ToolPageControl.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"

#include <cstdlib>

using namespace eng;

namespace {

const char* const kArmatureFile = "animation/make/make.ExportJson";
const char* const kPanelSound = "sound/tool/select7.mp3";
const char* const kItemSound = "sound/tool/bigstars.mp3";
const char* const kThanks = "sound/model/hidd/thanks.mp3";
// Seconds that each slide of a panel or its grid takes.
constexpr float kSlide = 0.15f;

using Pool = std::vector<std::string>;
const Pool kPoolA = {"sound/makeup/fantastic.mp3", "sound/diva dress/Adorable.mp3", "sound/makeup/i like the look.mp3"};
const Pool kPoolB = {"sound/makeup/great choice.mp3", "sound/makeup/awesome.mp3"};
const Pool kPoolC = {"sound/makeup/cool.mp3", "sound/makeup/this is perfect for me.mp3"};
const Pool kPoolD = {"sound/makeup/I love this color palette.mp3", "sound/makeup/You are reading my mind.mp3"};
const Pool kPoolE = {"sound/model/makeup/Stunning color.mp3", "sound/model/makeup/glitters on my eyes.mp3"};
const Pool kPoolF = {"sound/makeup/make it more dramatic.mp3", "sound/makeup/awesome.mp3"};
const Pool kPoolG = {"sound/makeup/this is my favorite.mp3", "sound/makeup/cool.mp3"};
const Pool kPoolH = {"sound/makeup/Stunning color.mp3", "sound/makeup/awesome.mp3"};
const Pool kPoolI = {"sound/model/makeup/fantastic.mp3", "sound/model/makeup/cool.mp3",
                     "sound/model/makeup/make it more dramatic.mp3"};
const Pool kLensPool = {"sound/makeup/i like the look.mp3", "sound/makeup/fantastic.mp3"};
const Pool kHairPool = {"sound/diva dress/Great choice.mp3", "sound/diva dress/try another one.mp3",
                        "sound/diva dress/So cute.mp3", "sound/diva dress/fantastic.mp3"};
const Pool kJewelPool = {"sound/makeup/this is perfect for me.mp3", "sound/makeup/awesome.mp3", "sound/makeup/cool.mp3",
                         "sound/diva dress/try another one.mp3", "sound/makeup/i like the look.mp3"};

// The place of a tool in the bar; page and index both count from 1.
struct ToolPlace {
    int page, index;
};
// Presses on these tools go to the base layer's toolBegin and toolClick. Moving a tool in the
// bar's configuration means changing its place here and in the other page and index checks below.
const ToolPlace kPanelTools[] = {{1, 1}, {2, 3}, {2, 2}, {3, 3}, {3, 2}, {9, 1}, {9, 2}, {10, 1}, {10, 2}};

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A key in which "_b" occurs names the second set; its base drops the last two characters.
std::string baseKey(const std::string& type) { return contains(type, "_b") ? type.substr(0, type.size() - 2) : type; }

ToolManager* tools() { return ToolManager::getInstance(); }

} // namespace

Scene* MakeUpScene::scene()
{
    Scene* scene = Scene::create();
    if (MakeUpScene* layer = MakeUpScene::create()) scene->addChild(layer);
    return scene;
}

const std::vector<std::string>& MakeUpScene::pictures()
{
    // Built on the first call and kept for the run, so the returned reference stays valid.
    static const std::vector<std::string> list = UIButtonLayer::withPictures({
        "studio/studio_ui/make/make_title.png",
        "content/makeup/hair_b/eyelash_1.png",
        "studio/animation/make/hair_base.png",
        "studio/animation/make/body.png",
        "studio/animation/make/empty.png",
        "studio/animation/make/head.png",
        "studio/animation/make/pimple.png",
        "content/makeup/hair_b/blusher_1.png",
        "content/makeup/hair_b/eye_shadow_1.png",
        "content/makeup/hair_b/contact_lens_1.png",
        "content/makeup/hair_b/eyeliner_1.png",
        "content/makeup/hair_b/h_eyelash.png",
        "studio/animation/make/brow.png",
        "content/makeup/hair_b/rouge_1.png",
        "content/makeup/hair_b/lip_gross_1.png",
        "studio/studio_ui/make/make_popup_good.png",
        "studio/studio_ui/make/make_popup_bad.png",
        "content/bg/necklace_bg.jpg",
        "content/table.png",
        "content/makeup/tools/shadow.png",
        "content/makeup/tools/glow.png",
        "content/makeup/tools/comb.png",
        "content/makeup/tools/foam_slot.png",
        "content/makeup/tools/foam.png",
        "content/makeup/spa/bubble.png",
        "content/makeup/tools/bath.png",
        "content/makeup/tools/sponge_slot.png",
        "content/makeup/tools/sponge.png",
        "content/makeup/tools/towel.png",
        "content/makeup/spa/spots.png",
        "content/makeup/brush/big.png",
        "content/makeup/tools/water.png",
        "content/makeup/particle/star.png",
        "content/makeup/tools/concealer.png",
        "content/makeup/tools/lens.png",
        "content/makeup/tools/eyecolor.png",
        "content/makeup/tools/cream_slot.png",
        "content/makeup/tools/cream.png",
        "content/makeup/tools/spotpen.png",
        "content/makeup/tools/browpencil.png",
        "content/makeup/brow/1.png",
        "content/makeup/brush/round_small.png",
        "content/makeup/eye_shadow_brush/eye_shadow_brush1_u.png",
        "content/makeup/eye_shadow/1.png",
        "content/makeup/brush/round.png",
        "content/makeup/bling_eye_shadow_brush/eye_shadow_brush1_u.png",
        "content/makeup/tools/liner.png",
        "content/makeup/eyeliner/1.png",
        "content/makeup/tools/eyeremover.png",
        "content/makeup/tools/curler.png",
        "content/makeup/tools/lash_style1.png",
        "content/makeup/tools/lash_style2.png",
        "content/makeup/tools/lash_style3.png",
        "content/makeup/tools/lash_style4.png",
        "content/makeup/eye_lashes/eye_lashes1_d.png",
        "content/makeup/eye_lashes/eye_lashes1.png",
        "content/makeup/lash_black/1.png",
        "content/makeup/eye_lashes/eye_lashes2.png",
        "content/makeup/eye_lashes/eye_lashes3.png",
        "content/makeup/eye_lashes/eye_lashes4.png",
        "content/makeup/tools/drops.png",
        "content/makeup/tools/mask_tray.png",
        "content/makeup/tools/mask_hand1.png",
        "content/spa/eye_mask1_s1.png",
        "content/spa/eye_mask1_s2.png",
        "content/makeup/tools/mask_hand2.png",
        "content/spa/eye_mask2_s1.png",
        "content/spa/eye_mask2_s2.png",
        "content/makeup/tools/mask_hand3.png",
        "content/spa/eye_mask3_s1.png",
        "content/spa/eye_mask3_s2.png",
        "content/makeup/tools/mask_hand4.png",
        "content/spa/eye_mask4_s1.png",
        "content/spa/eye_mask4_s2.png",
        "content/makeup/tools/lipremover.png",
        "content/makeup/tools/blush_pink.png",
        "content/makeup/blusher_pink/1.png",
        "content/makeup/tools/blush_peach.png",
        "content/makeup/tools/blush_rose.png",
        "content/makeup/tools/blush_coral.png",
        "content/makeup/tools/rouge1.png",
        "content/makeup/rouge/1.png",
        "content/makeup/tools/rouge2.png",
        "content/makeup/tools/rouge3.png",
        "content/makeup/tools/rouge4.png",
        "content/makeup/tools/rouge5.png",
        "content/makeup/tools/rouge6.png",
        "content/makeup/tools/rouge7.png",
        "content/makeup/tools/rouge8.png",
        "content/makeup/tools/gloss1.png",
        "content/makeup/lip_gross/1.png",
        "content/makeup/tools/gloss2.png",
        "content/makeup/tools/gloss3.png",
        "content/makeup/tools/gloss4.png",
        "content/makeup/tools/gloss5.png",
        "content/makeup/tools/gloss6.png",
        "content/makeup/tools/gloss7.png",
        "content/makeup/tools/gloss8.png",
        "content/makeup/tools/hat.png",
        "content/makeup/tools/earring.png",
        "content/makeup/tools/perfume.png",
        "content/makeup/tools/necklace.png",
        "content/makeup/tools/comb2.png",
        "content/makeup/tools/finish.png",
        "content/public/point_1.png",
        "content/public/point_2.png",
    });
    return list;
}

MakeUpScene* MakeUpScene::create()
{
    return eng::createWith<MakeUpScene>();
}

bool MakeUpScene::init()
{
    if (!MakeUpLayer::initWithCSBFile("studio/make.csb")) return false;
    setName("MakeUpScene");
    if (_timeline) _timeline->play("out_1", false);
    setBackground("content/bg/necklace_bg.jpg");

    _buttonLayer = UIButtonLayer::create(UtilSet::getInstance()->isiPhoneSystem() ? "studio/btn.csb" : "studio/btn_5.csb", false);
    if (_buttonLayer) addToUILayer(_buttonLayer, 100, 0);

    _table = Sprite::create("content/table.png");
    if (_table) {
        // The picture is also the wardrobe rooms' grid cell: here it is stretched into a table
        // across the screen, as high as the tool bar stands above the bottom edge plus its tools.
        Size picture = _table->getContentSize();
        // An empty picture would make the divisions below divide by zero.
        if (picture.width > 0 && picture.height > 0) {
            // The table becomes 20 wider than the visible area, so that its side edges fall
            // outside the screen: a picture 330 wide on a 640 wide screen is scaled by 2.
            _table->setScaleX((Director::getInstance()->getVisibleSize().width + 20) / picture.width);
            _table->setScaleY(kTableHeight / picture.height);
        }
        _table->setAnchorPoint(Vec2(0.5f, 0));
        // With the anchor on its bottom edge and its own height below zero, the table starts just
        // under the screen; the first onEnterTransitionDidFinish moves it up by the same height.
        CMVisibleRect::setPosition(_table, 320, -tableHeight(), kBorderNone, kBorderBottom);
        addToUILayer(_table, 0, 0);
    }

    initToolPage();
    // Set after initToolPage, which first clears what the manager, shared by the whole program,
    // still holds.
    tools()->setToolClickCallback([this](Tool* tool) { toolClick(tool); });
    // The listener captures this scene, so it is kept for the destructor to remove.
    _cancelToolListener = getEventDispatcher()->addCustomEventListener(
        "cancel_current_tool", [this](EventCustom* event) { cancelCurrentTool(event); });
    enterAction();
    CMAudioUtil::playEffect("sound/makeup/makeup_guide.mp3");
    return true;
}

MakeUpScene::~MakeUpScene()
{
    // Goes first, so that no event can reach a scene that is half taken down.
    if (_cancelToolListener) getEventDispatcher()->removeEventListener(_cancelToolListener);
    // Nothing of the manager may point into this studio once it is gone.
    releaseToolManager();
    ArmatureDataManager::getInstance()->removeArmatureFileInfo(kArmatureFile);
    // These give back the references that initGridAndAdapter took.
    safeRelease(_badAdapter);
    safeRelease(_adapter);
    _adapter = nullptr;
    // The children must let go of their textures before the cache drops the unused ones.
    removeAllChildren();
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

// The bounding box includes the scale, so this is the height on the screen, not the picture's own.
// Without a table it is 0, and the entrance move then has no distance.
float MakeUpScene::tableHeight() const { return _table ? _table->getBoundingBox().size.height : 0; }

void MakeUpScene::onEnter()
{
    MakeUpLayer::onEnter();
    Analytics::sendScreenEvent("marvix2.0_core_makeup");
    CMAudioUtil::playBackGroundMusic("sound/bg/make&cake.mp3");
}

void MakeUpScene::onEnterTransitionDidFinish()
{
    MakeUpLayer::onEnterTransitionDidFinish();
    // The entrance plays once; coming back to this scene from another one must not move the table
    // up a second time.
    if (!_firstEnter) return;
    _firstEnter = false;
    CMAudioUtil::playEffect("sound/ui/Notification_blip.mp3");
    if (_toolPage) {
        // The bar was left on page 10 by initToolPage and now runs back to page 1 within a second,
        // passing all its tools before the player. Touches stay locked until it arrives, so that a
        // press cannot disturb the scroll.
        _toolPage->setTouchLock(true);
        ToolPageControl* bar = _toolPage;
        _toolPage->scrollToPage(1, 1.0f, [bar](int) { bar->setTouchLock(false); });
    }
    if (_buttonLayer) _buttonLayer->playEnterAction();
    if (_table) _table->runAction(EaseSineIn::create(MoveBy::create(0.3f, Vec2(0, tableHeight()))));
}

void MakeUpScene::onExit() { MakeUpLayer::onExit(); }

// The face

void MakeUpScene::initModel()
{
    // The armature "make" can only be created once its file is registered; the destructor removes
    // the registration.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(kArmatureFile);
    _model = Armature::create("make");
    // _model stays null after a failure, so code that uses the face has to check it first.
    if (!_model) {
        logError("MakeUpScene::initModel: the armature 'make' of %s did not load", kArmatureFile);
        return;
    }
    _model->setScale(kFaceScale);
    StageHelper::getInstance()->setBonesBlendFuncAlpha(_model);
    // At the visible area's centre line on every screen shape.
    CMVisibleRect::setPositionAdapted(_model, 320, 360, kBorderNone, kBorderNone);
    addToContentLayer(_model, -1, 0);
    // The face starts bare: these bones stay hidden until make-up is put on them.
    for (const char* bone :
         {"brow_1", "eyelash_1", "eyeliner_1", "eye_shadow_1", "eye_shadow_2", "lip_gross_1", "rouge_1", "blusher_1"})
        StageHelper::getInstance()->hideBone(_model, bone);
}

void MakeUpScene::replaceModel()
{
    // Pairs of a bone and the picture it gets. Both eye shadow bones share one picture, and the
    // bone h_eye_1 takes the contact lens.
    static const std::pair<const char*, const char*> kSkins[] = {
        {"rouge_1", "rouge_1"},           {"lip_gross_1", "lip_gross_1"},       {"blusher_1", "blusher_1"},
        {"eye_shadow_1", "eye_shadow_1"}, {"eye_shadow_2", "eye_shadow_1"},     {"h_eye_1", "contact_lens_1"},
        {"eyelash_1", "eyelash_1"},       {"eyeliner_1", "eyeliner_1"},         {"h_eyelash", "h_eyelash"}};
    for (const auto& skin : kSkins) changeBoneSkin(skin.first, std::string("content/makeup/hair_b/") + skin.second + ".png");
    if (!_model) return;
    // Display index -1 shows nothing, so these bones are emptied after the skins were set. A name
    // the armature does not have is skipped.
    for (const char* name : {"contact_lens_1", "lip_gross_1", "rouge_1", "headwear_1", "earrings_1", "necklace_1", "hair1_1", "brow"})
        if (Bone* bone = _model->getBone(name)) bone->changeDisplayWithIndex(-1, true);
}

void MakeUpScene::initSaveBoneNames(std::vector<std::string>& names)
{
    for (const char* name : {"brow_1", "eye_shadow_1", "blusher_1", "rouge_1", "eyelash_1", "eyeliner_1", "blusher_1", "lip_gross_1"})
        names.push_back(name);
    setMakeUpSizeAndScale(Size(512, 512), 1.0f);
}

Sprite* MakeUpScene::saveEyeShadow(float x, float y)
{
    // saveMakeUpSprite draws the bones listed in _saveBoneNames. The list is swapped for the eye
    // bones during this one call and put back afterwards, or the next full picture would hold the
    // eyes alone.
    std::vector<std::string> listed = _saveBoneNames;
    _saveBoneNames = {"eye_shadow_1", "eye_shadow_2", "eyelash_1", "eyeliner_1"};
    Sprite* picture = saveMakeUpSprite(x, y);
    _saveBoneNames = listed;
    return picture;
}

void MakeUpScene::beforeExitScene(const std::function<void()>& callback)
{
    CMAudioUtil::playEffect("sound/ui/Notification_blip.mp3");
    // The call-back runs at once, with no wait for the sound; an empty one is allowed.
    if (callback) callback();
}

void MakeUpScene::gotoDressScene()
{
    Sprite* picture = saveMakeUpSprite(6.5f, 76);
    if (!picture) {
        log("_makeSprite is NULL : ERROR in MakeUpScene::gotoDressScene");
    } else {
        picture->retain();
        GameData::getInstance()->setMakeUpSprite(picture);
    }
    // Reached with or without a picture: a failed save is logged but does not keep the player
    // here.
    showNoRewardAdDialogs();
}

void MakeUpScene::showNoRewardAdDialogs() { DressChooser::show(this, "btn_close_inMake"); }

// The tool bar

void MakeUpScene::initToolPage()
{
    ToolManager* manager = tools();
    // The manager may still hold tools and call-backs of an earlier scene. They are cleared before
    // this scene's content layer is registered and its own tools are loaded.
    manager->clear(true);
    manager->clearToolfnCall();
    manager->registerManager(getContentLayer(), 50);
    ToolPageControl* bar = loadTools("content/makeup/MakeConfig.csv", 100, 0);
    // Without a bar _toolPage stays null, and isTool then answers false for every place.
    if (!bar) return;
    _toolPage = bar;
    bar->setAnchorPoint(Vec2(0.5f, 0));
    bar->setIndicate("content/public/point_1.png", "content/public/point_2.png");
    CMVisibleRect::setPositionAdapted(bar, 320, 120, kBorderNone, kBorderBottom);
    addToUILayer(bar, 100, 0);
    // Start on page 10, so that the entrance has pages to scroll back through.
    bar->setPage(10);
    // Play scripts and tests press a tool by its place.
    for (int page = 1; page <= bar->getPageCount(); ++page)
        for (int index = 1; Tool* tool = bar->getTool(page, index); ++index)
            tool->setName(formatString("tool_%d_%d", page, index));
    char tag[32];
    // Each prefix is also the format, giving the tags rouge_1 to rouge_8 and lip_gross_1 to
    // lip_gross_8.
    for (const char* prefix : {"rouge_%d", "lip_gross_%d"}) {
        for (int i = 1; i <= 8; ++i) {
            snprintf(tag, sizeof tag, prefix, i);
            Tool* tool = bar->getTool(std::string(tag));
            // The result is null both for a missing tool and for one with another kind of logic;
            // either is logged and skipped, and the other colours are still set up.
            auto* logic = tool ? dynamic_cast<Logic_MakeUp*>(tool->getLogic()) : nullptr;
            if (!logic) {
                logError("MakeUpScene::initToolPage: no colour tool '%s' with a make-up logic", tag);
                continue;
            }
            // The colour tools have no item panel to choose from, so each gets its fixed item
            // number here: rouge_3 works with item 3.
            logic->updateIndex(static_cast<long>(i));
            logic->clearResults();
        }
    }
}

bool MakeUpScene::isTool(Tool* tool, int page, int index) const
{
    // getTool may give null for a place that does not exist, and a null tool would then compare
    // equal to it.
    if (!tool || !_toolPage) return false;
    return _toolPage->getTool(page, index) == tool;
}

bool MakeUpScene::isPanelTool(Tool* tool) const
{
    for (const ToolPlace& place : kPanelTools)
        if (isTool(tool, place.page, place.index)) return true;
    return false;
}

// Only a test, which changes no index: true for the tools 2 to 8 on page 7. changeLipRougeIndex
// does the same for page 8.
bool MakeUpScene::changeRougeIndex(Tool* tool) const
{
    for (int i = 2; i <= 8; ++i)
        if (isTool(tool, 7, i)) return true;
    return false;
}

bool MakeUpScene::changeLipRougeIndex(Tool* tool) const
{
    for (int i = 2; i <= 8; ++i)
        if (isTool(tool, 8, i)) return true;
    return false;
}

// The remainder picks an entry from 0 to size - 1, so with three files a random value of 7 plays
// the second one. The pool must not be empty, as the remainder by zero is undefined.
void MakeUpScene::playPool(const Pool& pool, float delay) { playEffects(pool[std::rand() % pool.size()], delay); }

// Starts the voice line that fits the tool. The checks are not exclusive: the tool at (2, 2) goes
// to the base layer first and then also gets a line from kPoolB. If several lines are asked for,
// playEffects lets the first through and drops the rest.
void MakeUpScene::toolBegin(Tool* tool)
{
    if (isPanelTool(tool))
        MakeUpLayer::toolBegin(tool);
    else if (changeRougeIndex(tool) || changeLipRougeIndex(tool))
        playPool(kPoolA, 3.0f);

    if (isTool(tool, 2, 2)) playPool(kPoolB, 3.0f);
    if (isTool(tool, 2, 3)) playPool(kPoolC, 3.0f);
    if (isTool(tool, 3, 2)) playPool(kPoolD, 3.0f);

    // True if the tool is at one of the given indices of the page; the order of the indices does
    // not matter.
    auto onPage = [&](int page, std::initializer_list<int> indices) {
        for (int index : indices)
            if (isTool(tool, page, index)) return true;
        return false;
    };
    if (isTool(tool, 3, 3))
        playPool(kPoolE, 3.0f);
    else if (onPage(4, {9, 6, 7, 8}))
        playPool(kPoolF, 3.0f);
    else if (onPage(5, {5, 2, 3, 4}))
        playPool(kPoolG, 3.0f);
    else if (onPage(6, {5, 2, 3, 4}))
        playPool(kPoolH, 3.0f);
}

// Speaks when a tool is put down. The tools 2 to 5 on pages 5 and 6 also ask for a line in
// toolBegin, which blocks others for 3 s, so the thanks is heard only after a longer use.
void MakeUpScene::toolEnd(Tool* tool)
{
    if (isTool(tool, 2, 1) || isTool(tool, 2, 2)) {
        playPool(kPoolI, 3.0f);
        return;
    }
    for (int page : {5, 6})
        for (int index : {5, 2, 3, 4})
            if (isTool(tool, page, index)) {
                playEffects(kThanks, 4.0f);
                return;
            }
}

// Handles a press by place: (10, 3) leaves for the dress scene, the panel tools belong to the base
// layer, and (4, 2) to (4, 5) choose a lash style. Other tools need nothing here.
void MakeUpScene::toolClick(Tool* tool)
{
    if (isTool(tool, 10, 3)) {
        gotoDressScene();
        return;
    }
    if (isPanelTool(tool)) {
        MakeUpLayer::toolClick(tool);
        return;
    }
    // The style counts from 0 while the places start at 2, so the tool at (4, 4) gives style 2.
    for (int style = 0; style < 4; ++style)
        if (isTool(tool, 4, 2 + style)) {
            changeEyeLashes(tool, style);
            return;
        }
}

// Plays one line at a time: a call made while _voiceReady is false is dropped, not queued. The
// delay counts from the start of the sound, so it should be at least as long as the sound to keep
// lines from overlapping.
void MakeUpScene::playEffects(const std::string& file, float delay)
{
    if (!_voiceReady) return;
    _voiceReady = false;
    CMAudioUtil::playEffect(file, false);
    // The action runs on this scene itself, so it cannot outlive the object it captures.
    runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this] { _voiceReady = true; })));
}

void MakeUpScene::cancelCurrentTool(EventCustom* event)
{
    // The event must carry a Tool as its user data, since the cast does not check it. No event, no
    // tool or no particles means there is nothing to cancel.
    auto* tool = event ? static_cast<Tool*>(event->getUserData()) : nullptr;
    OperateLogic* logic = tool ? tool->getLogic() : nullptr;
    if (!logic || !logic->getParticleSystem()) return;
    logic->getParticleSystem()->setVisible(false);
    // This stops every effect, a spoken line included, yet _voiceReady still comes back only after
    // its full delay.
    CMAudioUtil::stopAllEffect();
}

void MakeUpScene::pageChange(int page)
{
    MakeUpLayer::pageChange(page);
    if (!_model) return;
    float scale = _model->getScale();
    // Pages 1 to 8 show the face at full size and later pages show it smaller. The scale test
    // keeps a turn within one group, such as 9 to 10, from starting the same scaling again.
    if (page > 8 && scale == kFaceScale)
        _model->runAction(ScaleTo::create(0.25f, kFaceScaleSmall));
    else if (page <= 8 && scale == kFaceScaleSmall)
        _model->runAction(ScaleTo::create(0.25f, kFaceScale));
}

// The item panels

void MakeUpScene::initGridAndAdapter()
{
    Size visible = Director::getInstance()->getVisibleSize();
    _goodPanel = Sprite::create("studio/studio_ui/make/make_popup_good.png");
    _badPanel = Sprite::create("studio/studio_ui/make/make_popup_bad.png");
    if (!_goodPanel || !_badPanel) {
        logError("MakeUpScene::initGridAndAdapter: the item panels' pictures did not load; no item panels");
        // The panels are used as a pair. With both pointers null, showGrid and hideGrid leave them
        // alone.
        _goodPanel = _badPanel = nullptr;
        return;
    }
    Size good = _goodPanel->getContentSize();
    Size bad = _badPanel->getContentSize();
    // Builds the grid of one panel. The tag is what tells itemClick from which panel, and so from
    // which set, an item was tapped.
    auto makeGrid = [this](Sprite* panel, const Size& size, const Vec2& at, int tag) {
        GridView* grid = GridView::create(size);
        grid->setAnchorPoint(Vec2(0, 0.5f));
        grid->setPosition(at);
        grid->setDirection(1, 1);
        grid->setVSpace(10);
        grid->setOnItemClick([this](GridView* g, int index) { itemClick(g, index); });
        grid->setTag(tag);
        // Hidden with its panel: an empty grid on screen would swallow presses.
        grid->setVisible(false);
        panel->addChild(grid, 50);
        return grid;
    };

    _goodPanel->setAnchorPoint(Vec2(0, 0.5f));
    // The anchor is on the left edge and the position on the screen's right edge, so the panel
    // waits just outside. The other panel mirrors this with its right edge at 0.
    CMVisibleRect::setPositionAdapted(_goodPanel, visible.width, 480, kBorderRight, kBorderNone);
    _goodPanel->setVisible(false);
    addToUILayer(_goodPanel, 0, 0);
    // A grid or adapter that already exists is kept, so a second call does not make another.
    if (!_gridView)
        _gridView = makeGrid(_goodPanel, Size(good.width - 20, good.height - 35), Vec2(good.width, good.height / 2), kGoodGridTag);
    if (!_adapter) {
        _adapter = IapRewardAdapter::createR(_gridView, "ui/item_border.png");
        safeRetain(_adapter);
    }

    _badPanel->setAnchorPoint(Vec2(1, 0.5f));
    CMVisibleRect::setPositionAdapted(_badPanel, 0, 480, kBorderLeft, kBorderNone);
    _badPanel->setVisible(false);
    addToUILayer(_badPanel, 0, 0);
    if (!_badGrid)
        _badGrid = makeGrid(_badPanel, Size(bad.width + 20, bad.height - 35), Vec2(good.width, bad.height / 2), kBadGridTag);
    if (!_badAdapter) {
        _badAdapter = IapRewardAdapter::createR(_badGrid, "ui/item_border.png");
        safeRetain(_badAdapter);
        // Puts the stored items of the second set back on the face. An index of -1 means that
        // nothing is stored for the key. The qualified name calls the base layer's changeClothes,
        // not the one of this class.
        for (const char* key : {"hair_b", "headwear_b", "necklace_b", "earrings_b"}) {
            long index = GameData::getInstance()->getDressTypeIndex(key);
            if (index != -1) MakeUpLayer::changeClothes(key, static_cast<int>(index));
        }
    }
}

// Slides both panels in. Running actions are stopped and the start positions set anew each time,
// because MoveBy is relative: a slide cut off halfway would otherwise leave its offset in the next
// one. Each grid appears 0.3 s later, when its panel, which needs 0.15 s, has come to rest.
void MakeUpScene::showGrid()
{
    CMAudioUtil::playEffect(kPanelSound);
    if (_buttonLayer && _buttonLayer->isOpenNow()) _buttonLayer->playUIAction("out", false);
    if (_gridView && _goodPanel) {
        _goodPanel->stopAllActions();
        _gridView->stopAllActions();
        Size panel = _goodPanel->getContentSize();
        CMVisibleRect::setPositionAdapted(_goodPanel, 640, 480, kBorderRight, kBorderNone);
        // The grid was made 20 narrower than the panel. For a panel 200 wide it starts at 205 and
        // moves left by 180, which leaves it at 25 inside the panel.
        _gridView->setPosition(Vec2(panel.width + 5, panel.height / 2));
        _goodPanel->runAction(Sequence::create(Show::create(), MoveBy::create(kSlide, Vec2(-panel.width, 0))));
        GridView* grid = _gridView;
        _gridView->runAction(Sequence::create(DelayTime::create(0.3f), Show::create(),
                                              MoveBy::create(kSlide, Vec2(-grid->getViewSize().width, 0)),
                                              CallFunc::create([grid] {
                                                  // The list starts from its far end and runs back to
                                                  // the first item in half a second.
                                                  grid->setContentOffset(grid->getMaxOffset());
                                                  grid->scrollToLeftAndTop(0.5f, true);
                                              })));
    }
    if (_badGrid && _badPanel) {
        _badPanel->stopAllActions();
        _badGrid->stopAllActions();
        Size panel = _badPanel->getContentSize();
        // The way in depends on the width of the other panel; the panel's own width stands in if
        // there is none.
        float goodWidth = _goodPanel ? _goodPanel->getContentSize().width : panel.width;
        CMVisibleRect::setPositionAdapted(_badPanel, 25, 480, kBorderLeft, kBorderNone);
        // The grid was made 20 wider than this panel and moves right by half its width: for a
        // panel 200 wide it goes from -100 by 110 to 10.
        _badGrid->setPosition(Vec2(-panel.width / 2, panel.height / 2));
        _badPanel->runAction(Sequence::create(Show::create(), MoveBy::create(kSlide, Vec2(goodWidth - 40, 0))));
        GridView* grid = _badGrid;
        _badGrid->runAction(Sequence::create(DelayTime::create(0.3f), Show::create(),
                                             MoveBy::create(kSlide, Vec2(grid->getViewSize().width / 2, 0)),
                                             CallFunc::create([grid] {
                                                 grid->setContentOffset(grid->getMaxOffset());
                                                 grid->scrollToLeftAndTop(0.5f, true);
                                             })));
    }
}

// Slides both panels out and hides them. This needs both panel pictures, as the left grid is put
// back by the right panel's width.
void MakeUpScene::hideGrid()
{
    if (!_goodPanel || !_badPanel) return;
    Size good = _goodPanel->getContentSize();
    Size bad = _badPanel->getContentSize();
    if (_gridView) {
        _goodPanel->stopAllActions();
        _gridView->stopAllActions();
        Sprite* panel = _goodPanel;
        GridView* grid = _gridView;
        grid->runAction(Sequence::create(MoveBy::create(kSlide, Vec2(good.width, 0)), Hide::create()));
        // The start position is restored only after Hide, so the jump is not seen. If showGrid
        // interrupts this sequence the step is lost, which does no harm, because showGrid sets the
        // positions itself.
        panel->runAction(Sequence::create(MoveBy::create(kSlide, Vec2(grid->getViewSize().width, 0)), Hide::create(),
                                          CallFunc::create([panel, grid, good] {
                                              CMVisibleRect::setPositionAdapted(panel, 640, 480, kBorderRight, kBorderNone);
                                              grid->setPosition(Vec2(good.width, good.height / 2));
                                          })));
    }
    if (_badGrid) {
        _badPanel->stopAllActions();
        _badGrid->stopAllActions();
        Sprite* panel = _badPanel;
        GridView* grid = _badGrid;
        grid->runAction(Sequence::create(MoveBy::create(kSlide, Vec2(-bad.width - 50, 0)), Hide::create()));
        panel->runAction(Sequence::create(MoveBy::create(kSlide, Vec2(-grid->getViewSize().width - 50, 0)), Hide::create(),
                                          CallFunc::create([panel, grid, good, bad] {
                                              CMVisibleRect::setPositionAdapted(panel, -10, 480, kBorderNone, kBorderNone);
                                              grid->setPosition(Vec2(good.width, bad.height / 2));
                                          })));
    }
}

void MakeUpScene::changeGridData(const std::string& type)
{
    if (!_adapter || !_badAdapter) {
        log("Assert failed: %s", "数据适配器Apdapter未初始化");
        return;
    }
    // Either key of a pair fills both panels: "hair" and "hair_b" both give the base "hair", so
    // the right panel gets "hair" and the left one "hair_b".
    std::string base = baseKey(type);
    auto* good = static_cast<IAPAdapter*>(_adapter);
    good->setData(getIconData(base), base);
    good->refresh();
    _badAdapter->setData(getIconData(base + "_b"), base + "_b");
    _badAdapter->refresh();
    // While the default of these two categories is still pending, the item marked is the one that
    // belongs to the current model. Once the player has picked one, the adapter marks its own
    // default.
    if ((base == "hair" && _hairDefaultPending) || (base == "h_eye" && _eyeDefaultPending))
        setDefaultChooseByModelID(GameData::getInstance()->getModelId());
    else
        good->defaultChoose();
}

// The models are spread over both panels: 1 and 2 are the items 1 and 2 on the right, and from 3
// on the count starts again on the left, so model 4 is item 2 there.
void MakeUpScene::setDefaultChooseByModelID(int id)
{
    if (id == 1 || id == 2) {
        if (_adapter) _adapter->setChoose(id);
    } else if (_badAdapter) {
        _badAdapter->setChoose(id - 2);
    }
}

// Applies a tapped item to the tool whose panel is open; without such a tool the tap is ignored.
// The tool's category is brought in line with the tapped panel first, because all later steps
// build on it.
void MakeUpScene::itemClick(GridView* grid, int index)
{
    if (!_panelTool || !grid) return;
    Tool* tool = _panelTool;
    std::string category = tool->getToolBean().targetPath;
    if (category == "hair") _hairDefaultPending = false;
    if (category == "contact_lens") _eyeDefaultPending = false;

    // The two sets live under different keys. A tap on the left turns "hair" into "hair_b", and a
    // later tap on the right cuts the last two characters off again.
    std::string switched = category;
    bool endsInB = !category.empty() && category.back() == 'b';
    if (grid->getTag() == kBadGridTag && !endsInB)
        switched = category + "_b";
    else if (grid->getTag() == kGoodGridTag && category.size() > 1 && endsInB)
        switched = category.substr(0, category.size() - 2);
    if (switched != category) {
        // The bean is changed as a copy and handed back through setLogicData, so that the tool's
        // logic also learns the new category.
        ToolBean bean = tool->getToolBean();
        bean.targetPath = switched;
        tool->setLogicData(bean);
        category = switched;
    }

    IAPAdapter* tapped = grid->getTag() == kBadGridTag ? static_cast<IAPAdapter*>(_badAdapter) : _adapter;
    IAPAdapter* other = tapped == _adapter ? static_cast<IAPAdapter*>(_badAdapter) : _adapter;
    // The item is marked in the tapped panel and the other panel is set to 0, so that the two do
    // not both keep a choice.
    if (tapped) tapped->setChoose(index);
    if (other) other->setChoose(0);
    CMAudioUtil::playEffect(kItemSound);

    // Two kinds of tools end here. One with a make-up logic only takes the item number and is then
    // used on the face by the player; any other puts the item on at once through changeClothes.
    if (auto* logic = dynamic_cast<Logic_MakeUp*>(tool->getLogic())) {
        logic->updateIndex(static_cast<long>(index));
        if (contains(category, "eye_shadow")) changeEyeShadow(category, index);
        // While the tool is busy with an action, only the number changes and no effect is started.
        if (!tool->isActionLock())
            tools()->executeEffect(tool, tool->getClickState(), tools()->getClickNames(), true);
        return;
    }
    changeClothes(category, index);
    // The search is for a part of the key, so each test covers both sets, for example "hair" and
    // "hair_b".
    if (contains(category, "contact_lens"))
        playPool(kLensPool, 4.0f);
    else if (contains(category, "hair"))
        playPool(kHairPool, 4.0f);
    else if (contains(category, "headwear") || contains(category, "earrings") || contains(category, "necklace"))
        playPool(kJewelPool, 4.0f);
}

void MakeUpScene::putPiece(Bone* bone, const std::string& file) { changeBoneSkin(bone->getName(), file); }

// Puts an item on the face and stores the choice in GameData. Hair has its own branch, because it
// comes either as one picture or as a top and a back piece; other types fill numbered bones. A
// bone for which the item has no picture is emptied.
void MakeUpScene::changeClothes(const std::string& type, int index)
{
    if (!_model) {
        log("没有初始化MakeUp界面的模特...");
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    auto exists = [files](const std::string& file) { return !file.empty() && files->isFileExist(file); };
    if (type == "hair" || type == "hair_b") {
        GameData::getInstance()->setMakeUpData(type, index);
        Bone* one = _model->getBone("hair1_1");
        Bone* top = _model->getBone("hair2_1");
        Bone* back = _model->getBone("hair2_2");
        // Item 3 of "hair_b" is looked for as hair_b/3.png first; if that is missing, 3_1.png and
        // 3_2.png go on the top and back bones.
        std::string single = formatString("content/makeup/%s/%ld.png", type.c_str(), static_cast<long>(index));
        if (exists(single) && one) {
            putPiece(one, single);
            // One-piece hair replaces both pieces, which would otherwise still show around it.
            if (top && back) {
                top->changeDisplayWithIndex(-1, true);
                back->changeDisplayWithIndex(-1, true);
            }
        } else {
            Bone* bones[] = {top, back};
            for (int n = 1; n <= 2; ++n) {
                std::string piece = formatString("content/makeup/%s/%lu_%d.png", type.c_str(), static_cast<unsigned long>(index), n);
                if (!bones[n - 1] || !one) continue;
                if (!exists(piece)) {
                    // No such piece: nothing of an earlier item may stay on its bone.
                    bones[n - 1]->changeDisplayWithIndex(-1, true);
                    continue;
                }
                putPiece(bones[n - 1], piece);
                // The other way round, a placed piece clears the one-piece hair. This happens only
                // once a piece was found, so an item without any files leaves that bone as it was.
                one->changeDisplayWithIndex(-1, true);
            }
        }
    } else {
        std::string base = baseKey(type);
        std::string root = getMakeUpRootPath();
        // Walks the bones base_1, base_2 and so on until the armature has no next one. For
        // "earrings_b" and index 2, earrings_1 gets 2_1.png, or 2.png if that is missing, and
        // earrings_2 gets 2_2.png or is emptied. The bone names come from the base key, the folder
        // from the full one.
        for (int n = 1;; ++n) {
            Bone* bone = _model->getBone(formatString("%s_%d", base.c_str(), n));
            if (!bone) break;
            // Stored inside the loop, so a type without any bone leaves no choice behind.
            GameData::getInstance()->setMakeUpData(type, index);
            std::string piece = formatString("%s/%s/%ld_%d.png", root.c_str(), type.c_str(), static_cast<long>(index), n);
            std::string single = formatString("%s/%s/%ld.png", root.c_str(), type.c_str(), static_cast<long>(index));
            if (exists(piece))
                putPiece(bone, piece);
            else if (n == 1 && exists(single))
                putPiece(bone, single);
            else
                // No piece for this bone: nothing of an earlier item may stay on it.
                bone->changeDisplayWithIndex(-1, true);
        }
    }
    // Only after the swap are the pictures of the earlier item free to be dropped.
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

// Gives the eye shadow brush a picture in the chosen colour. The two sets of a kind share one tool
// and differ in the folder: index 4 of "eye_shadow_b" gives the tool at (3, 2)
// eye_shadow_brush4_u.png from eye_shadow_brush_b.
void MakeUpScene::changeEyeShadow(const std::string& type, int index)
{
    struct Brush {
        const char* type;
        ToolPlace place;
        const char* format;
    };
    static const Brush kBrushes[] = {
        {"bling_eye_shadow", {3, 3}, "content/makeup/bling_eye_shadow_brush/eye_shadow_brush%d_u.png"},
        {"bling_eye_shadow_b", {3, 3}, "content/makeup/bling_eye_shadow_brush_b/eye_shadow_brush%d_u.png"},
        {"eye_shadow", {3, 2}, "content/makeup/eye_shadow_brush/eye_shadow_brush%d_u.png"},
        {"eye_shadow_b", {3, 2}, "content/makeup/eye_shadow_brush_b/eye_shadow_brush%d_u.png"}};
    for (const Brush& brush : kBrushes) {
        // The whole key must match here, since "eye_shadow" is also a part of the other three. A
        // key not in the table changes nothing.
        if (type != brush.type) continue;
        Tool* tool = _toolPage ? _toolPage->getTool(brush.place.page, brush.place.index) : nullptr;
        if (!tool) {
            logError("MakeUpScene::changeEyeShadow: no brush at (%d, %d)", brush.place.page, brush.place.index);
            return;
        }
        tool->updateUseImg(formatString(brush.format, index));
        return;
    }
}

// Sets the four lash brushes at (4, 6) to (4, 9) to one style, counted from 0. The pressed tool
// itself is not needed.
void MakeUpScene::changeEyeLashes(Tool*, int style)
{
    playEffects("sound/tool/select7.mp3", 4.0f);
    for (int i = 0; i < 4; ++i) {
        Tool* tool = _toolPage ? _toolPage->getTool(4, 6 + i) : nullptr;
        if (!tool) {
            logError("MakeUpScene::changeEyeLashes: no lash brush at (4, %d)", 6 + i);
            continue;
        }
        tool->updateSelectImg(formatString("makeup/eye_lashes/eye_lashes%d_d.png", style + 1));
        // Each style has four brush pictures in a row: style 2 gives the brushes the pictures 9 to
        // 12, while the select picture and the item number are 3 for all four.
        tool->updateUseImg(formatString("makeup/eye_lashes/eye_lashes%d.png", 4 * style + i + 1));
        if (auto* logic = dynamic_cast<Logic_MakeUp*>(tool->getLogic())) logic->updateIndex(static_cast<long>(style + 1));
    }
}
