/*
 * Turns nodes into touches and waits for scene changes by ticking the test clock, reading the
 * director and the scene controller afresh at each look.
 */
#include "tests/game/UiTestSupport.h"

#include "Classes/manage/SceneController.h"
#include "Classes/scene/LoadingScene.h"
#include "engine/ui/Helper.h"

namespace gametest {

void tapNode(eng::Node* node)
{
    // On null this leaves tapNode alone; the calling test carries on with a recorded failure.
    ASSERT_NE(node, nullptr);
    eng::Size s = node->getContentSize();
    testenv::tap(node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2)));
}

eng::Node* findInScene(const std::string& name)
{
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? eng::ui::Helper::findNodeByName(scene, name) : nullptr;
}

eng::Layer* runEmptyLayer()
{
    eng::Scene* scene = eng::Scene::create();
    eng::Layer* layer = eng::Layer::create();
    scene->addChild(layer);
    testenv::runScene(scene);
    return layer;
}

std::string finishSceneChange(double limit)
{
    // A pending scene, the loading scene and a running transition all count as unfinished, so the
    // wait cannot stop between two stages of a change.
    auto done = [] {
        eng::Scene* s = eng::Director::getInstance()->getRunningScene();
        return s && !dynamic_cast<eng::TransitionScene*>(s) && !dynamic_cast<LoadingScene*>(s) &&
               !SceneController::getInstance()->hasNextScene();
    };
    if (tickUntil(done, limit) < 0) return "";
    eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    return s->getChildren().empty() ? "" : s->getChildren().front()->getName();
}

} // namespace gametest
