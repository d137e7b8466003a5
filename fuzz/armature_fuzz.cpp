// Armature files: read, make every armature, switch displays, play every movement, draw.
#include "fuzz/FuzzEnv.h"

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"

#include <algorithm>

using namespace eng;

// Runs once before the first input, so the scene and scratch folder are shared by each later
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzenv::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzenv::write("fuzz.ExportJson", data, size);
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    if (m->addArmatureFileInfo(path)) {
        for (const std::string& name : m->getArmatureNames()) {
            Armature* a = Armature::create(name);
            if (!a) continue;
            fuzzenv::scene()->addChild(a);
            int i = 0;
            for (Bone* b : a->getBones()) {
                // The index cycles through -1, 0 and 1 while the flag alternates, so six bones
                // meet each pairing once: bone 0 gets (-1, true), bone 3 gets (-1, false).
                b->changeDisplayWithIndex(i % 3 - 1, i % 2 == 0);
                ++i;
            }
            // Restarting from inside the COMPLETE event makes the animation change movement while
            // it is still reporting the old one.
            a->getAnimation()->setMovementEventCallFunc([](Armature* arm, MovementEventType type, const std::string&) {
                if (type == MovementEventType::COMPLETE) arm->getAnimation()->playWithIndex(0);
            });
            a->getAnimation()->setFrameEventCallFunc([](Bone*, const std::string&, int, int) {});
            // The cap bounds the time per input; six is also enough for each pairing of the two
            // arguments below.
            int movements = std::min(a->getAnimation()->getMovementCount(), 6);
            for (int k = 0; k < movements; ++k) {
                a->getAnimation()->playWithIndex(k, k % 2 ? 3 : -1, k % 3 - 1);
                fuzzenv::frames(2, 0.4f);
            }
            a->getBoundingBox();
        }
    }
    // Done even after a failed read, because the manager outlives this input and the next one uses
    // the same path.
    m->removeArmatureFileInfo(path);
    fuzzenv::reset();
    return 0;
}
