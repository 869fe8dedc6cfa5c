/*
 * Turns a single stage bit into its name, the table position matching the bit number.
 */
#include "componentsystem/UpdateStage.h"

namespace KRN::UpdateStage {

const char* name(Enum stage)
{
    static const char* const names[] = {
        "TickFirst",     "TickEarly",        "TickControl",      "TickLogic", "TickPostPhysics", "FrameLogic",
        "FrameSimulate", "FrameAffect",      "FrameInterpolate", "FrameAnimate", "FrameAnimateLate", "FrameDraw",
        "FrameDrawLate", "DebugDraw",        "DebugDrawExtra",   "PostDraw",  "PostSound",
    };
    // A combined mask such as 0x3 equals no single bit and ends at the empty string.
    for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (stage == (1u << i))
            return names[i];
    return "";
}

} // namespace KRN::UpdateStage
