#include "scene/PhotoScene.h"

#include "manage/GameController.h"
#include "scene/PlaceholderScene.h"

eng::Scene* PhotoScene::scene()
{
    return PlaceholderScene::scene("PhotoScene", "Map", [] { GameController::getInstance()->enterMapScene(); });
}
