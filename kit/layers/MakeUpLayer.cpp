/*
 * Runs a make-up studio: builds its tools from a table, opens the item panel that belongs to the
 * tool in hand, and draws the made-up bones into one picture. The tools report through the shared
 * ToolManager, whose call-backs are bound in onEnter and lead to the virtual hooks here.
 * _panelTool links those hooks: it decides whether a touch opens, keeps or closes the grid. _model
 * has to be set by the hooks before tools are loaded or a picture is saved. On destruction the
 * manager is emptied only if it still belongs to this layer.
 */
#include "kit/layers/MakeUpLayer.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"
#include "kit/tool/ToolPageControl.h"
#include "kit/util/BoneSkin.h"
#include "kit/util/CSVParse.h"
#include "kit/util/FileUtility.h"
#include "kit/util/FrameWorkHelper.h"

#include <cstdlib>

namespace {

// The cells a row of the tools table gives its tool.
const char* const kToolColumns[] = {"tag",          "defaultImg",  "selectImg",     "useImg",      "page",
                                    "defaultEffect", "beforeEffect", "usingEffect",  "afterEffect", "clickEffect",
                                    "logic",         "particle",     "boneName",     "soundLoop",   "soundClick",
                                    "dragPoint",     "responsePoint", "actionPoint", "targetPath",  "brushPath"};

// v & (v - 1) clears the lowest set bit, so only a single-bit number leaves 0: 512 & 511 is 0, 768
// & 767 is 512. Zero would pass that test too, hence v > 0.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// "{x,y}" -> (x, y); an empty or unreadable cell is (0, 0).
eng::Vec2 pointFromCell(const std::string& cell)
{
    std::vector<std::string> parts;
    if (!FrameWorkHelper::splitWithForm(cell, parts) || parts.size() < 2) return eng::Vec2(0, 0);
    // "{12,-5}" gives (12, -5); atof turns a part that is not a number into 0.
    return eng::Vec2(static_cast<float>(std::atof(parts[0].c_str())), static_cast<float>(std::atof(parts[1].c_str())));
}

} // namespace

bool MakeUpLayer::initWithCSBFile(const std::string& path)
{
    if (!StudioLayer::initWithCSBFile(path)) return false;
    initModel();
    replaceModel();
    // The hook gets the member itself, so the names it adds are the ones saveMakeUpSprite later
    // walks.
    initSaveBoneNames(_saveBoneNames);
    initGridAndAdapter();
    return true;
}

MakeUpLayer::~MakeUpLayer()
{
    // Belongs in the destructor body: the base destructors have not run yet, so the parent walk in
    // ownsToolManager can still reach this layer.
    releaseToolManager();
    eng::safeRelease(_makeUpSprite);
}

bool MakeUpLayer::ownsToolManager() const
{
    ToolManager* manager = ToolManager::getInstance();
    const eng::Node* owner = manager->getParent();
    while (owner && owner != this) owner = owner->getParent();
    // A manager without a parent counts as owned, so a studio that never placed it still clears
    // it. With a parent, the walk must have ended at this layer; ending at null means it hangs in
    // another tree.
    return !manager->getParent() || owner == this;
}

void MakeUpLayer::releaseToolManager()
{
    // The manager outlives the studio; its call-backs and tools point into it.
    if (!ownsToolManager()) return;
    ToolManager* manager = ToolManager::getInstance();
    manager->clearToolfnCall();
    manager->clear(true);
}

void MakeUpLayer::onEnter()
{
    StudioLayer::onEnter();
    ToolManager* manager = ToolManager::getInstance();
    // Each lambda holds a bare this, so it must be cleared before the layer goes;
    // releaseToolManager does that. The calls are virtual and reach a subclass's overrides.
    manager->setToolBeginCallback([this](Tool* tool) { toolBegin(tool); });
    manager->setToolMoveCallback([this](Tool* tool) { toolMove(tool); });
    manager->setToolEndCallback([this](Tool* tool) { toolEnd(tool); });
    manager->setToolClickCallback([this](Tool* tool) { toolClick(tool); });
    manager->setTouchToolCallback([this](Tool* tool) { return touchTool(tool); });
    manager->setToolNotUseCallback([this](Tool* tool) { toolCanNotUse(tool); });
}

