/*
 * Runs a dressing room: a column of category check boxes opens a sliding panel of items, and a
 * tapped item is put on the model's bones. A check box click loads the category's icons into the
 * adapter and slides the panel in; a grid click goes through itemClick to changeClothes, which
 * skins the bones and then applies the rules between dress, top and bottoms. The layout's timeline
 * moves the column, and most input is ignored while it plays. Leaving renders the model into
 * GameData before the next scene is entered. The adapter, the model and several widgets may be
 * null, so code that uses them tests first.
 */
#include "Classes/scene/DressUpScene.h"

#include "Classes/manage/GameController.h"
#include "Classes/manage/GameData.h"
#include "Classes/util/IapRewardAdapter.h"
#include "Classes/util/UIButtonLayer.h"
#include "Classes/util/UtilSet.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Bone.h"
#include "engine/studio/Skin.h"
#include "engine/studio/Timeline.h"
#include "kit/bridges/Analytics.h"
#include "kit/grid/GridView.h"
#include "kit/util/BoneSkin.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"
#include "kit/util/FileUtility.h"

#include <cstdlib>

using namespace eng;

// Each name is part of two picture paths in roomPictures, cb_name.png and cb_name_on.png, so a new
// name needs both files.
const std::vector<std::string> btnName2 = {"hair", "headwear", "necklace", "earrings", "top",
                                           "bottoms", "dress", "bag", "shoes", "costume"};

namespace {

constexpr int kTopZ = 65534;
constexpr int kParticleZ = 110;
constexpr int kGridTag = 11101;
constexpr float kPanelSlide = 0.2f;
// How far beyond the right edge the closed panel is parked. The slide in showGrid and hideGrid
// covers the panel's width plus this gap, so all three places must agree.
constexpr float kPanelGap = 55.f;
const char* const kSelectSound = "sound/tool/select7.mp3";

// Plain substring test, so "dress" also matches any longer key that has it inside.
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool containsAny(const std::string& text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (contains(text, p)) return true;
    return false;
}

} // namespace

// When the layer cannot be made the scene is still returned, just empty.
Scene* DressUpScene::scene()
{
    Scene* scene = Scene::create();
    if (DressUpScene* layer = DressUpScene::create()) scene->addChild(layer);
    return scene;
}

// Lists the files the room needs: shared pictures around the model pictures supplied by the
// caller. The "on" variants are the check boxes' selected state, so ten categories add twenty
// files.
std::vector<std::string> DressUpScene::roomPictures(const std::vector<std::string>& modelPictures)
{
    std::vector<std::string> list = {"studio/studio_ui/dress/column.png"};
    for (const std::string& name : btnName2) {
        list.push_back("studio/studio_ui/dress/cb_" + name + ".png");
        list.push_back("studio/studio_ui/dress/cb_" + name + "_on.png");
    }
    for (const char* file : {"studio/studio_ui/dress/return.png", "studio/studio_ui/dress/btn_up.png",
                             "studio/studio_ui/dress/btn_down.png"})
        list.emplace_back(file);
    list.insert(list.end(), modelPictures.begin(), modelPictures.end());
    for (const char* file : {"studio/studio_ui/dress/dress_pop_2.png", "content/bg/dressup/dress_bg.png",
                             "studio/ui/public/btn_next.png"})
        list.emplace_back(file);
    return UIButtonLayer::withPictures(std::move(list));
}

const std::vector<std::string>& DressUpScene::pictures()
{
    // Built on the first call and kept, which is why a reference can be returned.
    static const std::vector<std::string> list = roomPictures({
        "studio/animation/dress1/stage.png",
        "studio/animation/dress1/empty.png",
        "studio/animation/dress1/body.png",
        "studio/animation/dress1/shoes.png",
        "studio/animation/dress1/bottoms.png",
        "studio/animation/dress1/top.png",
        "studio/animation/dress1/head.png",
        "studio/animation/dress1/face.png",
        "studio/animation/dress1/hair.png",
    });
    return list;
}

DressUpScene* DressUpScene::create()
{
    return eng::createWith<DressUpScene>();
}

