// The real map's buildings, hit-tested through the map's own hit box over
// more than a whole round of their animations.
#include "tests/game/GameTestEnv.h"

#include "Classes/scene/MapScene.h"

#include <vector>

using namespace eng;

namespace {

class MapHitBoxTest : public gametest::GameTest {};

bool apart(const Rect& a, const Rect& b)
{
    return a.getMaxX() < b.getMinX() || b.getMaxX() < a.getMinX() || a.getMaxY() < b.getMinY() ||
           b.getMaxY() < a.getMinY();
}

std::string describe(const Rect& r)
{
    return formatString("(%.1f, %.1f)-(%.1f, %.1f)", r.getMinX(), r.getMinY(), r.getMaxX(), r.getMaxY());
}

TEST_F(MapHitBoxTest, TheBuildingsAreTappedApartFromEachOtherThroughTheirWholeAnimation)
{
    Scene* scene = MapScene::scene();
    auto* map = dynamic_cast<MapScene*>(scene->getChildByName("MapScene"));
    ASSERT_NE(map, nullptr);
    testenv::runScene(scene);
    const std::vector<SkeletonNode*>& buildings = map->getBuildings();
    ASSERT_FALSE(buildings.empty());
    std::vector<Rect> reach(buildings.size());
    for (int f = 0; f < 200; ++f) {
        testenv::frame();
        for (size_t i = 0; i < buildings.size(); ++i) {
            SCOPED_TRACE(buildings[i]->getName());
            Rect box = map->getSkeletonBoundingBox(buildings[i]);
            ASSERT_GT(box.size.width, 0);
            ASSERT_GT(box.size.height, 0);
            reach[i] = f == 0 ? box : reach[i].unionWithRect(box);
            // A tap on the middle of a building as drawn opens it.
            Rect drawn = buildings[i]->getBoundingBox();
            EXPECT_TRUE(box.containsPoint(Vec2(drawn.getMidX(), drawn.getMidY())))
                << describe(drawn) << " vs " << describe(box);
        }
    }
    // No tap opens two buildings, whenever it comes.
    for (size_t i = 0; i < buildings.size(); ++i)
        for (size_t j = i + 1; j < buildings.size(); ++j)
            EXPECT_TRUE(apart(reach[i], reach[j])) << buildings[i]->getName() << " " << describe(reach[i])
                                                   << " overlaps " << buildings[j]->getName() << " "
                                                   << describe(reach[j]);
}

} // namespace
