/*
 * Base effect that ignores its tool and only writes a log line.
 */
#include "kit/tool/Effect.h"

#include "engine/base/Log.h"

IMPLEMENT_RUNTIME(Effect)

void Effect::execute(Tool*, bool) { eng::log("Effect execute!"); }
