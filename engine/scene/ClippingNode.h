// Children drawn only where a stencil node draws.
//
// The stencil is drawn in the clipping node's space (as if it were a child)
// into the stencil buffer only. It need not be a child, and it may be one as
// well: the nail's bare-nail sprite is both shown and used as the mask. Its
// pixels count where their alpha is above the alpha threshold; with the
// threshold at 1 (the default) the stencil's whole rectangles count. Inverted,
// the children show everywhere but there.
//
// Clipping nodes nest, up to the stencil bits of the target (8). A child with a
// higher global z-order than its clipping node is drawn later, with the rest
// of its global order, and so outside the clip. On a target without a stencil
// buffer (a render texture made without one) the children are drawn unclipped,
// with a log line.
#pragma once

#include "engine/scene/Node.h"

#include <memory>

namespace eng {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    bool init() override;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;

    ~ClippingNode() override;
    ClippingNode();

protected:
    // The stencil lives with the clipping node only when no parent gives it a life of its own.
    bool ownsStencilLife() const { return _stencil && !_stencil->getParent(); }

    Node* _stencil = nullptr;
    float _alphaThreshold = 1.f;
    bool _inverted = false;
    std::shared_ptr<bool> _warned = std::make_shared<bool>(false); // one log line per clip
};

} // namespace eng
