#pragma once

#include "kit/grid/Adapter.h"

#include <map>
#include <string>

// The module bases' item icons by category: the cells are retained while
// cached, so a category shown again gets the very same cells.
class IconCache {
public:
    using IconList = Adapter::Cells;

    IconCache() = default;
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;
    ~IconCache() { clear(); }

    bool has(const std::string& key) const { return _lists.count(key) != 0; }
    // Empty when the key has none.
    IconList get(const std::string& key) const;
    // The first list of a key stays; later ones are not kept.
    void put(const std::string& key, const IconList& cells);
    void clear();

    // One sprite per "<folder>/<n>.png", n from 1 to the folder's image count;
    // files that do not load are skipped.
    static IconList loadIcons(const std::string& folder, int count);

private:
    std::map<std::string, IconList> _lists;
};
