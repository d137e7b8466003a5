#include "engine/scene/ClippingNode.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"

#include <limits>
#include <memory>

namespace eng {

namespace {

constexpr int kMaxLayers = 8;

// The stencil state one clip takes over while it draws, and gives back after.
struct ClipState {
    bool active = false;
    int layer = 0;
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean enabled = GL_FALSE;
    GLint writeMask = 0, func = 0, ref = 0, valueMask = 0, fail = 0, zfail = 0, zpass = 0;
};

void beforeStencil(Renderer& r, ClipState& s, bool inverted, bool& warned)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    int layer = r.getStencilLayer();
    if (bits <= 0) {
        if (!warned) logWarn("ClippingNode: the target has no stencil buffer; the children are drawn unclipped");
        warned = true;
    } else if (layer >= bits || layer >= kMaxLayers) {
        if (!warned) logWarn("ClippingNode: clips nest deeper than the %d stencil bits; this one does not clip", bits);
        warned = true;
    } else {
        s.active = true;
        s.layer = layer;
        s.enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &s.func);
        glGetIntegerv(GL_STENCIL_REF, &s.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.zfail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.zpass);
        r.setStencilLayer(layer + 1);
        auto mask = static_cast<GLuint>(1u << layer);
        glEnable(GL_STENCIL_TEST);
        glStencilMask(mask);
        // This clip's bit starts "outside" everywhere (inside when inverted)...
        glClearStencil(inverted ? 0xFF : 0);
        glClear(GL_STENCIL_BUFFER_BIT);
        // ...and every stencil fragment that survives the alpha test flips it.
        glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
        glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    }
    // The stencil itself never shows.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

void afterStencil(const ClipState& s)
{
    glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    if (!s.active) return;
    // Pass only where this clip's bit and every enclosing clip's bit are set.
    auto mask = static_cast<GLuint>(1u << s.layer);
    GLuint upToHere = mask | (mask - 1);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(upToHere), upToHere);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void afterDraw(Renderer& r, const ClipState& s)
{
    if (!s.active) return;
    glStencilFunc(static_cast<GLenum>(s.func), s.ref, static_cast<GLuint>(s.valueMask));
    glStencilOp(static_cast<GLenum>(s.fail), static_cast<GLenum>(s.zfail), static_cast<GLenum>(s.zpass));
    glStencilMask(static_cast<GLuint>(s.writeMask));
    if (!s.enabled) glDisable(GL_STENCIL_TEST);
    r.setStencilLayer(s.layer);
}

} // namespace

ClippingNode::ClippingNode() = default;

ClippingNode::~ClippingNode() { safeRelease(_stencil); }

ClippingNode* ClippingNode::create() { return createWith<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil)
{
    auto* c = new (std::nothrow) ClippingNode();
    if (c && c->init(stencil)) return static_cast<ClippingNode*>(c->autorelease());
    delete c;
    return nullptr;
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
    if (ownsStencilLife() && _stencil->isRunning()) {
        _stencil->onExitTransitionDidStart();
        _stencil->onExit();
    }
    assignRetained(_stencil, stencil);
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
    auto state = std::make_shared<ClipState>();
    auto warned = _warned;
    bool inverted = _inverted;
    // The stencil pass is one group, so the stencil's own global z cannot move it
    // away from the state changes around it.
    renderer.pushGroup(_globalZOrder);
    renderer.addCustom(std::numeric_limits<float>::lowest(),
                       [r, state, inverted, warned] { beforeStencil(*r, *state, inverted, *warned); });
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
    if (alphaTest) renderer.popProgramOverride();
    renderer.addCustom(std::numeric_limits<float>::max(), [state] { afterStencil(*state); });
    renderer.popGroup();

    drawChildren();
    renderer.addCustom(_globalZOrder, [r, state] { afterDraw(*r, *state); });
}

} // namespace eng
