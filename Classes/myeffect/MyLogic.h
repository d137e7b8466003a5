// The game's make-up logics: what a tool does to the face. Each rests on a kit
// logic base and changes only what is said here.
//
//   painting   MyLogic_4 (and _ex, _s, _s_alpha) reveal a colour picture on a bone;
//              MyLogic_e1 paints a layer that fades after every stroke;
//              MyLogic_11 erases what the painting tools left on a list of bones
//   foam       MyLogic_1 and MyLogic_5 raise bubbles over a bone's picture
//   sponges    MyLogic_2 wipes a layer off a bone and checks for bubbles;
//              MyLogic_e4 only checks
//   rectangles MyLogic_e6, Logic_6_visiable and Logic_8_s make touched bones'
//              pictures transparent at once or step by step; MyLogic_3 only sounds
#pragma once

#include "kit/tool/BubbleLogics.h"
#include "kit/tool/PaintLogics.h"
#include "kit/tool/RectLogics.h"

// Bubbles (scaled by the bone's own scale), at most 151, behind the face's other output.
class MyLogic_1 : public Logic_3 {
    DECLARE_RUNTIME(MyLogic_1)
public:
    static constexpr size_t kMaxBubbles = 150;
    void dataRefresh() override;
    void createBubbles(const eng::Vec2& point) override;
};

// Bubbles without a cap, in front.
class MyLogic_5 : public Logic_3 {
    DECLARE_RUNTIME(MyLogic_5)
public:
    void dataRefresh() override;
    void createBubbles(const eng::Vec2& point) override;
};

// Wipes the layer off the bone, and every 0.1 s shrinks away listed bubbles under the sponge.
class MyLogic_2 : public Logic_2 {
    DECLARE_RUNTIME(MyLogic_2)
public:
    MyLogic_2();
    void touchDown(const eng::Vec2& point) override;
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
    void touchEnd(const eng::Vec2& point) override;
    void clearResults() override;
    void checkBubbles(float dt);
    bool canCheckBubbles(float) const { return _checkFlag; }
    bool isCrossRect(eng::Node* node, const eng::Vec2& point) const { return _check.isCrossRect(node, point); }
    // Takes the nodes not yet listed; the given list is emptied.
    void addNode(std::vector<eng::Node*>& nodes);
    void stopUse() override;
    const eng::Vec2& getCheckPoint() const { return _checkPoint; }

private:
    BubbleCheck _check;
    bool _checkFlag = true;
    eng::Vec2 _checkPoint;
};

// Sounds only: no rectangles, no particle steps.
class MyLogic_3 : public OperateLogic_rect {
    DECLARE_RUNTIME(MyLogic_3)
public:
    void dataRefresh() override {}
    void touchMove(const eng::Vec2&, const eng::Vec2&) override {}
};

class MyLogic_4 : public Logic_10 {
    DECLARE_RUNTIME(MyLogic_4)
public:
    using Logic_10::updateIndex;
    // As updateIndex(long), and the canvas takes the new picture at once.
    virtual void updateIndex(int index);
};

class MyLogic_4_ex : public Logic_10 {
    DECLARE_RUNTIME(MyLogic_4_ex)
public:
    using Logic_10::updateIndex;
    // Picture b of the sub-folder a: "makeup/<targetPath>/<a>/<b>.png", at once.
    virtual void updateIndex(int folder, int index);
};

// Strokes build the colour up lightly (blend brush, target-solid rate 0.05).
class MyLogic_4_s : public Logic_10 {
    DECLARE_RUNTIME(MyLogic_4_s)
public:
    using Logic_10::updateIndex;
    void touchDown(const eng::Vec2& point) override;
    virtual void updateIndex(int index);

protected:
    void prepareLightStroke(Scribble::BrushType type);
};

// As MyLogic_4_s with the alpha-blend brush.
class MyLogic_4_s_alpha : public MyLogic_4_s {
    DECLARE_RUNTIME(MyLogic_4_s_alpha)
public:
    void touchDown(const eng::Vec2& point) override;
};

// Each stroke fades to black and vanishes 0.3 s after the finger lifts.
class MyLogic_e1 : public Logic_1 {
    DECLARE_RUNTIME(MyLogic_e1)
public:
    void touchEnd(const eng::Vec2& point) override;
};

// The sponge's check every 0.1 s.
class MyLogic_e4 : public Logic_4 {
    DECLARE_RUNTIME(MyLogic_e4)
public:
    MyLogic_e4();
};

class MyLogic_e6 : public Logic_6 {
    DECLARE_RUNTIME(MyLogic_e6)
};

// The remover: after a stroke its canvases keep the erase brush, and "logic_done" follows.
class MyLogic_11 : public Logic_11 {
    DECLARE_RUNTIME(MyLogic_11)
public:
    void touchEnd(const eng::Vec2& point) override;
};

// Every 22nd move over a bone fades it by 51.
class Logic_8_s : public Logic_8 {
    DECLARE_RUNTIME(Logic_8_s)
public:
    Logic_8_s() { _stepAfter = 20; }
};

// As Logic_6, only while the tool's brush is in sight.
class Logic_6_visiable : public Logic_6 {
    DECLARE_RUNTIME(Logic_6_visiable)
public:
    void touchMove(const eng::Vec2& previous, const eng::Vec2& current) override;
};
