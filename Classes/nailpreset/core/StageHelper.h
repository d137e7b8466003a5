/*
 * Declares a shared helper whose methods mostly stand alone: callers fetch the one object through
 * getInstance and call what they need. Touch events on nodes reach the caller as one parameter
 * struct, with the phase as a number, while widgets use the engine's own touch callback. Date,
 * chance, text and widget lookup calls are thin forwards to dateutil and widgetlookup, so their
 * behaviour is changed there. The only state kept in the object is the debug flag, which turns the
 * overlay methods into no-ops while it is false.
 */
#pragma once

#include "Classes/util/DateUtil.h"
#include "Classes/util/WidgetLookup.h"
#include "engine/Engine.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>
#include <vector>

// The second helper singleton: touch plumbing on nodes and bones, the
// non-stacking screen lock, captures, delayed calls and debug overlays.
namespace eng {
class Armature;
}

class StageHelper {
public:
    using kDate = dateutil::kDate;

    // Passed by value to the callback for every phase. The pointers are borrowed from the
    // listener, so they should be used during the call and not stored.
    struct _EventParams {
        eng::Ref* sender = nullptr;
        int phase = 0; // 0 began, 1 moved, 2 ended, 3 cancelled
        eng::Touch* touch = nullptr;
        eng::Event* event = nullptr;

        bool isTouchBegan() const { return phase == 0; }
        bool isTouchMoved() const { return phase == 1; }
        bool isTouchEnded() const { return phase == 2; }
        bool isTouchCanceled() const { return phase == 3; }
        // Gives null when the sender is not a T, so the result needs a test before use.
        template <typename T> T* getRef() const { return dynamic_cast<T*>(sender); }
    };
    using TouchCallback = std::function<void(_EventParams)>;

    static StageHelper* getInstance();

    // Touches
    bool isAncestorsVisible(eng::Node* node) const;
    // The general form; the two methods below fix some of its arguments. With swallow set, a touch
    // claimed by the node goes no further.
    void setNodeEvent(eng::Node* node, bool movable, const TouchCallback& callback, bool swallow);
    // The node stays where it is; moving is left to the callback.
    void addNodeEvent(eng::Node* node, const TouchCallback& callback, bool swallow);
    // The node follows the finger and touches it claims are swallowed.
    void addNodeMoveEvent(eng::Node* node, const TouchCallback& callback);

    // Bones
    void addBoneEvent(eng::Node* parent, eng::Armature* armature, const std::string& boneName,
                      const TouchCallback& callback);
    // Loads the picture into a sprite and hands it to the overload below.
    void changeBoneSkin(eng::Armature* armature, const std::string& boneName, const std::string& file);
    void changeBoneSkin(eng::Armature* armature, const std::string& boneName, eng::Sprite* sprite);
    // Sets the opacity of the shown display to 0, and showBone sets it to 255, so a partial
    // opacity from before is not restored.
    void hideBone(eng::Armature* armature, const std::string& boneName);
    void showBone(eng::Armature* armature, const std::string& boneName);
    void setBonesBlendFuncAlpha(eng::Armature* armature);
    void changeSkinWithScale(eng::Armature* armature, const std::string& boneName, eng::Node* node, float scale);
    // Plays movements one after another; the names end with "SequenceEnd".
    void sequenceAniamtions(eng::Armature* armature, const char* first, ...);

    // Widgets
    eng::ui::Widget* findViewByName(eng::Node* root, const std::string& name,
                                    const eng::ui::Widget::TouchCallback& handler = nullptr)
    {
        return widgetlookup::findWidget(root, name, handler);
    }
    void addWidgetEvent(eng::Node* root, const std::string& name, const eng::ui::Widget::TouchCallback& handler);
    // -32768 leaves a margin as it is.
    void widgetMarginTo(eng::ui::Widget* widget, float left, float top, float right, float bottom);
    // Here too -32768 skips a margin. Since the values are added, 0 has the same effect.
    void widgetMarginBy(eng::ui::Widget* widget, float left, float top, float right, float bottom);
    // For a non-null widget, returns an action that the caller must run. A duration of 0 moves the
    // widget during the call itself.
    eng::ActionInterval* widgetMoveBy(eng::ui::Widget* widget, float duration, const eng::Vec2& delta);
    eng::ui::Widget* loadWidgetFromJson(const std::string& file);
    // Differs from setButtonsEvent just in the last flag passed to setHandlers.
    void setWidgetsEvent(eng::Node* root, const eng::ui::Widget::TouchCallback& handler)
    {
        widgetlookup::setHandlers(root, handler, false);
    }
    void setButtonsEvent(eng::Node* root, const eng::ui::Widget::TouchCallback& handler)
    {
        widgetlookup::setHandlers(root, handler, true);
    }

