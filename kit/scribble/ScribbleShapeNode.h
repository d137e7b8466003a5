// A canvas whose strokes count only on the opaque pixels of a shape picture
// (the nail's outline), the shape centred on the canvas. Soft shape edges let
// strokes in by their alpha; transparent ones keep them out, erasing included.
#pragma once

#include "kit/scribble/ScribbleNode.h"

#include <string>

class ScribbleShapeNode : public ScribbleNode {
public:
    static ScribbleShapeNode* create(const eng::Size& size);

    // A picture that does not load is logged and the shape stays as it was.
    bool setShape(const std::string& file);
    // Strokes count everywhere again.
    void clearShape() { _scribble.setShape(nullptr); }
    eng::Texture2D* getShape() const { return _scribble.getShape(); }

public:
    ScribbleShapeNode() = default;
};
