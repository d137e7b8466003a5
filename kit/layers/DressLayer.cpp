#include "kit/layers/DressLayer.h"

#include "engine/base/Log.h"
#include "kit/util/FileUtility.h"

bool DressLayer::initWithCSBFile(const std::string& path)
{
    if (!StudioLayer::initWithCSBFile(path)) return false;
    initModel();
    replaceModel();
    initGridAndAdapter();
    return true;
}

DressLayer::IconList DressLayer::getIconData(const std::string& key)
{
    if (_iconCache.has(key)) return _iconCache.get(key);
    return loadIconData(key);
}

DressLayer::IconList DressLayer::loadIconData(const std::string& key)
{
    std::string folder = getIconPath(key);
    IconList icons = IconCache::loadIcons(folder, FileUtility::getImgFileCount(folder));
    _iconCache.put(key, icons);
    return icons;
}

std::string DressLayer::getIconPath(const std::string& key)
{
    return eng::formatString("%s/%s/icon", getDressRootPath().c_str(), key.c_str());
}

DressLayer::IconList DressLayer::getIconDataInMap(const std::string& key) { return _iconCache.get(key); }

bool DressLayer::isIconLoaded(const std::string& key) { return _iconCache.has(key); }

std::string DressLayer::getIconName(const std::string& key, int index)
{
    return eng::formatString("dress/%s/icon/%d.png", key.c_str(), index);
}
