/*
 * Holds the icon lists of the categories between uses, with one retain per cached cell that clear
 * gives back.
 */
#include "kit/layers/IconCache.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

IconCache::IconList IconCache::get(const std::string& key) const
{
    auto it = _lists.find(key);
    return it == _lists.end() ? IconList() : it->second;
}

void IconCache::put(const std::string& key, const IconList& cells)
{
    // This return comes before the retains, so a repeated key adds no references that clear would
    // never release.
    if (has(key)) return;
    for (eng::Node* cell : cells) eng::safeRetain(cell);
    _lists[key] = cells;
}

void IconCache::clear()
{
    for (auto& kv : _lists)
        for (eng::Node* cell : kv.second) eng::safeRelease(cell);
    _lists.clear();
}

IconCache::IconList IconCache::loadIcons(const std::string& folder, int count)
{
    IconList icons;
    for (int i = 1; i <= count; ++i) {
        if (eng::Sprite* icon = eng::Sprite::create(eng::formatString("%s/%d.png", folder.c_str(), i)))
            icons.push_back(icon);
    }
    return icons;
}
