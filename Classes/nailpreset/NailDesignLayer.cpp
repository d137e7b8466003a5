/*
 * Runs the nail editor for one finger type: a strip of categories at the bottom, a popup grid of
 * items and the finger being decorated. A tap on a category goes through menuClick(), which sets
 * the brush, to showItemPanel(), which swaps the grid's icons while the popup is out of sight; a
 * tap on an item goes through itemClick() to the NailController, which changes the finger. The
 * finger belongs to the controller and is only borrowed. close() renders the design, tells the
 * delegate, hands the fingers back and removes the editor, in that order.
 */
#include "Classes/nailpreset/NailDesignLayer.h"

#include "Classes/manage/GameData.h"
#include "Classes/myComponent/PageViewer.h"
#include "Classes/nailpreset/NailStudioShared.h"
#include "Classes/nailpreset/core/IAPAdapterExt.h"
#include "Classes/nailpreset/core/NailController.h"
#include "Classes/util/UIButtonLayer.h"
#include "Classes/util/UtilSet.h"
#include "engine/ui/Button.h"
#include "kit/grid/GridView.h"
#include "kit/util/CMAudioUtil.h"
#include "kit/util/CMVisibleRect.h"

using namespace eng;

namespace {

const char* const kThickBrush = "content/brush_solid/solid_brush_48.png";
const char* const kThinBrush = "content/brush_solid/solid_brush_20.png";
constexpr float kPopupSlide = 0.25f;
constexpr float kVoiceRearm = 5.f;
constexpr int kHopCount = 6;

NailController* nails() { return NailController::getInstance(); }

bool isPolishKey(const std::string& key) { return key == "bottle_1" || key == "bottle_2" || key == "bottle_3"; }

} // namespace

const std::vector<NailDesignLayer::Category>& NailDesignLayer::categories()
{
    // Columns: name, picture prefix, 1-based strip page, items folder, brush (null for a category
    // that does not paint). bottle_1 and bottle_2 show the same items and differ in the brush.
    // bottle_1 has to stay first, as onEnter() marks the first box and opens that category.
    static const std::vector<Category> table = {
        {"bottle_1", "nail_polish_1_", 1, "bottle_1", kThickBrush},
        {"bottle_2", "nail_polish_2_", 1, "bottle_1", kThinBrush},
        {"bottle_3", "nail_polish_3_", 1, "bottle_3", kThickBrush},
        {"sticker", "fingernail_", 2, "sticker", nullptr},
        {"gem", "diamond_", 3, "gem", nullptr},
        {"decorate", "bowknot_", 3, "decorate", nullptr},
    };
    return table;
}

NailDesignLayer* NailDesignLayer::create(FingerLayer::FingerType type)
{
    return eng::createWith<NailDesignLayer>(&NailDesignLayer::initWithFingerType, type);
}

// Only a failure to load the base scene makes this fail; a missing picture or finger just leaves
// its part out, hence the null checks in the other methods. The popup must come before the grid,
// which is its child, and the type before the finger layer, which is looked up by it.
bool NailDesignLayer::initWithFingerType(FingerLayer::FingerType type)
{
    if (!initWithFile("studio/empty.json")) return false;
    setName("NailDesignLayer");
    initPageControl();
    _fingerType = type;

    const char* bar = UtilSet::getInstance()->isiPhoneSystem() ? "studio/btn.csb" : "studio/btn_5.csb";
    _buttonLayer = UIButtonLayer::create(bar, false);
    if (_buttonLayer) {
        addToUILayer(_buttonLayer, 101, 0);
        _buttonLayer->setWidgetVisible("btn_map", false);
    }

    // Done in the top right corner, apply-all under it.
    auto click = [this](Ref* sender, ui::Widget::TouchEventType phase) { uiClick(sender, phase); };
    nailstudio::addRightEdgeButton(this, "ui/public/btn_applyall.png", "public_btn_applyall", 32, click);
    nailstudio::addRightEdgeButton(this, "ui/public/btn_done.png", "public_btn_done", -74, click);

    initWidgets();
    initItemPopup();
    initGridView();
    initFingerLayer();
    return true;
}

