#pragma once

#include "Classes/util/SingleTon.h"

// The one way between activities: each enter operation stores the target's
// factory and shows the loading scene.
class GameController : public SingleTon<GameController> {
public:
    void enterMainScene();
    void enterMapScene();
    void enterMakeUpScene();
    void enterDressupScene();
    void enterDressupDivaScene();
    void enterNailPresetScene();
    void enterPhotoScene();

    // The launch animation ended: fade straight into the home scene.
    void launchEnded();

private:
    friend class SingleTon<GameController>;
    GameController() = default;
};
