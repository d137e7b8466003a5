// The game's tool hint effects: how a tool looks in each phase of its cycle.
//
//   shadow family   the brush (use sprite) lies over the tool's place in the bar
//                   and follows the finger while in use
//   eye-mask family two mask halves over the tool that the player lifts half by half
//   DefaultNext_Scale  a pulsing "next" hint
//
// Every effect is made fresh for one execute(); what it leaves for later runs
// as actions on the tool or its sprites, so it never outlives the tool.
#pragma once

#include "kit/tool/Effect.h"

#define MAKEUP_EFFECT(Class)                                                                                           \
    class Class : public Effect {                                                                                      \
        DECLARE_RUNTIME(Class)                                                                                         \
    public:                                                                                                            \
        void execute(Tool* tool, bool fromActive) override;                                                            \
    };

// All three sprites shown; the use and select sprites lie over the tool.
MAKEUP_EFFECT(DefaultShadow_8)
// As DefaultShadow_8, and every 7 s the brush and its highlight hop.
MAKEUP_EFFECT(DefaultShadow_8_action)
// Puts the two halves of the next eye-mask picture (1 to 4 in turn) on the tool.
MAKEUP_EFFECT(DefaultEyeMask)
// The brush goes to the finger; the mask half under the finger turns transparent.
MAKEUP_EFFECT(UsingEyeMask)
// The brush goes back and hides; both halves are opaque again.
MAKEUP_EFFECT(AfterEyeMask)
// The opaque halves hop twice; the tool is locked until the first hop ends.
MAKEUP_EFFECT(ClickEyeMask)
// The normal sprite pulses for ever.
MAKEUP_EFFECT(DefaultNext_Scale)
// Back to the plain tool, unless the tool is the active one.
MAKEUP_EFFECT(AfterShadow)
// The brush glides back, then the plain tool; unless the tool is the active one.
MAKEUP_EFFECT(AfterShadow_delay)
// The tool stays in the hand after release (active), or a press on it ends that.
MAKEUP_EFFECT(UsingShadow)
// Select and use sprites shown, the normal sprite hidden.
MAKEUP_EFFECT(ClickShadow)
// The brush shows opaque at the finger at once.
MAKEUP_EFFECT(UsingShadow_Stone)
// The brush goes to the finger, tilted by 45 degrees.
MAKEUP_EFFECT(UsingShadow_3_d)
// The brush goes to the finger, upright.
MAKEUP_EFFECT(UsingShadow_3_1)
// The brush at 1.5 times its size at the finger.
MAKEUP_EFFECT(UsingShadow_5_Lashes)

#undef MAKEUP_EFFECT

namespace myeffect {
// The number of the picture the next DefaultEyeMask uses (1 to 4, kept for the run).
int nextEyeMaskIndex();
constexpr int kMaskHalfLeft = 1;
constexpr int kMaskHalfRight = 2;
constexpr int kMaskHalfZ = 10;
} // namespace myeffect
