// Skeleton files: the input is the ".json" text, then a line "@@atlas@@", then the
// ".atlas" text (a fixed atlas when the line is missing). Make, animate, draw.
#include "fuzz/FuzzEnv.h"

#include "engine/studio/SkeletonNode.h"

using namespace eng;

namespace {
// Two 8 by 8 regions side by side, filling the 16 by 8 page.png that fuzzenv::init writes.
const char* kAtlas = "page: page.png\nregion: a\n  xy: 0, 0\n  size: 8, 8\nregion: b\n  xy: 8, 0\n  size: 8, 8\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzenv::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string json = input, atlas = kAtlas;
    // The line break before the marker is part of the match, so a marker at the very start of the
    // input does not count and the fixed atlas is used.
    size_t cut = input.find("\n@@atlas@@\n");
    if (cut != std::string::npos) {
        json = input.substr(0, cut);
        // The marker is 11 characters with both line breaks: for "{}" and then the marker, cut is
        // 2 and the atlas starts at 13.
        atlas = input.substr(cut + 11);
    }
    std::string jsonPath = fuzzenv::write("fuzz.json", reinterpret_cast<const uint8_t*>(json.data()), json.size());
    std::string atlasPath = fuzzenv::write("fuzz.atlas", reinterpret_cast<const uint8_t*>(atlas.data()), atlas.size());
    if (SkeletonNode* s = SkeletonNode::createWithFile(jsonPath, atlasPath, 1.0f)) {
        fuzzenv::scene()->addChild(s);
        if (auto data = s->getSkeletonData()) {
            int track = 0;
            for (const SkeletonAnimationData& anim : data->animations) {
                // Three tracks are reused in turn, so with six animations each track gets one
                // looping and one not: track 0 loops animation 0, then plays animation 3 once.
                s->setAnimation(track % 3, anim.name, track % 2 == 0);
                fuzzenv::frames(2, 0.3f);
                if (++track >= 6) break;
            }
        }
        fuzzenv::frames(1, 0.1f);
        s->getBoundingBox();
    }
    fuzzenv::reset();
    return 0;
}
