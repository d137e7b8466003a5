// The dress-up chooser: a modal popup on its owner layer with the two wardrobe
// rooms ("good" opens DressUpScene, "bad" DressUpSceneDiva) and a close button
// that removes it and dispatches the owner's close event ("btn_close_inMap"
// from the map, "btn_close_inMake" from the make-up studio). A choice sends no
// close event: the owner is left through the loading scene.
#pragma once

#include <string>

namespace eng {
class LayerColor;
class Node;
}

class DressChooser {
public:
    static constexpr int kZOrder = 2147483647;

    // Builds and shows the popup; its shade ("dress_chooser"), or null when
    // the popup's box or close button did not load: then nothing is shown and
    // the close event is dispatched at once, so the owner does not wait for a
    // popup that never came.
    static eng::LayerColor* show(eng::Node* owner, const std::string& closeEventName);
};
