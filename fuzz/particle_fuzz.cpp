// Particle files: read, make, run for a few seconds with auto-remove on, draw.
#include "fuzz/FuzzEnv.h"

#include "engine/scene/ParticleSystem.h"

using namespace eng;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzenv::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzenv::write("fuzz.plist", data, size);
    if (ParticleSystem* p = ParticleSystem::create(path)) {
        p->retain(); // it may remove itself while the frames run
        p->setAutoRemoveOnFinish(true);
        fuzzenv::scene()->addChild(p);
        fuzzenv::frames(8, 0.25f);
        if (p->getParent()) {
            p->stopSystem();
            fuzzenv::frames(2, 0.5f);
        }
        p->resetSystem();
        p->release();
    }
    fuzzenv::reset();
    return 0;
}
