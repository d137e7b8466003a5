// The more-games button: a tappable badge that a screen puts where it likes
// or, through showOnLayer, in a layer's lower-right corner. It registers as the
// more-games manager's delegate when made, and clears that when it goes.
#pragma once

#include "engine/scene/Node.h"
#include "kit/bridges/QrnMoreGameManager.h"

#include <functional>

namespace eng {
class EventListenerTouchOneByOne;
}

class QrnMoreGameButton : public eng::Node, public QrnMoreGameDelegate {
public:
    static constexpr float kSize = 96;
    static constexpr float kMargin = 10;
    static constexpr int kZOrder = 9999;

    static QrnMoreGameButton* create();
    bool init() override;

    void setClickCallback(std::function<void()> callback) { _callback = std::move(callback); }
    // Adds the button to the layer at its lower-right corner, kMargin in from both edges, z kZOrder.
    void showOnLayer(eng::Node* layer);

    // Whether the buttons may make sounds (the game's audio switch).
    static void enableAudioEffect(bool on);
    static bool isAudioEffectEnabled();

    bool hasIcons() const { return _hasIcons; }
    void onMoreGameIconsLoaded() override;

    ~QrnMoreGameButton() override;
    QrnMoreGameButton() = default;

private:
    bool hit(const eng::Vec2& world) const;

    std::function<void()> _callback;
    eng::EventListenerTouchOneByOne* _listener = nullptr;
    bool _hasIcons = false;
};