ToolPageControl* MakeUpLayer::loadTools(const std::string& path, float barHeight, float marginBottom)
{
    ToolPageControl* bar = ToolPageControl::create(barHeight);
    if (!bar) return nullptr;
    bar->setMarginBottom(marginBottom);
    bar->setPageChaneCallback([this](int page) { pageChange(page); });
    _toolPage = bar;
    CSVParse table;
    // When the table does not open, the bar is still returned, just without tools.
    if (table.openFile(path)) {
        // A missing column reads as empty cells; say once which ones, so a
        // renamed or misspelt header is found.
        std::string missing;
        for (const char* column : kToolColumns)
            if (table.findColumn(column) < 0) missing += std::string(missing.empty() ? "" : ", ") + "\"" + column + "\"";
        if (!missing.empty())
            eng::logWarn("MakeUpLayer::loadTools: '%s' has no column %s; read as empty", path.c_str(), missing.c_str());
        ToolManager* manager = ToolManager::getInstance();
        // Row 0 holds the column names, so a table with nothing but its header yields no tools.
        for (size_t row = 1; row < table.getRows(); ++row) {
            // A file cut short or with a damaged quote or comma leaves a row short of cells.
            if (table.getRow(row).size() < table.getCols())
                eng::logWarn("MakeUpLayer::loadTools: '%s' row %zu has %zu of the header's %zu cells", path.c_str(), row,
                             table.getRow(row).size(), table.getCols());
            auto cell = [&](const char* name) -> const std::string& { return table.getData(row, name); };
            Tool* tool = Tool::create(cell("defaultImg"), cell("selectImg"), cell("useImg"));
            // A row whose tool cannot be made is skipped whole: nothing reaches the bar or the
            // manager, and toolAdded is not called for it.
            if (!tool) continue;
            tool->setToolTag(cell("tag"));
            tool->setDragPoint(pointFromCell(cell("dragPoint")));
            tool->setResponsePoint(pointFromCell(cell("responsePoint")));
            tool->setActionPoint(pointFromCell(cell("actionPoint")));
            tool->setDefaultState(manager->addDefaultEffect(cell("defaultEffect")));
            tool->setBeforeState(manager->addBeforeEffect(cell("beforeEffect")));
            tool->setUsingState(manager->addUsingEffect(cell("usingEffect")));
            tool->setAfterState(manager->addAfterEffect(cell("afterEffect")));
            tool->setClickState(manager->addClickEffect(cell("clickEffect")));
            tool->setLogicCode(manager->addLogic(cell("logic")));
            // The table counts pages from 1 and addTool from 0, so cell "2" becomes page 1.
            bar->addTool(tool, std::atoi(cell("page").c_str()) - 1);
            ToolBean bean;
            // Takes the model as it is at this moment. Load the tools after initModel has set
            // _model; a model set later does not reach beans already made.
            bean.model = _model;
            bean.particle = cell("particle");
            bean.boneName = cell("boneName");
            bean.targetPath = cell("targetPath");
            bean.brushPath = cell("brushPath");
            bean.soundLoop = cell("soundLoop");
            bean.soundClick = cell("soundClick");
            tool->setLogicData(bean);
            manager->registerTool(tool);
            // Comes last, so an override finds the tool with its bean set, on its page and
            // registered.
            toolAdded(tool);
        }
    }
    _curPageIndex = bar->getCurPageIndex();
    return bar;
}

void MakeUpLayer::pageChange(int)
{
    // Forgetting the tool matters because toolBegin does nothing for the current panel tool; after
    // a page change the same tool can open its panel again.
    _panelTool = nullptr;
    hideGrid();
}

std::string MakeUpLayer::getIconPath(const std::string& category)
{
    return eng::formatString("%s/%s/icon", getMakeUpRootPath().c_str(), category.c_str());
}

MakeUpLayer::IconList MakeUpLayer::getIconData(const std::string& category)
{
    if (_iconCache.has(category)) return _iconCache.get(category);
    return loadIconData(category);
}

MakeUpLayer::IconList MakeUpLayer::getIconDataInMap(const std::string& category) { return _iconCache.get(category); }

bool MakeUpLayer::isIconLoaded(const std::string& category) { return _iconCache.has(category); }

MakeUpLayer::IconList MakeUpLayer::loadIconData(const std::string& category)
{
    std::string folder = getIconPath(category);
    int count = FileUtility::getImgFileCount(folder);
    eng::log("icon count = %d", count);
    IconList icons = IconCache::loadIcons(folder, count);
    // The cache keeps the first list it gets for a category, so a direct second call returns
    // sprites other than the cached ones.
    _iconCache.put(category, icons);
    return icons;
}

