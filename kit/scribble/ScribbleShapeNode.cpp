/*
 * Limits an inherited canvas to a shape by handing a cached texture to _scribble, which applies it
 * when strokes are stamped.
 */
#include "kit/scribble/ScribbleShapeNode.h"

using namespace eng;

ScribbleShapeNode* ScribbleShapeNode::create(const Size& size)
{
    return eng::createWith<ScribbleShapeNode>(size);
}

bool ScribbleShapeNode::setShape(const std::string& file)
{
    Texture2D* shape = file.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(file);
    if (!shape) {
        logError("ScribbleShapeNode: the shape '%s' does not load", file.c_str());
        // Returns before _scribble is touched, keeping the earlier shape.
        return false;
    }
    _scribble.setShape(shape);
    return true;
}