DressUpScene::~DressUpScene()
{
    _sideWidgets.clear();
    _putOnSounds.clear();
    // Balances the retain made in initGridAndAdapter.
    if (_adapter) _adapter->release();
}

// Only a failing base or layout stops the room. A missing button, scroll view or button layer is
// logged or skipped and the room opens without it.
bool DressUpScene::init()
{
    setName(roomName());
    if (!DressLayer::initWithCSBFile("dress_table.csb")) return false;
    setBackground("content/bg/dressup/dress_bg.png");
    // initUi is the fallback for when initUiInGrid reports that it did not set up the controls.
    if (!initUiInGrid()) initUi();
    _buttonLayer = UIButtonLayer::create(UtilSet::getInstance()->isiPhoneSystem() ? "btn.csb" : "btn_5.csb", false);
    if (_buttonLayer) addToUILayer(_buttonLayer, 100, 0);
    if (_scrollView) {
        Size size = _scrollView->getContentSize();
        // Runs after the controls are set up, since that is where _scrollView is found.
        _scrollView->setContentSize(Size(size.width + 100, size.height));
    }
    _btnUp = findViewByName<ui::Button>(_root, "btn_up");
    if (!_btnUp) logError("%s: the layout has no button 'btn_up'", roomName());
    initRandMusic();
    return true;
}

void DressUpScene::initUi()
{
    ui::Button* next = ui::Button::create("ui/public/btn_next.png");
    if (next) {
        next->setAnchorPoint(Vec2(0.5f, 0.5f));
        next->setName("btn_next");
        next->addTouchEventListener(
            [this](Ref* sender, ui::Widget::TouchEventType type) { setTouchNextbtnCallBack(sender, type); });
        CMVisibleRect::setPosition(next, 20, 120, kBorderRight, kBorderTop);
        addToUILayer(next, kTopZ, 0);
    }
    _scrollView = findViewByName<ui::ScrollView>(_root, "dress_ScrollView");
    if (_scrollView) _scrollView->setScrollBarEnabled(false);
    else logError("%s: the layout has no scroll view 'dress_ScrollView'", roomName());
}

// Appends to the list, so a second call would enter each sound twice.
void DressUpScene::initRandMusic()
{
    for (const char* file : {"dress_bottom.mp3", "dress_bottom2.mp3", "dressup_top1.mp3", "dressup_top2.mp3",
                             "dressup_dress.mp3", "dressup_hairwear.mp3", "dressup_necklace.mp3", "dressup_shoes.mp3",
                             "dressup_accessory1.mp3", "dressup_accessory2.mp3", "dressup_dressbad.mp3"})
        _putOnSounds.push_back(std::string("sound/model/Dress/") + file);
}

void DressUpScene::initModel()
{
    loadModel();
    // The room opens without a dress.
    if (_boneDress1) _boneDress1->changeDisplayWithIndex(-1, true);
}

void DressUpScene::loadModel()
{
    // Cleared first, so a failed load leaves null and not the earlier model. The bones are looked
    // up only after success.
    _model = nullptr;
    ArmatureDataManager* data = ArmatureDataManager::getInstance();
    // The old entry goes before the file is read again, so the data registered afterwards comes
    // from this room's own file.
    data->removeArmatureFileInfo(armatureFile());
    // Without its own file "tm" could be the other room's model.
    if (data->addArmatureFileInfo(armatureFile())) _model = Armature::create("tm");
    if (!_model) {
        logError("%s: the model 'tm' of '%s' could not be made", roomName(), armatureFile());
        return;
    }
    CMVisibleRect::setPosition(_model, Vec2(320, 480), kBorderNone, kBorderNone);
    addToContentLayer(_model, 0, 0);
    findModelBones();
}

// Bones are looked up by name, and a missing one is logged without stopping the room. The last two
// calls drop their result: they exist for the log message alone.
void DressUpScene::findModelBones()
{
    auto required = [this](const char* name) {
        Bone* found = _model->getBone(name);
        if (!found) logError("%s: the model has no bone '%s'", roomName(), name);
        return found;
    };
    _boneMake = required("make");
    _boneDress1 = required("dress_1");
    // The outfit rules' bones.
    required("top_1");
    required("bottoms_1");
}