    // Screen
    void lockScreen();
    // One call removes the lock, however many times lockScreen was called.
    void unlockScreen();
    // The rect's origin is where the layer's centre goes.
    eng::LayerColor* createLayerColor(const eng::Rect& rect, const eng::Color4B& color);
    void setLayerColorCenterOfScreen(eng::LayerColor* layer);
    // Draws the nodes into a new render texture of `size` (autoreleased), cleared first.
    eng::RenderTexture* captureScreen(const std::vector<eng::Node*>& nodes, const eng::Size& size, bool atUnitScale);

    // Timing and chance
    std::string delayInvoked(float seconds, const std::function<void()>& callback, eng::Node* node = nullptr);
    // Letters in the pattern 8-4-4-4-12, meant as a unique key and not as a standard UUID.
    std::string randomUUID(bool lowerCase) const;
    int randomI(int min, int max) const { return dateutil::randomInt(min, max, "randomI"); }
    float randomF(float min, float max, int digits) const { return dateutil::randomF(min, max, digits, "randomF"); }
    bool percentToDo(float probability) const { return dateutil::percentToDo(probability); }
    // Fixed answers, not checks at run time: code that branches on these two takes the Android
    // side.
    bool isiPhoneSystem() const { return false; }
    bool isAndroidSystem() const { return true; }

    // Debug overlays (only while the debug flag is set)
    void setDebugModel(bool enabled) { _debug = enabled; }
    bool isDebugModel() const { return _debug; }
    void debugRect(const eng::Rect& rect, eng::Node* parent);
    void debugEnter(const eng::Vec2& point, eng::Node* parent, const std::function<void()>& callback);
    // Logs the node's position relative to start after each drag.
    void debugPosition(eng::Node* node, const eng::Vec2& start);
    void debugScale(eng::Node* node, float step);

    // Geometry
    void setPositionBy(eng::Node* node, float dx, float dy);
    // World origin with the unscaled content size.
    eng::Rect getNodeRect(eng::Node* node) const;
    bool isPointInNode(const eng::Vec2& point, eng::Node* node) const;
    template <typename Bone> bool isTouchInBone(Bone*, const eng::Vec2&) const { return false; }

    // Text, numbers and dates
    int64_t currentTimeMillis() const { return dateutil::currentTimeMillis(); }
    std::string currentTimeMillisString() const { return std::to_string(currentTimeMillis()); }
    // Passes 8 as the hours argument whatever zone the device is set to; absDay and the formatters
    // work on the date they are given.
    kDate currentTimeDate() const { return convertToDate(currentTimeMillis(), 8); }
    kDate convertToDate(int64_t milliseconds, int hours) const { return dateutil::convertToDate(milliseconds, hours); }
    std::string convertToDateFormat(const kDate& date, const char* format) const
    {
        return dateutil::convertToDateFormat(date, format);
    }
    std::string getCurrentTimeFormat(const char* format) const { return convertToDateFormat(currentTimeDate(), format); }
    long absDay(const kDate& date) const { return dateutil::absDay(date); }
    std::vector<std::string> split(const std::string& text, const std::string& delimiter) const
    {
        return dateutil::split(text, delimiter);
    }
    std::string splitEdges(const std::string& text, const std::string& left, const std::string& right) const;
    // Takes what std::to_string takes, so numbers only. A floating value gets six decimals: 1.5
    // becomes "1.500000".
    template <typename T> std::string atos(T value) const { return std::to_string(value); }

    // A new sprite of `sprite` drawn at `scale` into a render texture; the sprite keeps that scale.
    eng::Sprite* getScaleSprite(eng::Sprite* sprite, float scale);

private:
    // Private, so that getInstance stays the only way to obtain the object.
    StageHelper() = default;
    // Null until the first getInstance call creates the object; the class has no method that
    // destroys it.
    static StageHelper* _pHelper;
    bool _debug = false;
};
