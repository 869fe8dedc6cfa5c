// The hazards: its walkthrough over the storm, the fire, the ram's strip
// and the creatures' actions.
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Hazards : public LevelPlay {};

} // namespace

// East over the hazards, above the kite's and the shrike's reach,
// into the exit to the ruins.
TEST_F(Hazards, FromItsStartToTheRuins)
{
    expectWalkthrough("hazards", flyEast(60, 10, 60), "Singleplayer.ruins");
}