// Gives null both for an unknown bone and while there is no model, so callers need a single test.
Bone* DressUpScene::bone(const std::string& name) const { return _model ? _model->getBone(name) : nullptr; }

void DressUpScene::replaceModel() { putMakeUpOnModel(); }

void DressUpScene::putMakeUpOnModel()
{
    Sprite* face = GameData::getInstance()->getMakeUpSprite();
    if (face && _boneMake) {
        if (Texture2D* texture = face->getTexture()) texture->setAliasTexParameters();
        Skin* skin = Skin::create();
        skin->setSpriteFrame(face->getSpriteFrame());
        skin->setFlippedY(true);
        // The made-up face goes into slot 1 and is then selected, leaving slot 0 to the model's
        // own display.
        _boneMake->addDisplay(skin, 1);
        _boneMake->changeDisplayWithIndex(1, true);
    }
    GameData::getInstance()->initMakeToDress(_model, "content/makeup/");
}

// Collects the column's widgets and check boxes, then builds the panel off screen with its grid
// and adapter. If the panel picture is missing it stops there; with no adapter made,
// changeGridData logs an error and itemClick returns at once.
void DressUpScene::initGridAndAdapter()
{
    for (const char* name : {"btn_up", "btn_down", "return", "return1", "dress_pop", "dress_pop1"}) {
        Node* widget = findViewByName<Node>(_root, name);
        if (!widget) {
            log("==== (%s) button is not exit =====", name);
            continue;
        }
        // showBtnByName recognises widgets by this name.
        widget->setName(name);
        _sideWidgets.push_back(widget);
    }
    for (const std::string& name : categoryNames()) {
        auto* box = findViewByName<ui::CheckBox>(_root, name);
        if (!box) logError("%s: the layout has no check box '%s'", roomName(), name.c_str());
        // A missing box is stored as null, so the list keeps one entry per category name and loops
        // over it must test for null.
        _checkBoxes.push_back(box);
    }
    showBtnByName("btn_up", "dress_pop");

    Size visible = Director::getInstance()->getVisibleSize();
    _itemPanel = Sprite::create("studio/studio_ui/dress/dress_pop_2.png");
    if (!_itemPanel) return;
    _itemPanel->setAnchorPoint(Vec2(0, 0.5f));
    // The anchor is on the left edge, so the panel waits wholly off screen. On a 640 wide screen
    // it sits at 695; a 200 wide panel then slides 255 left to 440 and ends flush with the right
    // edge.
    _itemPanel->setPosition(Vec2(visible.width + kPanelGap, visible.height * 0.438f));
    addToUILayer(_itemPanel, kTopZ, 0);
    Size panel = _itemPanel->getContentSize();

    if (ui::Button* back = ui::Button::create("studio/studio_ui/dress/return.png")) {
        back->setLocalZOrder(-1);
        back->setPosition(Vec2(2, 568.22f));
        back->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED) hideGrid();
        });
        _itemPanel->addChild(back);
    }
    // A grid or adapter that already exists is kept, so the adapter is retained just once.
    if (!_gridView) {
        _gridView = GridView::create(Size(panel.width, panel.height - 85));
        _gridView->setAnchorPoint(Vec2(0.5f, 0.5f));
        _gridView->setPosition(Vec2(panel.width * 0.5f + 38, panel.height / 2));
        _itemPanel->addChild(_gridView);
        _gridView->setDirection(1, 1);
        _gridView->setVSpace(10);
        _gridView->setTag(kGridTag);
        _gridView->setOnItemClick([this](GridView* grid, int index) { itemClick(grid, index); });
    }
    if (!_adapter) {
        _adapter = IapRewardAdapter::createR(_gridView, "content/border.png");
        // The member outlives this call, so it needs its own reference; the destructor gives it
        // back.
        if (_adapter) _adapter->retain();
    }
}

