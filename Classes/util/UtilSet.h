/*
 * A single shared object gives callers one entry point, and most of its inline methods forward
 * straight to dateutil or widgetlookup without keeping anything. The time helpers build on each
 * other: currentTimeMillis feeds currentTimeDate, which feeds getCurrentTimeFormat. Locks, delayed
 * calls and touch events act on the engine's running scene or on the node passed in, so they
 * depend on what is showing at the time of the call.
 */
#pragma once

#include "Classes/util/DateUtil.h"
#include "Classes/util/WidgetLookup.h"
#include "engine/Engine.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The game's general-purpose helper: screen lock, delayed calls, captures,
// platform tests, widget lookup and small conversions.
namespace eng {
// Declared here because this header uses it through pointers alone; the source file includes the
// full type.
class Armature;
}

class UtilSet : public eng::Ref {
public:
    using kDate = dateutil::kDate;
    using NodeTouchCallback = std::function<void(eng::Node*, eng::ui::Widget::TouchEventType)>;
    using WidgetHandler = eng::ui::Widget::TouchCallback;

    // Built on the first call and kept from then on; the class itself never releases it.
    static UtilSet* getInstance();

    // Has to be matched by one unlockScreen while the same scene is running.
    void lockScreen();
    void unlockScreen();
    // Once after `seconds`; dropped when the scene running now is cleaned up first.
    void delayInvoked(float seconds, const std::function<void(float)>& callback);

    // Draws the nodes, fitted to `size`, into a new render texture (autoreleased).
    eng::RenderTexture* captureScreen(const std::vector<eng::Node*>& nodes, const eng::Size& size);
    eng::RenderTexture* captureScreenHZ(const std::vector<eng::Node*>& nodes, const eng::Size& size,
                                        const eng::Vec2& offset);

    // Both answers are constants, so code that branches on them takes the Android path.
    bool isiPhoneSystem() const { return false; }
    bool isAndroidSystem() const { return true; }

    // True when the node and its ancestors are visible, and also for null.
    bool isAncestorsVisible(eng::Node* node) const;
    // Does nothing without a node or a dispatcher. With an empty callback the touches are left to
    // others, so even a movable node does not move.
    void setNodeEvent(eng::Node* node, eng::EventDispatcher* dispatcher, const eng::Vec2& point, bool movable,
                      const NodeTouchCallback& callback);
    void addNodeEvent(eng::Node* node, eng::EventDispatcher* dispatcher, const NodeTouchCallback& callback);
    void addNodeMoveEvent(eng::Node* node, eng::EventDispatcher* dispatcher, const NodeTouchCallback& callback);
    void debugPosition(eng::Node* node, const eng::Vec2& start);
    void addBoneEvent(eng::Armature* armature, const std::string& boneName, eng::EventDispatcher* dispatcher,
                      const NodeTouchCallback& callback);
    void setBonesBlendFuncAlpha(eng::Armature* armature);
    eng::Armature* createArmature(const std::string& file, const std::string& name);

    // Widgets by name: the widget gets the handler even when it is not a T.
    template <typename T> T* findViewByName(eng::Node* root, const std::string& name, const WidgetHandler& handler = nullptr)
    {
        return widgetlookup::findAs<T>(root, name, handler);
    }
    // Chosen when no type is given in angle brackets; the result is then a plain Widget.
    eng::ui::Widget* findViewByName(eng::Node* root, const std::string& name, const WidgetHandler& handler = nullptr)
    {
        return widgetlookup::findWidget(root, name, handler);
    }
    eng::ui::Widget* loadWidgetFromJson(const std::string& file);
    void setWidgetsEvent(eng::Node* root, const WidgetHandler& handler) { widgetlookup::setHandlers(root, handler, false); }
    void setButtonsEvent(eng::Node* root, const WidgetHandler& handler) { widgetlookup::setHandlers(root, handler, true); }

    bool percentToDo(float probability) const { return dateutil::percentToDo(probability); }
    // Both ends can come up: for random(1, 6), a raw value of 13 gives 1 + 13 mod 6 = 2. The text
    // "random" names this method in the log when max is below min.
    int random(int min, int max) const { return dateutil::randomInt(min, max, "random"); }
    float randomF(float min, float max, int digits) const { return dateutil::randomF(min, max, digits, "randomF"); }
    int64_t currentTimeMillis() const { return dateutil::currentTimeMillis(); }
    std::string currentTimeMillisString() const { return std::to_string(currentTimeMillis()); }
    // Passes a fixed 8 as the hours, whatever zone the device is set to, so getCurrentTimeFormat
    // follows the same clock.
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

    // Reads the leading value and ignores what follows: as int, "12abc" gives 12 and "1.5" gives
    // 1. T has to be a numeric type, since it starts from 0.
    template <typename T> T stoa(const std::string& text) const
    {
        std::istringstream in(text);
        T value = 0;
        in >> value;
        // Text that is no number, or one too large for T, fails the read and gives 0, so a caller
        // cannot tell that from a real zero.
        return in.fail() ? T(0) : value;
    }
    template <typename T> std::string atos(T value) const
    {
        std::ostringstream out;
        // The stream's default of six significant digits applies to fractions and large floating
        // values: 3.14159265 becomes "3.14159" and 1234567.0 becomes "1.23457e+06".
        out << value;
        return out.str();
    }

private:
    // Private, so getInstance is the one way to obtain the object.
    UtilSet() = default;
    static UtilSet* _instance;
};