void MakeUpLayer::setMakeUpSizeAndScale(const eng::Size& size, float scale)
{
    // Only stored here: the size takes effect at the next saveMakeUpSprite, and a picture already
    // saved stays as it is.
    _makeUpSize = size;
    _makeUpScale = scale;
}

void MakeUpLayer::changeBoneSkin(const std::string& bone, const std::string& file)
{
    if (!_model) {
        eng::log("模特未初始化...");
        return;
    }
    eng::Bone* b = _model->getBone(bone);
    // Switched to display 0 also when the file does not load.
    if (b) BoneSkin::put(b, eng::Sprite::create(file));
}

eng::Sprite* MakeUpLayer::saveMakeUpSprite(float x, float y)
{
    if (!_model) {
        eng::logError("MakeUpLayer::saveMakeUpSprite: no model to draw");
        return nullptr;
    }
    int w = static_cast<int>(_makeUpSize.width), h = static_cast<int>(_makeUpSize.height);
    // Only a log line; the picture is drawn at this size all the same.
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) eng::log("Mipmap texture only works in POT textures");
    eng::RenderTexture* rt = eng::RenderTexture::create(w, h, eng::RenderTexture::PixelFormat::RGBA8888);
    if (!rt) return nullptr;
    eng::Renderer* renderer = eng::Director::getInstance()->getRenderer();
    // Puts the armature's origin at the middle of the width, moved by x, and at height y: with
    // width 512, x 10 and y 20 it lands at (266, 20).
    eng::AffineTransform shift = eng::AffineTransform::translation(_makeUpSize.width / 2 + x, y);
    rt->beginWithClear(0, 0, 0, 0);
    // Bones are visited in the order of the list, whatever order the armature uses. A name without
    // a bone, or a bone showing nothing, is passed over and the rest are still drawn.
    for (const std::string& name : _saveBoneNames) {
        eng::Bone* bone = _model->getBone(name);
        eng::Node* display = bone ? bone->getDisplayRenderNode() : nullptr;
        if (!display) continue;
        // At its place in the armature (not on the screen), so the picture is
        // the same whatever the face's scale and position.
        display->visit(*renderer, shift * bone->getNodeToArmatureTransform(), 0);
    }
    rt->end();
    eng::Texture2D* texture = rt->getTexture();
    // Smooth when shown smaller, through the mipmaps where GL can build them.
    texture->generateMipmap();
    texture->setAntiAliasTexParameters();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    if (!sprite) return nullptr;
    // GL keeps the rows of a render texture bottom up, so without the flip the picture would stand
    // on its head.
    sprite->setFlippedY(true);
    // Colours drawn onto the transparent target are already multiplied by their alpha. Blending
    // them the usual way would multiply again: white at half alpha is stored as 0.5 and would add
    // only 0.25, leaving dark edges.
    sprite->setBlendFunc(eng::BlendFunc::ALPHA_PREMULTIPLIED);
    return sprite;
}

eng::Sprite* MakeUpLayer::getMakeUpSprite() { return _makeUpSprite; }

eng::Sprite* MakeUpLayer::saveMakeUpInMap(float x, float y)
{
    eng::Sprite* picture = saveMakeUpSprite(x, y);
    if (!picture) return nullptr;
    // The kept sprite and the returned one are the same object, so what a caller changes on it
    // also shows through getMakeUpSprite.
    eng::assignRetained(_makeUpSprite, picture);
    return picture;
}

void MakeUpLayer::toolBegin(Tool* tool)
{
    // Asked before the null test below, so an override of touchTool must cope with a null tool.
    if (!touchTool(tool)) {
        ToolManager::getInstance()->toolExitUse();
        return;
    }
    if (!tool) return;
    const std::string& category = tool->getToolBean().targetPath;
    if (category.empty()) {
        hideGrid();
    } else if (tool != _panelTool) {
        // Using the tool whose panel is already open skips this branch, so its grid is not
        // refilled at each use. For another tool the data is changed before the grid is shown, so
        // it does not appear with the old category.
        _panelTool = tool;
        changeGridData(category);
        showGrid();
    }
}

void MakeUpLayer::toolClick(Tool* tool)
{
    if (!tool) return;
    const std::string& category = tool->getToolBean().targetPath;
    if (category.empty()) {
        hideGrid();
    } else if (tool == _panelTool) {
        hideGrid();
        // Makes the tap a toggle: the first tap on a tool opens its panel, the second closes it,
        // and the third finds no panel tool and opens it again. Tapping another tool meanwhile
        // switches straight to its category.
        _panelTool = nullptr;
    } else {
        _panelTool = tool;
        changeGridData(category);
        showGrid();
    }
}