// Shows the widgets with these two names and hides the rest of the column's, so the caller names
// everything that should remain visible.
void DressUpScene::showBtnByName(const std::string& a, const std::string& b)
{
    for (Node* widget : _sideWidgets) {
        const std::string& name = widget->getName();
        bool shown = name == a || name == b;
        widget->setVisible(shown);
        if (shown) log("============%s=====setVisible(true)=====", name.c_str());
        else log("============%s======setVisible(false)====", name.c_str());
    }
    log("========================================");
}

void DressUpScene::setAllCheckBoxUnSlelect()
{
    for (ui::CheckBox* box : _checkBoxes)
        if (box) box->setSelected(false);
}

// A room without a timeline counts as not playing, so its input is not held back.
bool DressUpScene::timelinePlaying() const { return _timeline && _timeline->isPlaying(); }

// The end callback is set before play, and each call replaces the previous one. With no timeline
// it runs at once, inside this call, so callers must not count on a delay.
void DressUpScene::playTimeline(const char* animation, const std::function<void()>& atEnd)
{
    if (!_timeline) {
        // Without the layout's animations the column simply ends where they would leave it.
        if (atEnd) atEnd();
        return;
    }
    _timeline->setLastFrameCallFunc(atEnd);
    _timeline->play(animation, false);
}

void DressUpScene::onCheckBoxClick(Ref* sender, ui::CheckBox::EventType)
{
    auto* box = dynamic_cast<ui::CheckBox*>(sender);
    if (!box) return;
    std::string name = box->getName();
    log("dress type-----%s", name.c_str());
    // Clicks during a column animation are dropped, because starting another would replace the end
    // callback of the one in progress.
    if (name == "dress_down" || timelinePlaying()) return;
    CMAudioUtil::playEffect(kSelectSound, false);
    setAllCheckBoxUnSlelect();
    box->setSelected(true);
    _currentType = name;
    // The grid gets its new items before the panel slides in. showGrid's end callback later clears
    // the box selected here, once the column has gone.
    changeGridData(_currentType);
    showGrid();
    UtilSet::getInstance()->lockScreen();
    // The lock outlasts the 0.2 second panel slide, so no tap lands while the panel is moving.
    unlockLater(1.0f);
    log("_currentType type-----%s", _currentType.c_str());
    log("good adapter type-----%s", _adapter ? _adapter->getType().c_str() : "");
}

// The callback captures nothing from the scene, so it does not depend on the room still being
// there.
void DressUpScene::unlockLater(float seconds)
{
    UtilSet::getInstance()->delayInvoked(seconds, [](float) { UtilSet::getInstance()->unlockScreen(); });
}

// "in" brings the column out and ends with btn_down showing; "out" puts it away and ends with
// btn_up. The visible button is switched at the end, so it matches the state the column has
// reached.
void DressUpScene::onButtonClick(Ref* sender, ui::Widget::TouchEventType type)
{
    if (type != ui::Widget::TouchEventType::ENDED || timelinePlaying()) return;
    auto* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    CMAudioUtil::playEffect(kSelectSound, false);
    const std::string& name = node->getName();
    if (name == "btn_up") playTimeline("in", [this] { showBtnByName("btn_down", "dress_pop"); });
    else if (name == "btn_down") playTimeline("out", [this] { showBtnByName("btn_up", "dress_pop"); });
    else if (name != "return") log("====== btn name is %s ======", name.c_str());
}

// Puts the column away while the panel slides in. btn_up is made transparent and untouchable, so
// the column cannot be opened behind the panel; hideGrid makes it usable again.
void DressUpScene::showGrid()
{
    if (timelinePlaying()) return;
    CMAudioUtil::playEffect(kSelectSound, false);
    playTimeline("out", [this] {
        showBtnByName("btn_up", "dress_pop");
        setAllCheckBoxUnSlelect();
        if (_btnUp) {
            _btnUp->setOpacity(0);
            _btnUp->setTouchEnabled(false);
        }
    });
    if (_gridView) {
        _gridView->setVisible(true);
        _gridView->scrollToLeftAndTop(0.5f, true);
    }
    if (_itemPanel) {
        float width = _itemPanel->getContentSize().width;
        // The move is relative, so showGrid and hideGrid have to alternate: two shows in a row
        // would push the panel a full step too far. Show comes first so that the slide is seen,
        // and in hideGrid Hide comes last for the same reason.
        _itemPanel->runAction(
            Sequence::create(Show::create(), MoveBy::create(kPanelSlide, Vec2(-(width + kPanelGap), 0)), nullptr));
    }
}

