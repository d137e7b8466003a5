#pragma once

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ScrollView.h"
#include "kit/layers/DressLayer.h"

#include <map>
#include <string>
#include <vector>

namespace eng {
class Bone;
}
class UIButtonLayer;

// Built when the library loads: the ten garment categories, in column order.
// They name the layout's check boxes, the item folders under "content/makeup"
// and the prefixes of the model's bones.
extern const std::vector<std::string> btnName2;

// The first wardrobe room: the made-up model in the middle, a column of ten
// category check boxes from "dress_table.csb", an item panel that slides in
// from the right, items put on the model's bones with the top / bottoms /
// dress rules, praise voices and put-on sounds under their cool-downs, and a
// next button that keeps a picture of the dressed model in GameData and goes
// on to the nail studio.
//
// Widgets and bones the room relies on are looked up once; a missing one is
// logged by name and the room goes on without it. Delayed calls and screen
// locks are asked for once the enter transition has finished, so they belong
// to the room's own scene and go with it.
class DressUpScene : public DressLayer {
public:
    static eng::Scene* scene();
    // The pictures its build loads, for decoding them ahead while the loading scene shows.
    static const std::vector<std::string>& pictures();
    static DressUpScene* create();
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool onBackKeyDown() override { return false; }
    void onButtonClick(eng::Ref* sender, eng::ui::Widget::TouchEventType type) override;
    void onCheckBoxClick(eng::Ref* sender, eng::ui::CheckBox::EventType type) override;

    void initModel() override;
    void replaceModel() override;
    void initGridAndAdapter() override;
    void showGrid() override;
    void hideGrid() override;
    void itemClick(GridView* grid, int index) override;
    void changeGridData(const std::string& key) override;
    std::string getDressRootPath() override { return "content/makeup"; }
    // Always built afresh; the cache is only filled.
    IconList getIconData(const std::string& key) override { return loadIconData(key); }
    IconList loadIconData(const std::string& key) override;
    void changeClothes(const std::string& type, int index, bool flag) override;

    void initUi();
    void initUiWidget() {}
    void initRandMusic();
    void setTouchNextbtnCallBack(eng::Ref* sender, eng::ui::Widget::TouchEventType type);
    // Draws the content layer (the model) in design space into a picture of
    // (model width) x (model height + 200) and hands it to GameData.
    void saveModelRender();
    void playEnterAction();
    void showBtnByName(const std::string& a, const std::string& b);
    void setAllCheckBoxUnSlelect();
    // A praise voice unless one played within the last `delay` seconds.
    void playEffect(const std::string& file, float delay);
    void playParticleSystem(const std::string& name, eng::Bone* bone);
    // A new sprite of `sprite`'s texture drawn at `scale`.
    eng::Sprite* getScaleSprite(eng::Sprite* sprite, float scale);

    ~DressUpScene() override;
    DressUpScene() = default;

    UIButtonLayer* getButtonLayer() const { return _buttonLayer; }
    eng::Sprite* getItemPanel() const { return _itemPanel; }
    const std::vector<std::string>& getPutOnSounds() const { return _putOnSounds; }
    bool isVoiceReady() const { return _voiceReady; }
    bool isPutOnBusy() const { return _putOnBusy; }

protected:
    // The room's panel, bar and buttons around the model's own pictures.
    static std::vector<std::string> roomPictures(const std::vector<std::string>& modelPictures);
    // What the second room changes.
    virtual const char* roomName() const { return "DressUpScene"; }
    // The category table the check boxes are found by.
    virtual const std::vector<std::string>& categoryNames() const { return btnName2; }
    virtual const char* armatureFile() const { return "animation/dress1/tm.ExportJson"; }
    virtual const char* guideVoice() const { return "sound/darling dress/darling_guide.mp3"; }
    virtual const char* music() const { return "sound/bg/main&map&select&dress&photo1.mp3"; }
    // Voices of praise group 1 (hair), 2 (garments) or 3 (jewellery).
    virtual std::vector<std::string> praiseVoices(int group) const;
    // A dress takes the top and the bottoms off; a top or bottoms takes the dress
    // off and puts the other back as it was.
    void applyOutfitRules(const std::string& type);
    // The bones "<base>_1", "<base>_2", ... up to the first missing number.
    std::vector<eng::Bone*> categoryBones(const std::string& base) const;
    void takeOff(const std::string& base);
    void putBack(const std::string& base);
    // The next button was tapped (once).
    virtual void leaveRoom();
    // Called by itemClick after the praise voice, before the cell is framed.
    virtual void itemChosen(int index) {}

    // The face picture on "make" and the recorded make-up on the model.
    void putMakeUpOnModel();
    void findModelBones();
    eng::Bone* bone(const std::string& name) const;
    bool timelinePlaying() const;
    void playTimeline(const char* animation, const std::function<void()>& atEnd);
    // Display 0 of the bone; when that is a sprite, a burst there and the image on it.
    bool dressBone(eng::Bone* bone, eng::Sprite* image);
    // The armature loaded afresh, placed, and its bones looked up.
    void loadModel();
    // The second room makes the next button inside the layout step.
    virtual bool initUiInGrid() const { return false; }
    void unlockLater(float seconds);

    UIButtonLayer* _buttonLayer = nullptr;
    eng::Sprite* _itemPanel = nullptr;
    eng::ui::Button* _btnUp = nullptr;
    bool _voiceReady = true;
    bool _firstEnter = true;
    bool _putOnBusy = false;
    std::vector<std::string> _putOnSounds;
    std::vector<eng::Node*> _sideWidgets;

    eng::ui::ScrollView* _scrollView = nullptr;
    std::vector<eng::ui::CheckBox*> _checkBoxes; // null where the layout has none
    eng::Bone* _boneMake = nullptr;
    eng::Bone* _boneDress1 = nullptr;
    bool _leaving = false; // the next button acts once
    // Bones an outfit rule took off, with the display each showed then.
    std::map<std::string, int> _takenOff;
};