NailDesignLayer::~NailDesignLayer()
{
    // The children go first: textures still held by their sprites count as used and would stay in
    // the cache.
    removeAllChildrenWithCleanup(true);
    Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

void NailDesignLayer::initPageControl()
{
    log("11111");
    _pageViewer = PageViewer::create(137);
    if (_pageViewer) {
        for (const Category& category : categories()) {
            std::string back = formatString("content/naildesign/ui/%ss.png", category.prefix);
            // The chosen look is the unselected one: the selected state lays the "d" picture over
            // the back, and menuClick() selects all boxes but the tapped one.
            auto* box = ui::CheckBox::create(back, back, formatString("content/naildesign/ui/%sd.png", category.prefix),
                                             "", "", ui::TextureResType::LOCAL);
            if (!box) continue;
            box->setName(category.name);
            _pageViewer->addItem(box, category.page);
            _menus.push_back(box);
        }
        _pageViewer->setItemClickDelegate([this](Ref* sender, int page, int item) { menuClick(sender, page, item); });
        _pageViewer->setIndicate("content/point_1.png", "content/point_2.png");
        // Starts on page 3 so that onEnter() can glide back through the strip to the first.
        _pageViewer->setPage(3);
    }

    _menuBox = Sprite::create("studio/studio_ui/public/dress_box.png");
    if (!_menuBox) {
        logError("NailDesignLayer: no category box picture; the editor goes on without its categories");
        return;
    }
    const Size box = _menuBox->getContentSize();
    _menuBox->setAnchorPoint(Vec2(0.5f, 0));
    // With its anchor on the bottom edge the box has its top 25 below the screen: at a height of
    // 200 it starts at -225, and onEnter() lifts it by 200 to -25.
    CMVisibleRect::setPositionAdapted(_menuBox, 320, -box.height - 25, kBorderNone, kBorderBottom);
    addToUILayer(_menuBox, 0, 0);
    if (_pageViewer) {
        _pageViewer->setPosition(Vec2(box.width / 2, box.height / 2 + 45));
        _menuBox->addChild(_pageViewer);
    }
}

Vec2 NailDesignLayer::popupBasePosition() const
{
    return CMVisibleRect::getPositionAdapted(320, -70, kBorderNone, kBorderBottom);
}

void NailDesignLayer::initItemPopup()
{
    _itemPopup = Sprite::create("content/nailpreset/table_popup.png");
    if (!_itemPopup) {
        logError("NailDesignLayer: no item popup picture; the editor goes on without its items");
        return;
    }
    _itemPopup->setAnchorPoint(Vec2(0.5f, 1.0f));
    _itemPopup->setPosition(popupBasePosition());
    addToUILayer(_itemPopup, -1, 0);
    _itemPopup->setVisible(false);
}

void NailDesignLayer::initGridView()
{
    if (!_itemPopup) return;
    const Size popup = _itemPopup->getContentSize();
    _gridView = GridView::create(Size(Director::getInstance()->getVisibleSize().width, popup.height));
    if (!_gridView) return;
    _gridView->setIgnoreAnchorPointForPosition(false);
    _gridView->setAnchorPoint(Vec2(0.5f, 0.5f));
    _gridView->setPosition(Vec2(popup.width / 2, popup.height / 2 - 10));
    _gridView->setDirection(GridView::kHorizontal, 1);
    _gridView->setHSpace(15);
    _gridView->setMarginTop(15);
    _gridView->setOnItemClick([this](GridView* grid, int index) { itemClick(grid, index); });
    _itemPopup->addChild(_gridView);
    _adapter = IAPAdapterExt::create(_gridView, "ui/item_border.png");
}

void NailDesignLayer::initFingerLayer()
{
    FingerLayer* finger = nails()->getFingerLayerByType(_fingerType);
    if (!finger) {
        logError("NailDesignLayer: no finger layer of type %d; the editor shows no finger", static_cast<int>(_fingerType));
        return;
    }
    finger->setFingerSkin(formatString("content/naildesign/fingers/finger_%d.png", GameData::getInstance()->getFingerId()));
    // A node can have one parent only, and clean-up would stop the actions running on the finger.
    if (finger->getParent()) finger->removeFromParentAndCleanup(false);
    addChild(finger, 0);
    finger->setUseBrush(kThickBrush);
}

void NailDesignLayer::onEnter()
{
    StudioLayer::onEnter();
    if (!_firstEnter) return;
    _firstEnter = false;
    if (_buttonLayer) _buttonLayer->playUIAction("in", false);
    if (_menuBox) _menuBox->runAction(MoveBy::create(0.6f, Vec2(0, _menuBox->getContentSize().height)));
    if (_pageViewer) _pageViewer->setPage(3);
    // The wait equals the box's rise of 0.6 s. The three-argument scrollToPage() counts pages from
    // 1; the two-argument one counts from 0.
    runAction(Sequence::create(DelayTime::create(0.6f), CallFunc::create([this] {
        if (_pageViewer) _pageViewer->scrollToPage(1, 1.0f, nullptr);
        setMenusState(true);
        if (!_menus.empty()) _menus.front()->setSelected(false);
        showItemPanel("bottle_1");
        if (_buttonLayer) _buttonLayer->playUIAction("out", false);
    })));
}

void NailDesignLayer::onExit() { StudioLayer::onExit(); }

const NailDesignLayer::Category* NailDesignLayer::findCategory(const std::string& name) const
{
    for (const Category& category : categories())
        if (name == category.name) return &category;
    return nullptr;
}

void NailDesignLayer::setMenusState(bool selected)
{
    for (ui::CheckBox* box : _menus) box->setSelected(selected);
}

void NailDesignLayer::menuClick(Ref* sender, int, int)
{
    auto* box = dynamic_cast<ui::CheckBox*>(sender);
    const Category* category = box ? findCategory(box->getName()) : nullptr;
    if (!category) return;
    CMAudioUtil::playEffect("sound/tool/select7.mp3", false);
    setMenusState(true);
    box->setSelected(false);
    // Off first, then on again only for a category with a brush, so a stroke does not paint while
    // stickers, gems or decorations are chosen.
    nails()->setPaintEnable(_fingerType, false);
    if (category->brush) {
        nails()->setPaintEnable(_fingerType, true);
        nails()->setFingerUseBrush(_fingerType, category->brush);
    }
    showItemPanel(category->name);
}

void NailDesignLayer::showItemPanel(const std::string& name)
{
    const Category* category = findCategory(name);
    if (!_itemPopup || !category) return;
    // Box 200 and popup 150 high give a travel of 350: the popup rises to 349 above its base, and
    // on leaving sinks 350, to 1 below it.
    const float travel = (_menuBox ? _menuBox->getContentSize().height : 0) + _itemPopup->getContentSize().height;
    const std::string key = category->itemsKey;
    // Drops a slide still under way; the visible flag then decides whether the popup has to go
    // down first.
    _itemPopup->stopAllActions();
    std::vector<FiniteTimeAction*> steps;
    if (_itemPopup->isVisible()) {
        steps.push_back(MoveBy::create(kPopupSlide, Vec2(0, -travel)));
        steps.push_back(Hide::create());
    }
    // Every show starts from the base place, so interrupted taps cannot make the popup drift.
    steps.push_back(CallFunc::create([this, key] {
        _itemPopup->setPosition(popupBasePosition());
        // Runs while the popup is hidden, so the change of icons is not seen.
        prepareItemData(key);
    }));
    steps.push_back(Show::create());
    steps.push_back(MoveBy::create(kPopupSlide, Vec2(0, travel - 1)));
    _itemPopup->runAction(Sequence::create(steps));
}

void NailDesignLayer::hideItemPanel()
{
    if (!_itemPopup) return;
    _itemPopup->runAction(Sequence::create(
        MoveBy::create(kPopupSlide, Vec2(0, -2 * _itemPopup->getContentSize().height)), Hide::create()));
}

void NailDesignLayer::prepareItemData(const std::string& itemsKey)
{
    if (!_adapter || !_gridView) return;
    std::vector<Sprite*> icons = nailstudio::loadIcons(formatString("content/naildesign/%s/icon", itemsKey.c_str()));
    // Called before the adapter gets the icons, but its work waits 0.1 s, by which time refresh()
    // has run.
    playIconAnimation(icons);
    _adapter->setData(icons, itemsKey);
    _gridView->refresh();
}

void NailDesignLayer::playIconAnimation(std::vector<Sprite*>& icons)
{
    // The callback keeps the icons alive through this holder, even if another category replaces
    // them within the 0.1 s.
    auto held = nailstudio::retainIcons(icons);
    runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([this, held] {
        if (!_gridView) return;
        _gridView->setContentOffset(_gridView->getMaxOffset());
        const int n = static_cast<int>(held->size());
        // Ten icons give 4, so 9 down to 4 hop, six in all; three icons give 0 and all hop; with
        // none the loop is skipped.
        const int bound = n >= kHopCount ? n - kHopCount : 0;
        for (int i = n - 1; i >= bound; --i) {
            FiniteTimeAction* back = nullptr;
            // Only the leftmost hopping icon carries the scroll back. With ten icons it waits (10
            // - 4) * 0.1 = 0.6 s, hops for 0.15 s and rests 0.2 s, so the grid starts to glide
            // back at 0.95 s, after the other hops.
            if (i == bound) back = CallFunc::create([this] { _gridView->scrollToLeftAndTop(1.0f, true); });
            (*held)[i]->runAction(Sequence::create(DelayTime::create((n - i) * 0.1f),
                                                   JumpBy::create(0.15f, Vec2::ZERO, 40, 1), DelayTime::create(0.2f),
                                                   back));
        }
    })));
}

