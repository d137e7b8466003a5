/*
 * Builds scale and fade actions from short sequences; all but the jelly action repeat until they
 * are stopped. The one-time overloads pass their time on for both halves, so 0.5 gives a cycle of
 * one second. Scales are absolute targets.
 */
#include "Classes/manage/CMActionManager.h"

#include "engine/action/ActionEase.h"
#include "engine/action/ActionInterval.h"

using namespace eng;

ActionInterval* CMActionManager::getBreathingEffect(float t) { return getBreathingEffect(t, t); }

ActionInterval* CMActionManager::getBreathingEffect(float fadeOut, float fadeIn)
{
    return RepeatForever::create(Sequence::create(FadeOut::create(fadeOut), FadeIn::create(fadeIn), nullptr));
}

ActionInterval* CMActionManager::getZoomInAndOut(float t) { return getZoomInAndOut(t, t); }

ActionInterval* CMActionManager::getZoomInAndOut(float up, float down)
{
    return RepeatForever::create(Sequence::create(ScaleTo::create(up, 1.1f), ScaleTo::create(down, 0.9f), nullptr));
}

ActionInterval* CMActionManager::getHeartBeats()
{
    return RepeatForever::create(Sequence::create(EaseBackOut::create(ScaleTo::create(0.2f, 1.1f)),
                                                  EaseOut::create(ScaleTo::create(0.5f, 0.9f), 2.f), nullptr));
}

ActionInterval* CMActionManager::getJellyAction()
{
    // Squeezes height and width in turn, with smaller and shorter steps: 0.58 seconds in all,
    // once, ending at 0.99 by 1.
    return Sequence::create(ScaleTo::create(0.13f, 1.f, 0.9f), ScaleTo::create(0.11f, 0.92f, 1.f),
                            ScaleTo::create(0.10f, 1.f, 0.96f), ScaleTo::create(0.09f, 0.98f, 1.f),
                            ScaleTo::create(0.08f, 1.f, 0.99f), ScaleTo::create(0.07f, 0.99f, 1.f), nullptr);
}
