/*
 * Passes requests for the panel out to the platform layer and news of arrived icons back to one
 * delegate, whose pointer is kept in the singleton.
 */
#include "kit/bridges/QrnMoreGameManager.h"

#include "engine/base/Log.h"
#include "kit/bridges/PlatformLayer.h"

QrnMoreGameManager* QrnMoreGameManager::getInstance()
{
    static QrnMoreGameManager instance;
    return &instance;
}

void QrnMoreGameManager::show(int animationType, const std::string& params)
{
    if (PlatformLayer* p = PlatformLayer::get()) p->showMoreGamePanel(animationType, params);
    else eng::logError("QrnMoreGameManager::show: no platform layer");
}

void QrnMoreGameManager::setDelegate(QrnMoreGameDelegate* delegate) { getInstance()->_delegate = delegate; }

QrnMoreGameDelegate* QrnMoreGameManager::getDelegate() { return getInstance()->_delegate; }

void QrnMoreGameManager::onIconsLoaded()
{
    // With no delegate set the news is dropped, and a delegate set later is not told.
    if (QrnMoreGameDelegate* d = getInstance()->_delegate) d->onMoreGameIconsLoaded();
}
