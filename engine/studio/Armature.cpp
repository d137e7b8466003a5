/*
 * Builds an armature's node tree from loaded data, measures the box around what it shows, and
 * draws it. init() makes one Bone per data entry, hangs each under its parent and fills it with
 * displays, and a display may itself be an armature made through the same path. Bones sit in a
 * list that holds a reference to each and in a map by name, and the shared data must outlive them
 * because they point into it. Each frame update() advances the animation and visit() draws all
 * bones and other children as one flat, sorted list.
 */
#include "engine/studio/Armature.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/studio/ArmatureDataManager.h"

#include <algorithm>

namespace eng {

namespace {

// Names of the armatures being made right now: an armature that shows itself
// (directly or through others) would otherwise be made for ever.
std::vector<std::string>& creationStack()
{
    static std::vector<std::string> stack;
    return stack;
}

// Also stops long chains that never repeat a name: with 16 armatures under construction, a display
// asking for another one becomes an empty skin.
constexpr size_t kMaxNesting = 16;

// One entry of the flat draw list in visit(); bone is null for a child that is not one of this
// armature's bones.
struct DrawItem {
    int z;
    int kind; // 0 bone, 1 other child
    unsigned order;
    Node* node;
    Bone* bone;
};

} // namespace

Armature::Armature()
{
    _cascadeOpacity = true;
    _cascadeColor = true;
}

Armature::~Armature()
{
    // A bone that someone else still holds outlives the armature, so its back pointer is cleared
    // before the list's reference is given up.
    for (Bone* b : _bones) {
        b->_armature = nullptr;
        b->release();
    }
}

Armature* Armature::create(const std::string& name) { return createWith<Armature>(name); }

const std::string& Armature::getArmatureName() const
{
    static const std::string none;
    return _data ? _data->name : none;
}

// Always returns a node: when a nested armature is refused or can't be made, control falls through
// to a plain skin with the same placement. Each display entry of the file thus gets its node.
static Node* makeDisplay(const DisplayData& d, const ArmatureData& owner)
{
    if (d.type == DisplayData::Type::Armature && !d.name.empty()) {
        auto& stack = creationStack();
        bool loop = std::find(stack.begin(), stack.end(), d.name) != stack.end();
        if (loop || stack.size() >= kMaxNesting) {
            logError("Armature: '%s': armature '%s' shows armature '%s' inside itself; the display stays empty",
                     owner.sourceFile.c_str(), owner.name.c_str(), d.name.c_str());
        } else if (Armature* child = Armature::create(d.name)) {
            child->setPosition(d.x, d.y);
            child->setRotation(d.rotation);
            child->setScale(d.scaleX, d.scaleY);
            if (!d.movement.empty()) child->getAnimation()->play(d.movement);
            return child;
        }
    }
    Skin* skin = Skin::create();
    if (d.type == DisplayData::Type::Image) {
        skin->setImageName(d.name);
        if (!d.resolvedPath.empty()) skin->setTexture(d.resolvedPath);
    }
    skin->setPosition(d.x, d.y);
    skin->setRotation(d.rotation);
    skin->setScale(d.scaleX, d.scaleY);
    skin->setAnchorPoint(d.anchor);
    return skin;
}

bool Armature::init(const std::string& name)
{
    _data = ArmatureDataManager::getInstance()->getArmatureData(name);
    if (!_data) {
        logError("Armature: no loaded armature file defines the armature '%s'", name.c_str());
        return false;
    }
    // The name goes on the stack only after the lookup has succeeded, so the early return leaves
    // the stack balanced. It must be there before any display is made, since makeDisplay() looks
    // for it.
    creationStack().push_back(name);
    setName(name);
    const ArmatureData& data = *_data;
    _bones.reserve(data.bones.size());
    for (size_t i = 0; i < data.bones.size(); ++i) {
        const BoneData& bd = data.bones[i];
        auto* bone = new Bone();
        bone->initWithData(this, _data, &bd);
        // Position in the data's bone list; visit() uses it to order bones of equal z.
        bone->_fileIndex = static_cast<int>(i);
        Node* parent = this;
        if (!bd.parentName.empty()) {
            // The data lists parents before children, so a parent is already in the map when its
            // child arrives. A bone whose parent isn't found hangs on the armature itself.
            auto it = _boneDic.find(bd.parentName);
            if (it != _boneDic.end()) parent = it->second;
        }
        // Naming Node:: runs the base version even if the parent's class overrides addChild.
        parent->Node::addChild(bone, bd.zOrder);
        _bones.push_back(bone); // keeps the reference from new
        _boneDic[bd.name] = bone;
        for (const DisplayData& d : bd.displays) bone->addDisplay(makeDisplay(d, data), -1);
        bone->changeDisplayWithIndex(bd.displayIndex, false);
    }
    creationStack().pop_back();
    _animation = std::make_unique<ArmatureAnimation>(this);
    // Children were added while the bones' colours were still settling.
    Node::updateDisplayedOpacity(255);
    Node::updateDisplayedColor(Color3B::WHITE);
    refreshContentSize();
    return true;
}

Bone* Armature::getBone(const std::string& name) const
{
    auto it = _boneDic.find(name);
    return it == _boneDic.end() ? nullptr : it->second;
}

Bone* Armature::getParentBone() const { return dynamic_cast<Bone*>(getParent()); }

Rect Armature::getBoxInArmatureSpace() const
{
    bool any = false;
    Rect box;
    for (const Bone* bone : _bones) {
        Node* d = bone->getDisplayRenderNode();
        if (!bone->isVisible() || !d || d->getParent() != bone || !d->isVisible()) continue;
        Rect r = d->getBoundingBox();
        // An empty skin has a zero-sized box that would still stretch the union to its position. A
        // nested armature counts whatever its size.
        if (!dynamic_cast<Armature*>(d) && r.size.width == 0 && r.size.height == 0) continue;
        r = bone->getNodeToArmatureTransform().applyToRect(r);
        // The first box replaces the default one instead of being united with it, as that would
        // bring in an area no bone shows.
        box = any ? box.unionWithRect(r) : r;
        any = true;
    }
    return box;
}

Rect Armature::getBoundingBox() const { return getNodeToParentTransform().applyToRect(getBoxInArmatureSpace()); }

void Armature::refreshContentSize()
{
    Size s = getBoxInArmatureSpace().size;
    if (s != _contentSize) setContentSize(s);
}

void Armature::setBlendFunc(const BlendFunc& blend)
{
    _blendFunc = blend;
    for (Bone* b : _bones) b->setBlendFunc(blend);
}

void Armature::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void Armature::update(float dt)
{
    if (_animation) _animation->update(dt);
}

// Draws displays directly instead of walking the bone tree, so z-order compares all bones with
// each other, whatever their depth.
void Armature::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    AffineTransform model = parentTransform * getNodeToParentTransform();
    std::vector<DrawItem> items;
    items.reserve(_bones.size() + _children.size());
    for (Bone* b : _bones) items.push_back({b->getLocalZOrder(), 0, static_cast<unsigned>(b->_fileIndex), b, b});
    for (Node* c : _children) {
        auto* b = dynamic_cast<Bone*>(c);
        // This armature's root bones are among its children too, but they are already in the list.
        // A bone of another armature counts as an ordinary child.
        if (b && b->_armature == this) continue;
        items.push_back({c->getLocalZOrder(), 1, c->getOrderOfArrival(), c, nullptr});
    }
    // At equal z, bones come before other children. With bones at z 0 and 2 and a child at z 0,
    // the order is bone 0, child, bone 2.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& l, const DrawItem& r) {
        if (l.z != r.z) return l.z < r.z;
        if (l.kind != r.kind) return l.kind < r.kind;
        return l.order < r.order;
    });
    for (const DrawItem& item : items) {
        if (!item.bone) {
            item.node->visit(renderer, model, parentFlags);
            continue;
        }
        bool shown = true;
        // A hidden bone must hide everything below it; as the list is flat, the ancestors are
        // checked here.
        for (const Bone* b = item.bone; b && shown; b = b->getParentBone()) shown = b->isVisible();
        Node* d = item.bone->getDisplayRenderNode();
        if (!shown || !d || d->getParent() != item.bone) continue;
        d->visit(renderer, model * item.bone->getNodeToArmatureTransform(), parentFlags);
    }
}

} // namespace eng
