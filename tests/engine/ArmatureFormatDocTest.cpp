// The examples on the format page are what asset authors copy: they must load
// without a single complaint.
#include "tests/support/TestEnv.h"

#include "engine/scene/ParticleSystem.h"
#include "engine/studio/ArmatureData.h"
#include "engine/studio/SkeletonAtlas.h"
#include "engine/studio/SkeletonData.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace eng;

namespace {

// The fenced blocks of the page, with their language tag.
std::vector<std::pair<std::string, std::string>> codeBlocks(const std::string& page)
{
    std::vector<std::pair<std::string, std::string>> blocks;
    std::istringstream in(page);
    std::string line, lang, body;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) blocks.emplace_back(lang, body);
            else {
                lang = line.substr(3);
                body.clear();
            }
            inside = !inside;
        } else if (inside) {
            body += line + "\n";
        }
    }
    return blocks;
}

TEST(ArmatureFormatDoc, EveryExampleLoadsWithoutComplaint)
{
    std::ifstream file(testenv::sourceDir() + "/docs/formats-animation.md");
    ASSERT_TRUE(file.good());
    std::stringstream page;
    page << file.rdbuf();
    auto blocks = codeBlocks(page.str());
    ASSERT_EQ(blocks.size(), 4u);

    LogCapture logs;
    auto armature = parseArmatureFile(blocks[0].second, "doc armature");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->armatures[0]->bones.size(), 3u);
    EXPECT_EQ(armature->armatures[0]->movements.size(), 1u);
    auto atlas = parseSkeletonAtlas(blocks[1].second, "doc atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->regions.size(), 2u);
    auto skeleton = parseSkeletonData(blocks[2].second, "doc skeleton", 1.0f);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_NE(skeleton->findAnimation("animation"), nullptr);
    ParticleSystem::Config config;
    ASSERT_TRUE(ParticleSystem::parseConfig(blocks[3].second, "doc particle", config));
    EXPECT_EQ(config.maxParticles, 40);
    EXPECT_EQ(config.blend, (BlendFunc{770, 1}));
    EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
}

} // namespace