void NailDesignLayer::itemClick(GridView*, long index)
{
    if (!_adapter) return;
    const std::string key = _adapter->getType();
    // At most one praise in 5 s; taps in between make only the button sound.
    if (_voiceReady) {
        _voiceReady = false;
        CMAudioUtil::playRandomEffect(nailstudio::praiseVoices());
        runAction(Sequence::create(DelayTime::create(kVoiceRearm), CallFunc::create([this] { _voiceReady = true; })));
    }
    CMAudioUtil::playEffect("sound/ui/button_common2.mp3", false);
    // Read before setChoose() overwrites it; the sticker branch needs it to notice a second tap.
    const int before = _adapter->getChooseIndex(key);
    _adapter->setChoose(static_cast<int>(index));
    const std::string picture = formatString("content/naildesign/%s/%ld.png", key.c_str(), index);
    nails()->setPaintEnable(_fingerType, false);
    if (_tipsReady && isPolishKey(key)) {
        _tipsReady = false;
        if (FingerLayer* finger = nails()->getFingerLayerByType(_fingerType)) finger->showScribbleTips();
    }
    // The thin brush also arrives here as bottle_1, since the key names the items; the brush set
    // in menuClick() stays in use.
    if (key == "bottle_1" || key == "bottle_3") {
        nails()->setPaintEnable(_fingerType, true);
        nails()->setFingerStickerScribble(_fingerType, picture);
    } else if (key == "sticker") {
        // A second tap on the chosen sticker takes its mark off: with 4 chosen, tapping 4 gives
        // -1. The picture goes to the controller in both cases.
        _adapter->setChoose(index == before ? -1 : static_cast<int>(index));
        nails()->setFingerStickerSkin(_fingerType, picture);
    } else if (key == "gem") {
        nails()->addFingerGem(_fingerType, picture);
    } else if (key == "decorate") {
        nails()->addFingerDecorate(_fingerType, picture);
    }
}