// The mirror of showGrid: the column returns, the panel slides back by the same distance, and
// btn_up regains its opacity and touch.
void DressUpScene::hideGrid()
{
    if (timelinePlaying()) return;
    CMAudioUtil::playEffect(kSelectSound, false);
    playTimeline("in", [this] {
        showBtnByName("btn_down", "dress_pop");
        if (_btnUp) {
            _btnUp->setOpacity(255);
            _btnUp->setTouchEnabled(true);
        }
    });
    if (_itemPanel) {
        float width = _itemPanel->getContentSize().width;
        _itemPanel->runAction(
            Sequence::create(MoveBy::create(kPanelSlide, Vec2(width + kPanelGap, 0)), Hide::create(), nullptr));
    }
}

void DressUpScene::changeGridData(const std::string& key)
{
    IconList cells = getIconData(key);
    if (!_adapter) {
        logError("数据适配器Apdapter未初始化 (%s, changeGridData, %d)", __FILE__, __LINE__);
        return;
    }
    // The key is handed over with the cells; itemClick later asks the adapter for the type to
    // learn which category was tapped.
    _adapter->setData(cells, key);
    _adapter->defaultChoose();
}

// Builds a cell per icon, a table picture with the icon centred on it, and stores the list in the
// cache under its key.
DressUpScene::IconList DressUpScene::loadIconData(const std::string& key)
{
    std::string folder = getIconPath(key);
    int count = FileUtility::getImgFileCount(folder);
    IconList cells;
    // The file count is used as the highest number, so icons must run from 1 without gaps. With 1,
    // 2 and 4 present the count is 3: number 3 is skipped and 4 is never tried.
    for (int i = 1; i <= count; ++i) {
        Sprite* cell = Sprite::create("content/table.png");
        Sprite* icon = BoneSkin::loadQuietly(formatString("%s/%d.png", folder.c_str(), i));
        if (!cell || !icon) continue;
        Size size = cell->getContentSize();
        icon->setPosition(Vec2(size.width / 2, size.height / 2));
        cell->addChild(icon);
        cells.push_back(cell);
    }
    _iconCache.put(key, cells);
    return cells;
}

// Group 1 is hair, 2 is clothes, shoes and bags, and the default serves accessories. No list may
// be empty, because itemClick takes a remainder by its size.
std::vector<std::string> DressUpScene::praiseVoices(int group) const
{
    switch (group) {
    case 1:
        return {"sound/darling dress/Great choice.mp3", "sound/darling dress/try another one.mp3",
                "sound/darling dress/So cute.mp3", "sound/darling dress/fantastic.mp3"};
    case 2:
        return {"sound/diva dress/you have great eye for fashion.mp3", "sound/makeup/this is perfect for me.mp3",
                "sound/makeup/You are reading my mind.mp3", "sound/model/dressup/awesome.mp3",
                "sound/dressup/i like the look.mp3", "sound/diva dress/Adorable.mp3"};
    default:
        return {"sound/makeup/this is perfect for me.mp3", "sound/makeup/awesome.mp3", "sound/makeup/cool.mp3",
                "sound/diva dress/try another one.mp3", "sound/makeup/i like the look.mp3"};
    }
}

