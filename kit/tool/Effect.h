// The visual hint of a tool's phase: which of its sprites show and where they
// move. The manager makes a fresh effect by name for every run and lets the pool
// free it right after execute(), so an effect keeps no state between runs, and
// whatever it schedules for later (a call at the end of an action) must hold
// the tool, never the effect.
#pragma once

#include "kit/tool/RuntimeFactory.h"

class Tool;

class Effect : public eng::Ref {
    DECLARE_RUNTIME(Effect)
public:
    ~Effect() override = default;
    virtual bool init() { return true; }
    // fromActive: the press began away from every tool and drives the active tool.
    // The base only logs "Effect execute!".
    virtual void execute(Tool* tool, bool fromActive);
};