void NailDesignLayer::uiClick(Ref* sender, ui::Widget::TouchEventType phase)
{
    auto* node = dynamic_cast<Node*>(sender);
    if (!node || phase != ui::Widget::TouchEventType::ENDED) return;
    // Any name but the apply-all one closes as done; buttonClick() tests both names and ignores
    // the rest.
    close(node->getName() == "public_btn_applyall");
}

void NailDesignLayer::buttonClick(Ref* sender, ui::Widget::TouchEventType phase)
{
    auto* node = dynamic_cast<Node*>(sender);
    if (!node || phase != ui::Widget::TouchEventType::ENDED) return;
    const std::string& name = node->getName();
    if (name == "public_btn_applyall" || name == "public_btn_done") close(name == "public_btn_applyall");
}

void NailDesignLayer::close(bool applyAll)
{
    startRender(applyAll);
    CMAudioUtil::playEffect("sound/ui/button_common2.mp3", false);
    // The fingers go back to the controller first, detached without clean-up:
    // their running hints and gem moves pause and go on when shown again,
    // instead of being cleaned up with the editor.
    for (FingerLayer* finger : nails()->_fingerLayers)
        if (finger->getParent()) finger->removeFromParentAndCleanup(false);
    removeFromParentAndCleanup(true); // last: the editor is gone after this
}

void NailDesignLayer::startRender(bool applyAll)
{
    // Rendered before the design is applied to all nails, and handed to the delegate after that.
    RenderTexture* picture = nails()->renderDesignNail(_fingerType);
    if (applyAll) nails()->applyToAllNail(_fingerType);
    if (_delegate) _delegate(_fingerType, picture, applyAll);
}
