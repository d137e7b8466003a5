#pragma once

#include "Classes/scene/DressUpScene.h"

// The second wardrobe room: another model dressed from the second item set of
// every category (the key with "_b"), default shoes of that set, the number of
// the bottoms last chosen here kept in GameData for the whole play, its own
// voices and music, and a next button that leaves at once with the screen
// locked.
class DressUpSceneDiva : public DressUpScene {
public:
    static eng::Scene* scene();
    // The pictures its build loads, for decoding them ahead while the loading scene shows.
    static const std::vector<std::string>& pictures();
    static DressUpSceneDiva* create();

    void initModel() override;
    void replaceModel() override;
    void initGridAndAdapter() override;
    void changeGridData(const std::string& name) override;
    // Puts an image file on display 0 of a bone of the model.
    void changeBoneSkin(const std::string& boneName, const std::string& file);

    DressUpSceneDiva() = default;

protected:
    const char* roomName() const override { return "DressUpSceneDiva"; }
    const std::vector<std::string>& categoryNames() const override;
    const char* armatureFile() const override { return "animation/dress/tm.ExportJson"; }
    const char* guideVoice() const override { return "sound/diva dress/divadress_guide.mp3"; }
    const char* music() const override { return "sound/bg/divadress_bg.mp3"; }
    std::vector<std::string> praiseVoices(int group) const override;
    void leaveRoom() override;
    void itemChosen(int index) override;
    bool initUiInGrid() const override { return true; }
};
