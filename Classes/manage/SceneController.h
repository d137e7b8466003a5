/*
 * Declares the shared gate between activities, whose flags are set from several sides. The loading
 * side reports through loadingComplete() and resLoading(), the ad side through setAdClose() and
 * setAdsShow(), and the timer supplies the minimum time. Leaving needs the minimum time, finished
 * loading and a closed ad all at once.
 */
#pragma once

#include "engine/Engine.h"

#include <functional>
#include <string>
#include <vector>

class LoadingScene;

// Runs the loading scene between two activities and decides when to leave it.
class SceneController : public eng::Ref {
public:
    // Creates the object at the first call, with no lock around it.
    static SceneController* getInstance();
    ~SceneController() override;

    virtual void pushLoaing(eng::Node* layer);
    virtual void replaceLoaing(eng::Node* layer);
    virtual eng::Scene* getLoadingScene(eng::Node* layer);
    virtual void pushScene(eng::Scene* scene);
    virtual void replaceScene(eng::Scene* scene);
    virtual eng::Scene* getNextScene();
    // pictures: the files the factory's scene loads when it is built, decoded
    // ahead while the loading scene shows.
    virtual void setNextScene(std::function<eng::Scene*()> factory, std::vector<std::string> pictures = {});
    virtual void popSceneSchedule(float dt);
    virtual void timeCheckSchedule(float dt);
    virtual float getLoadingMaxTime() const { return _loadingMaxTime; }
    virtual void setLoadingMaxTime(float t) { _loadingMaxTime = t; }
    virtual float getLoadingMinTime() const { return _loadingMinTime; }
    virtual void setLoadingMinTime(float t) { _loadingMinTime = t; }
    virtual bool gotoNextScene();
    virtual void checkGotoNext();

    void enterLoading() { _inLoading = true; }
    void exitLoading() { _inLoading = false; }
    bool isInloading() const { return _inLoading; }
    void loadingComplete() { _loadingComplete = true; }
    // Replacing or pushing a scene does not reset this flag, so a new load has to withdraw it
    // here.
    void resLoading() { _loadingComplete = false; }
    void setAdClose(bool closed) { _adClosed = closed; }
    // There is no call to take this back; the next replaceScene() or pushScene() clears it.
    void setAdsShow() { _adsShowing = true; }

    bool hasNextScene() const { return static_cast<bool>(_nextScene); }
    const std::vector<std::string>& getNextScenePictures() const { return _nextPictures; }

private:
    SceneController() = default;
    void startTimer();

    static SceneController* _instance;

    float _loadingMaxTime = 5.0f;
    // Both limits are in seconds and are compared with a difference of whole seconds.
    float _loadingMinTime = 2.0f;
    std::function<eng::Scene*()> _nextScene;
    std::vector<std::string> _nextPictures;
    bool _loadingComplete = false;
    bool _minTimeReached = false;
    bool _adClosed = false;
    bool _adsShowing = false;
    bool _inLoading = false;
    eng::WallTime _startTime;
};