// Dresses the model first, then plays sounds and marks the chosen cell. The voice group comes from
// substrings of the type: "earrings" matches just the third test, so a voice from praiseVoices(3)
// is picked.
void DressUpScene::itemClick(GridView*, int index)
{
    if (!_adapter) return;
    std::string type = _adapter->getType();
    log("item -----type==%s_%ld", type.c_str(), static_cast<long>(index));
    changeClothes(type, index, true);
    CMAudioUtil::playEffect("sound/tool/bigstars.mp3", false);
    const bool groups[] = {contains(type, "hair"),
                           containsAny(type, {"dress", "top", "bottoms", "shoes", "bag", "costume"}),
                           containsAny(type, {"headwear", "earrings", "necklace"})};
    for (int g = 0; g < 3; ++g) {
        if (!groups[g]) continue;
        std::vector<std::string> voices = praiseVoices(g + 1);
        playEffect(voices[static_cast<size_t>(lrand48()) % voices.size()], 4.0f);
    }
    itemChosen(index);
    _adapter->setChoose(index);
    // At most one put-on sound in three seconds, so quick tapping does not pile sounds on each
    // other.
    if (!_putOnBusy) {
        CMAudioUtil::playRandomEffect(_putOnSounds);
        _putOnBusy = true;
        UtilSet::getInstance()->delayInvoked(3.0f, [this](float) { _putOnBusy = false; });
    }
}

// A voice asked for before the delay has passed is dropped, not queued. The delay counts from the
// start of the sound, so it should be at least as long as the clip.
void DressUpScene::playEffect(const std::string& file, float delay)
{
    if (!_voiceReady) return;
    _voiceReady = false;
    CMAudioUtil::playEffect(file, false);
    runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this] { _voiceReady = true; }), nullptr));
}

// Gives a bone a new picture and reports whether that worked; false covers a missing bone and a
// slot 0 that holds no sprite.
bool DressUpScene::dressBone(Bone* target, Sprite* image)
{
    if (!target) return false;
    // A bone taken off earlier has index -1 and shows no display, so slot 0 must be selected
    // before there is a sprite to replace.
    target->changeDisplayWithIndex(0, true);
    if (!dynamic_cast<Sprite*>(target->getDisplayRenderNode())) return false;
    playParticleSystem("", target);
    return BoneSkin::put(target, image, BoneSkin::NoSprite::Keep);
}

// Walks the bones base_1, base_2 and so on until a number is missing, so a category's bones must
// be numbered without gaps. Where baseKey leaves "shoes" as it is, item 3 puts shoes/3_1.png on
// shoes_1, or shoes/3.png if that is absent, and shoes/3_2.png on shoes_2, which is hidden when
// there is no such file.
void DressUpScene::changeClothes(const std::string& type, int index, bool)
{
    if (!_model) {
        log("没有初始化dress界面的模特 : _model");
        return;
    }
    const std::string root = getDressRootPath();
    const std::string base = baseKey(type);
    for (int j = 1;; ++j) {
        std::string name = formatString("%s_%d", base.c_str(), j);
        Bone* target = _model->getBone(name);
        if (!target) {
            log("%s 骨骼不存在, IN %s::changeClothes", name.c_str(), roomName());
            break;
        }
        // These three categories come either as one picture or as a matching pair, so the first
        // bone decides for both: a single picture hides the second bone.
        if (j == 1 && (base == "hair" || base == "dress" || base == "bottoms")) {
            Sprite* single = BoneSkin::loadQuietly(formatString("content/makeup/%s/%ld.png", type.c_str(), static_cast<long>(index)));
            log("======%s == %ld==", type.c_str(), static_cast<long>(index));
            Bone* first = bone(base + "_1");
            Bone* second = bone(base + "_2");
            if (single) {
                if (dressBone(first, single) && second) second->changeDisplayWithIndex(-1, true);
            } else {
                Sprite* piece1 = BoneSkin::loadQuietly(formatString("content/makeup/%s/%lu_1.png", type.c_str(), static_cast<unsigned long>(index)));
                Sprite* piece2 = BoneSkin::loadQuietly(formatString("content/makeup/%s/%lu_2.png", type.c_str(), static_cast<unsigned long>(index)));
                if (second && first) {
                    first->changeDisplayWithIndex(0, true);
                    second->changeDisplayWithIndex(0, true);
                    bool sprites = dynamic_cast<Sprite*>(first->getDisplayRenderNode()) &&
                                   dynamic_cast<Sprite*>(second->getDisplayRenderNode());
                    // The pair goes on only when both pictures loaded and both bones hold sprites,
                    // so a new half is never combined with an old one here.
                    if (sprites && piece1 && piece2) {
                        playParticleSystem("", first);
                        BoneSkin::put(first, piece1);
                        playParticleSystem("", second);
                        BoneSkin::put(second, piece2);
                    }
                }
            }
            continue;
        }
        Sprite* piece = BoneSkin::loadQuietly(formatString("%s/%s/%ld_%d.png", root.c_str(), type.c_str(), static_cast<long>(index), j));
        if (piece) {
            if (!dressBone(target, piece)) log("error");
        } else if (j == 1) {
            Sprite* single = BoneSkin::loadQuietly(formatString("%s/%s/%ld.png", root.c_str(), type.c_str(), static_cast<long>(index)));
            if (single) dressBone(target, single);
            else target->changeDisplayWithIndex(-1, true);
        } else {
            // A bone past the item's pieces: nothing of an earlier item may stay on it.
            target->changeDisplayWithIndex(-1, true);
        }
    }
    // The category shows the item just chosen, whatever an outfit rule took off before.
    for (Bone* b : categoryBones(base)) _takenOff.erase(b->getName());
    // Empties the texture cache after each change, so pictures of items tried earlier do not build
    // up in it.
    Director::getInstance()->getTextureCache()->removeAllTextures();
    // Must follow the erasing above. If a dress had taken the top off and its record were still
    // there, putBack("top") would switch the newly chosen top to the saved index.
    applyOutfitRules(type);
}

