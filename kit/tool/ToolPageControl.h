// The paged tool bar at the bottom of the make-up studio.
//
// An invisible colour layer (visible width x height, middle anchor) holding
// pages side by side, the current one at x 0; each page spreads its tools
// evenly, bottom-anchored at the bottom margin. Pages and tools are counted
// from 1 at this interface.
//
// The bar shares every press that begins on it with the ToolManager: a flat
// swipe (within 45 degrees of the horizontal) pages the bar; a steeper move, a
// move of a tool already held 0.3 s, any move on a one-page bar, or a swipe that
// then climbs 30 points drags the tool out into use. A swipe released a tenth of
// the width or more off the page turns it; anything less glides back. A page
// change calls the page-change call-back as its 0.2 s glide starts.
#pragma once

#include "engine/scene/Layer.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class EventListenerTouchOneByOne;
class Sprite;
class Touch;
} // namespace eng
class Tool;

class ToolPageControl : public eng::LayerColor {
public:
    using PageCallback = std::function<void(int page)>;

    static constexpr float kGlideTime = 0.2f;
    static constexpr float kDotGap = 20.f;
    static constexpr int kSelectedDotTag = 1001;

    static ToolPageControl* create(float height);
    bool initWithHeight(float height);

    void setMarginBottom(float y);
    float getMarginBottom() const { return _marginBottom; }
    void setPageChaneCallback(const PageCallback& fn) { _pageChange = fn; }

    // pageIndex from 0; one past the last (or more) appends one page; negative means the first.
    void addTool(Tool* tool, int pageIndex);
    // On a new page.
    void addTool(Tool* tool);

    // page and index from 1; null outside.
    Tool* getTool(int page, int index) const;
    Tool* getTool(int page, const std::string& tag) const;
    Tool* getTool(const std::string& tag) const;
    const std::vector<Tool*>& getTools() const { return _allTools; }
    int getPageCount() const { return static_cast<int>(_pages.size()); }
    int getCurPageIndex() const { return _curPage + 1; }
    const std::vector<eng::Layer*>& getPages() const { return _pages; }
    bool isPageable() const { return _pageable; }

    // At once: no glide, no call-back. Outside 1..count: ignored.
    void setPage(int page);
    // Glide over 0.2 s; the call-back runs as it starts when asked and the page changes.
    void scrollToPage(int page, bool callCallback);
    // Glide over the time, then fn(page) (at once for 0 s, through setPage).
    // Outside the range or a negative time: ignored.
    void scrollToPage(int page, float seconds, const PageCallback& fn);
    bool isGliding() const { return _gliding; }

    // One dot per page; the current page's dot shows its selected child (tag 1001).
    void setIndicate(const std::string& dotImage, const std::string& selectedDotImage);
    const std::vector<eng::Sprite*>& getDots() const { return _dots; }

    // While locked the bar takes no new press (it goes on to other listeners).
    void setTouchLock(bool lock) { _touchLock = lock; }
    bool isTouchLock() const { return _touchLock; }

    // The touch phases (also what the bar's own listener calls).
    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);

    void visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform, uint32_t parentFlags) override;
    void update(float dt) override;
    // Lays out pages, tools' places and dots now (otherwise done at the next draw).
    void doLayout();

    ~ToolPageControl() override;

public:
    ToolPageControl() = default;

private:
    eng::Layer* appendPage();
    void layoutPage(eng::Layer* page);
    void layoutDots();
    void addDot();
    void movePages(float dx);
    void glideTo(int pageIndex, float seconds);
    void handleReleaseLogic();
    void showDots();

    std::vector<eng::Layer*> _pages;
    std::vector<std::vector<Tool*>> _pageTools;
    std::vector<Tool*> _allTools;
    int _curPage = 0; // from 0
    bool _pageable = false;
    float _marginBottom = 0;
    bool _touchLock = false;

    // The press.
    eng::Touch* _touch = nullptr;
    bool _toolHit = false;
    bool _dragOut = false;
    bool _swiping = false;
    float _travel = 0;
    float _swipeRise = 0;

    // The glide.
    bool _gliding = false;
    float _glideLeft = 0;
    float _glideSpeed = 0;
    float _glideDirection = 0;

    bool _layoutDirty = true;
    std::string _dotImage, _selectedDotImage;
    eng::Size _dotSize;
    bool _showDots = false;
    std::vector<eng::Sprite*> _dots;
    PageCallback _pageChange;
    eng::EventListenerTouchOneByOne* _listener = nullptr;
};
