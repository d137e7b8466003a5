/*
 * Turns the shared wardrobe room into its second variant by overriding the base class's hooks,
 * while layout, panel and outfit rules stay with DressUpScene. The base asks for names, files,
 * voices and music through virtual getters. Category keys are rewritten on their way to the base,
 * so the same check boxes open other item sets. A chosen bottoms index and the model's picture go
 * to GameData.
 */
#include "Classes/scene/DressUpSceneDiva.h"

#include "Classes/manage/GameController.h"
#include "Classes/manage/GameData.h"
#include "Classes/util/UIButtonLayer.h"
#include "Classes/util/UtilSet.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "kit/util/BoneSkin.h"
#include "kit/util/CMAudioUtil.h"

using namespace eng;

// The room's own category table: the same ten names in the same order as the first room's.
static const std::vector<std::string> _btnname = {"hair", "headwear", "necklace", "earrings", "top",
                                                  "bottoms", "dress", "bag", "shoes", "costume"};

// Hands out a reference to the file's own table, which lives as long as the program, so callers
// may keep it.
const std::vector<std::string>& DressUpSceneDiva::categoryNames() const { return _btnname; }

Scene* DressUpSceneDiva::scene()
{
    // If the layer can't be created, the scene is still returned, only empty.
    Scene* scene = Scene::create();
    if (DressUpSceneDiva* layer = DressUpSceneDiva::create()) scene->addChild(layer);
    return scene;
}

// Static, not virtual: a call through DressUpScene gives the first room's list. The list is built
// on the first call and reused afterwards.
const std::vector<std::string>& DressUpSceneDiva::pictures()
{
    // The model wears the second set's default bottoms and shoes.
    static const std::vector<std::string> list = roomPictures({
        "studio/animation/dress/stage.png",
        "studio/animation/dress/empty.png",
        "studio/animation/dress/body.png",
        "studio/animation/dress/shoes.png",
        "content/makeup/bottoms_b/5_2.png",
        "content/makeup/bottoms_b/5_1.png",
        "studio/animation/dress/top.png",
        "studio/animation/dress/head.png",
        "studio/animation/dress/face.png",
        "studio/animation/dress/hair.png",
        "content/makeup/shoes_b/1.png",
    });
    return list;
}

DressUpSceneDiva* DressUpSceneDiva::create()
{
    return eng::createWith<DressUpSceneDiva>();
}

void DressUpSceneDiva::initModel() { loadModel(); }

void DressUpSceneDiva::replaceModel()
{
    Bone* dress1 = bone("dress_1");
    Bone* dress2 = bone("dress_2");
    // Index -1 shows no display. The two dress bones are cleared as a pair; if either is missing,
    // neither is touched.
    if (dress1 && dress2) {
        dress1->changeDisplayWithIndex(-1, true);
        dress2->changeDisplayWithIndex(-1, true);
    }
    // Without a model this stays quiet, because changeBoneSkin below logs that case itself.
    if (Bone* shoes = bone("shoes_1")) shoes->changeDisplayWithIndex(-1, false);
    else if (_model) logError("DressUpSceneDiva: the model has no bone 'shoes_1'");
    changeBoneSkin("shoes_1", "content/makeup/shoes_b/1.png");
    putMakeUpOnModel();
}

void DressUpSceneDiva::changeBoneSkin(const std::string& boneName, const std::string& file)
{
    if (!_model) {
        log("模特未初始化...");
        return;
    }
    // Switched to display 0 also when the file does not load.
    if (Bone* target = _model->getBone(boneName)) BoneSkin::put(target, Sprite::create(file));
}

void DressUpSceneDiva::initGridAndAdapter()
{
    initUi();
    DressUpScene::initGridAndAdapter();
}

void DressUpSceneDiva::changeGridData(const std::string& name)
{
    // For example, "top" becomes "top_b" before the base sees it.
    DressUpScene::changeGridData(formatString("%s_b", name.c_str()));
}

std::vector<std::string> DressUpSceneDiva::praiseVoices(int group) const
{
    switch (group) {
    case 2:
        return {"sound/diva dress/you have great eye for fashion.mp3", "sound/makeup/this is my favorite.mp3",
                "sound/model/dressup/awesome.mp3", "sound/dressup/i like the look.mp3",
                "sound/diva dress/Adorable.mp3", "sound/darling dress/fantastic.mp3"};
    case 3:
        return {"sound/makeup/this is perfect for me.mp3", "sound/makeup/awesome.mp3", "sound/makeup/cool.mp3",
                "sound/diva dress/I love this color palette.mp3", "sound/makeup/i like the look.mp3"};
    default:
        // Group 1, and any number other than 2 or 3, keeps the first room's voices.
        return DressUpScene::praiseVoices(group);
    }
}

void DressUpSceneDiva::itemChosen(int index)
{
    if (_currentType == "bottoms") GameData::getInstance()->setBottomsId(index);
}

void DressUpSceneDiva::leaveRoom()
{
    // The picture is taken first, while this room is still the one showing the model.
    saveModelRender();
    GameController::getInstance()->enterNailPresetScene();
    UtilSet::getInstance()->lockScreen();
    CMAudioUtil::playEffect("sound/ui/button_next.mp3", false);
    if (_buttonLayer) _buttonLayer->playUIAction("out", false);
}
