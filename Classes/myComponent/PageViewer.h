// A horizontal strip of pages of tappable items with a row of page dots.
//
// A swipe longer than a tenth of the strip's width turns one page, a shorter
// one snaps back; pages glide into place frame by frame. A press on an item
// that does not move more than 10 points sideways in one move is a tap, which
// is reported to the delegate with the item, the 0-based page and the item's
// 0-based place on it. Items stand in equal columns on their page's bottom edge.
#pragma once

#include "engine/Engine.h"

#include <functional>
#include <string>
#include <vector>

class PageViewer : public eng::LayerColor {
public:
    using ItemClickDelegate = std::function<void(eng::Ref*, int, int)>;
    static constexpr int kDotMarkTag = 1001;
    static constexpr float kTurnDuration = 0.2f;

    // A strip of the visible width and this height; autoreleased.
    static PageViewer* create(float height);
    bool initPages(float height);

    // To page `page` (1-based) when it exists, else to a new page at the end.
    void addItem(eng::Node* item, int page);
    // On a new page at the end.
    void addItem(eng::Node* item);
    void addItemToPage(eng::Node* item, eng::Layer* page);
    void setItemClickDelegate(const ItemClickDelegate& delegate) { _itemClickDelegate = delegate; }
    void setIndicate(const std::string& dotImage, const std::string& markImage);

    // Jumps to page `page` (1-based) at the next drawing.
    void setPage(int page);
    // Glides to page `page` (1-based) in `duration` seconds, then calls back with the page.
    void scrollToPage(int page, float duration, const std::function<void(int)>& callback);
    // Glides to page `index` (0-based) in 0.2 s.
    void scrollToPage(int index, bool notify);

    int getPageCount() const { return static_cast<int>(_pages.size()); }
    int getCurPageIndex() const { return _curPageIndex; }
    const std::vector<eng::Layer*>& getPages() const { return _pages; }
    bool isAutoScrolling() const { return _autoScrolling; }
    const std::vector<eng::Sprite*>& getDots() const { return _dots; }

    bool maskTouchBegin(eng::Touch* touch, eng::Event* event);
    void maskTouchMove(eng::Touch* touch, eng::Event* event);
    void maskTouchEnd(eng::Touch* touch, eng::Event* event);

    // The first item of the current page under a point in the strip's space, or null.
    eng::Node* isTouchItem(const eng::Vec2& point);
    // 0-based place of the item on 0-based page `page`, -1 when it is not there.
    int getPageItemIndex(int page, eng::Node* item) const;
    float getLeftBoundary(eng::Node* page) const;
    float getRightBoundary(eng::Node* page) const;
    void movePages(float dx);
    void updateAllPagesPosition();
    void updateAllPagesSize();
    void updateBoundaryPages();
    void updateIndicate();
    void setSelected(int index);
    void pageTurningEvent();
    void addDot();
    eng::Layer* createPage();
    void autoScroll(float dt);

    // Both 1-based; null when out of range.
    eng::Node* getItem(int page, int item) const;
    float getPositionXByIndex(int index) const;
    // Empties `items`; the strip reads no item file.
    void loadItemConfig(const std::string& file, std::vector<std::vector<std::string>>& items);

    virtual bool scrollPages(float dx);
    virtual void handleMoveLogic(eng::Touch* touch);
    virtual void handleReleaseLogic(eng::Touch* touch, bool turn);
    virtual void doLayout();

    void onEnter() override;
    void visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform, uint32_t parentFlags) override;
    void update(float dt) override;
    ~PageViewer() override;

public:
    PageViewer() = default;

protected:
    std::vector<eng::Sprite*> _dots; // retained
    std::string _dotImage;
    std::string _dotMarkImage;
    float _dotWidth = 0;
    float _dotHeight = 0;
    bool _showDots = false;
    bool _scrollable = false;
    float _itemPosY = 0;
    eng::Node* _touchedItem = nullptr;
    ItemClickDelegate _itemClickDelegate;
    std::vector<eng::Layer*> _pages;                   // retained
    std::vector<std::vector<eng::Node*>> _pageItems;   // retained
    bool _autoScrolling = false;
    float _scrollDistance = 0;
    float _scrollSpeed = 0;
    int _scrollDirection = 0;
    int _curPageIndex = 0;
    int _dragDirection = 0;
    eng::Layer* _firstPage = nullptr;
    eng::Layer* _lastPage = nullptr;
    bool _needLayout = false;
};
