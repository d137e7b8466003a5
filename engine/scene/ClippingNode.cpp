/*
 * Draws its children clipped by the shape of a stencil node, which it retains and to which it
 * forwards life-cycle calls while ownsStencilLife() holds. visit() queues a strict sequence: begin
 * the stencil, draw it, mark it drawn, draw the children, end the clip.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"

#include <limits>
#include <memory>

namespace eng {

ClippingNode::ClippingNode() = default;

ClippingNode::~ClippingNode() { safeRelease(_stencil); }

ClippingNode* ClippingNode::create() { return createWith<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil)
{
    return createWith<ClippingNode>(stencil);
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil)
{
    if (!Node::init()) return false;
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    if (_stencil == stencil) return;
    // The old stencil leaves the scene before the swap below, which may drop the last reference to
    // it.
    if (ownsStencilLife() && _stencil->isRunning()) {
        _stencil->onExitTransitionDidStart();
        _stencil->onExit();
    }
    assignRetained(_stencil, stencil);
    // A stencil set on a running node missed the node's own enter calls, so it catches up here,
    // including the end of the transition if that has passed.
    if (_running && ownsStencilLife() && !_stencil->isRunning()) {
        _stencil->onEnter();
        if (_transitionFinished) _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter()
{
    Node::onEnter();
    if (ownsStencilLife() && !_stencil->isRunning()) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (ownsStencilLife()) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    // Leaving runs in the reverse order of entering: the stencil first, then this node.
    if (ownsStencilLife()) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (ownsStencilLife() && _stencil->isRunning()) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::cleanup()
{
    if (ownsStencilLife()) _stencil->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    AffineTransform model = parentTransform * getNodeToParentTransform();
    sortChildrenIfNeeded();
    auto drawChildren = [&] {
        // The index carries over between the loops: sorted children with negative local z come
        // first, then this node, then the rest.
        size_t i = 0;
        for (; i < _children.size() && _children[i]->getLocalZOrder() < 0; ++i)
            _children[i]->visit(renderer, model, parentFlags);
        draw(renderer, model, parentFlags);
        for (; i < _children.size(); ++i) _children[i]->visit(renderer, model, parentFlags);
    };
    if (!_stencil || !_stencil->isVisible()) {
        // An empty stencil: nothing shows, or everything when inverted.
        if (_inverted) drawChildren();
        return;
    }

    Renderer* r = &renderer;
    // The queued commands capture copies of these values, not this node.
    auto warned = _warned;
    bool inverted = _inverted;
    // The stencil pass is one group, so the stencil's own global z cannot move it
    // away from the state changes around it.
    renderer.pushGroup(_globalZOrder);
    // The lowest and highest float z keep the two state changes before and after everything the
    // stencil queues in this group.
    renderer.addCustom(std::numeric_limits<float>::lowest(),
                       [r, inverted, warned] { r->clips().pushStencil(inverted, *warned); });
    // At a threshold of 1 or more there is no alpha test, and the stencil is drawn with its usual
    // programs.
    bool alphaTest = _alphaThreshold < 1.f;
    if (alphaTest) {
        GLProgramCache* cache = GLProgramCache::getInstance();
        GLProgram* textured = cache->getGLProgram(GLProgram::POSITION_TEXTURE_COLOR_ALPHA_TEST);
        GLProgram* colored = cache->getGLProgram(GLProgram::POSITION_COLOR_ALPHA_TEST);
        if (textured) textured->setUniformFloat("u_alphaValue", _alphaThreshold);
        if (colored) colored->setUniformFloat("u_alphaValue", _alphaThreshold);
        renderer.pushProgramOverride(textured, colored);
    }
    _stencil->visit(renderer, model, parentFlags);
    // The override ends here so that it covers only the stencil, not the children.
    if (alphaTest) renderer.popProgramOverride();
    renderer.addCustom(std::numeric_limits<float>::max(), [r] { r->clips().stencilDrawn(); });
    renderer.popGroup();

    drawChildren();
    // Closes the clip opened by pushStencil; the early returns above come before that push, so the
    // two stay paired.
    renderer.addClipEnd(_globalZOrder);
}

} // namespace eng
