#pragma once

#include "engine/Engine.h"
#include "engine/ui/ScrollView.h"

#include <string>
#include <vector>

// A strip of pictures side by side in a scroll view, with an optional picture
// beyond each end that shows while the strip is pulled past it. Owners put
// their own nodes into the container in the strip's design coordinates.
class CycleScrollView : public eng::LayerColor, public eng::ui::ScrollViewDelegate {
public:
    using Direction = eng::ui::ScrollView::Direction;

    // A vertical direction stacks the pictures upwards; any other lays them left to right.
    static CycleScrollView* create(const std::vector<std::string>& files, Direction direction);
    bool initWithFiles(const std::vector<std::string>& files, Direction direction);

    // Adds the node at its position plus the design offset across the strip.
    void addChildToContainer(eng::Node* node);
    // Appends one strip picture after the last.
    void addContainerBgChild(eng::Node* node);
    void addExtraLeft(const std::string& file);
    void addExtraRight(const std::string& file);
    // Loads the strip pictures of the stored list, in place of any loaded before.
    void initResources();

    virtual eng::LayerColor* getContainer() const { return _container; }
    virtual void setContainer(eng::LayerColor* container) { _container = container; }
    virtual eng::ui::ScrollView* getScrollView() const { return _scrollView; }
    virtual void setScrollView(eng::ui::ScrollView* view) { _scrollView = view; }
    virtual bool getAsyncLoad() const { return _asyncLoad; }
    virtual void setAsyncLoad(bool async) { _asyncLoad = async; }
    virtual Direction getScrollViewDirection() const { return _direction; }
    virtual void setScrollViewDirection(Direction direction) { _direction = direction; }

    const std::vector<eng::Sprite*>& getStripSprites() const { return _stripSprites; }
    eng::Sprite* getExtraLeft() const { return _extraLeft; }
    eng::Sprite* getExtraRight() const { return _extraRight; }

    CycleScrollView() = default;

private:
    bool isVertical() const { return _direction == Direction::VERTICAL; }
    void initScrollView();
    void resetStrip();

    int _nextX = 0;
    int _nextY = 0;
    eng::Size _visibleSize;
    eng::Vec2 _visibleOrigin;
    std::vector<std::string> _files;
    std::vector<eng::Sprite*> _stripSprites; // children of the container
    eng::LayerColor* _container = nullptr;   // owned by the scroll view
    eng::ui::ScrollView* _scrollView = nullptr; // a child
    bool _asyncLoad = false;
    Direction _direction = Direction::HORIZONTAL;
    eng::Sprite* _extraLeft = nullptr; // children of the container
    eng::Sprite* _extraRight = nullptr;
};
