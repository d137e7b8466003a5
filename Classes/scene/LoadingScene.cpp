#include "Classes/scene/LoadingScene.h"

#include "Classes/manage/SceneController.h"

using namespace eng;

LoadingScene* LoadingScene::create() { return createWith<LoadingScene>(); }

bool LoadingScene::init()
{
    if (!Scene::init()) return false;
    SceneController::getInstance()->loadingComplete();
    return true;
}

void LoadingScene::addLoadingLayer(Node* node)
{
    if (node && !node->getParent()) addChild(node);
}

void LoadingScene::onEnterTransitionDidFinish()
{
    Scene::onEnterTransitionDidFinish();
    TextureCache* cache = Director::getInstance()->getTextureCache();
    cache->removeUnusedTextures();
    // The worker is idle while this scene shows: decode the next scene's pictures now,
    // so that building it only finds them.
    cache->prefetch(SceneController::getInstance()->getNextScenePictures());
}

void LoadingScene::loadRes(const std::string& path)
{
    if (!_loadingStarted) {
        _loadingStarted = true;
        SceneController::getInstance()->resLoading();
    }
    ++_requestedTextures;
    retain(); // the completion may arrive after the scene is gone
    Director::getInstance()->getTextureCache()->addImageAsync(path, [this](Texture2D* texture) {
        loadCallback(texture);
        release();
    });
}

void LoadingScene::loadCallback(Texture2D*)
{
    ++_loadedTextures;
    if (_loadedTextures >= _requestedTextures) SceneController::getInstance()->loadingComplete();
}