// Numbers start at 1 and the search ends at the first missing bone, or at once when there is no
// model.
std::vector<Bone*> DressUpScene::categoryBones(const std::string& base) const
{
    std::vector<Bone*> bones;
    while (Bone* b = bone(formatString("%s_%d", base.c_str(), static_cast<int>(bones.size()) + 1))) bones.push_back(b);
    return bones;
}

// Hides a category and remembers each bone's display index by bone name, so that putBack can
// restore it.
void DressUpScene::takeOff(const std::string& base)
{
    for (Bone* b : categoryBones(base)) {
        // The first taking-off is the one to undo; a second dress finds the top already off.
        _takenOff.emplace(b->getName(), b->getCurrentDisplayIndex());
        b->changeDisplayWithIndex(-1, true);
    }
}

// Bones without a record are left alone, which is how a freshly chosen item survives this call. A
// used record is removed, so the next taking-off is stored anew.
void DressUpScene::putBack(const std::string& base)
{
    for (Bone* b : categoryBones(base)) {
        auto taken = _takenOff.find(b->getName());
        if (taken == _takenOff.end()) continue;
        b->changeDisplayWithIndex(taken->second, true);
        _takenOff.erase(taken);
    }
}

// Top or bottoms replace the dress and bring back the other half if a dress had removed it; a
// dress removes both. No rule puts the dress back: choosing one again sets its bones directly.
// Types that match none of the three words change nothing else.
void DressUpScene::applyOutfitRules(const std::string& type)
{
    // Every bone of a category goes off and comes back together, so a two-piece
    // item never shows one half alone.
    if (contains(type, "top") || contains(type, "bottoms")) {
        takeOff("dress");
        putBack("top");
        putBack("bottoms");
    } else if (contains(type, "dress")) {
        takeOff("top");
        takeOff("bottoms");
    }
}

// Plays a burst over the bone and ignores the first argument. The place comes from the bone's
// data, its position in the model, and not from the current animation pose.
void DressUpScene::playParticleSystem(const std::string&, Bone* target)
{
    if (!target || !_model || !target->getBoneData()) return;
    ParticleSystem* burst = ParticleSystem::create("particle/dress.plist");
    if (!burst) return;
    burst->setAutoRemoveOnFinish(true);
    const BoneData* data = target->getBoneData();
    burst->setPosition(_model->convertToWorldSpace(Vec2(data->x, data->y)));
    addToUILayer(burst, kParticleZ, 0);
}

// Runs on every entry, so the room's music is started again on coming back to it.
void DressUpScene::onEnter()
{
    DressLayer::onEnter();
    Analytics::sendScreenEvent("marvix2.0_core_dressup");
    CMAudioUtil::playBackGroundMusic(music());
}

void DressUpScene::onEnterTransitionDidFinish()
{
    DressLayer::onEnterTransitionDidFinish();
    // The opening animation and guide voice belong to the first entry alone. The ads call below
    // runs each time the transition finishes.
    if (_firstEnter) {
        _firstEnter = false;
        UtilSet::getInstance()->lockScreen();
        if (_buttonLayer) _buttonLayer->playEnterAction();
        playEnterAction();
        unlockLater(2.0f);
        CMAudioUtil::playEffect(guideVoice(), false);
    }
    if (_buttonLayer) _buttonLayer->addAdsAndDelegate(1.0f);
}

void DressUpScene::onExit() { DressLayer::onExit(); }

// Puts the column in its closed state first, frame 0 with btn_up showing, then opens it a tenth of
// a second later.
void DressUpScene::playEnterAction()
{
    if (_timeline) _timeline->gotoFrameAndPause(0);
    showBtnByName("btn_up", "dress_pop");
    UtilSet::getInstance()->delayInvoked(0.1f, [this](float) {
        playTimeline("in", [this] { showBtnByName("btn_down", "dress_pop"); });
    });
}

void DressUpScene::setTouchNextbtnCallBack(Ref* sender, ui::Widget::TouchEventType type)
{
    auto* button = dynamic_cast<ui::Button*>(sender);
    if (type != ui::Widget::TouchEventType::ENDED || !button || button->getName() != "btn_next") return;
    if (_leaving) return;
    // Set before leaving and not cleared here, so a second tap during the 0.2 second wait cannot
    // save and switch scenes twice.
    _leaving = true;
    leaveRoom();
}

void DressUpScene::leaveRoom()
{
    CMAudioUtil::playEffect("sound/ui/button_next.mp3", false);
    // The model is saved in the first step, so GameData has the picture before the next scene asks
    // for it.
    runAction(Sequence::create(CallFunc::create([this] { saveModelRender(); }), DelayTime::create(0.2f),
                               CallFunc::create([] { GameController::getInstance()->enterNailPresetScene(); }),
                               nullptr));
}

// Renders the content layer into a texture as wide as the model and 200 taller. When there is no
// model, layer or texture, null is passed on, so whoever reads the render must expect that.
void DressUpScene::saveModelRender()
{
    Sprite* picture = nullptr;
    if (_model && _contentLayer) {
        Size size = _model->getContentSize();
        RenderTexture* target =
            RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height + 200));
        if (target) {
            // Drawn where the design puts the model, whatever the screen's shape.
            Vec2 at = _contentLayer->getPosition();
            // The layer is moved for the drawing alone and set back right after, within the same
            // call, so the shift does not show on screen.
            _contentLayer->setPosition(at - CMVisibleRect::getDesignOffset());
            target->beginWithClear(0, 0, 0, 0);
            target->drawNode(_contentLayer);
            target->end();
            _contentLayer->setPosition(at);
            picture = Sprite::createWithTexture(target->getTexture());
        }
    }
    // Retained so that the picture stays alive when this scene is gone.
    if (picture) picture->retain();
    GameData::getInstance()->setModelRender(picture);
}

// Draws a second sprite made from the same texture, so the given sprite keeps its scale and
// position. The whole texture is drawn, so this suits a sprite that shows all of its texture.
// Sizes are cut to whole pixels: 101 at scale 0.5 gives 50.
Sprite* DressUpScene::getScaleSprite(Sprite* sprite, float scale)
{
    if (!sprite) return nullptr;
    Size size = sprite->getContentSize() * scale;
    RenderTexture* target = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!target) return nullptr;
    Sprite* drawn = Sprite::createWithTexture(sprite->getTexture());
    drawn->setAnchorPoint(Vec2::ZERO);
    drawn->setPosition(Vec2::ZERO);
    drawn->setScale(scale);
    target->beginWithClear(0, 0, 0, 0);
    target->drawNode(drawn);
    target->end();
    target->getTexture()->setAntiAliasTexParameters();
    Sprite* result = Sprite::createWithTexture(target->getTexture());
    // A render texture's rows run from the bottom up, so the result is flipped to stand upright.
    result->setFlippedY(true);
    return result;
}
