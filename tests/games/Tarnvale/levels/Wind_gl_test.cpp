// The wind: its walkthrough through the wind yard and over the thermal,
// carried by the wind.
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Wind : public LevelPlay {};

} // namespace

// East over the balloons, the cart and the vane, and the balloons over the
// thermal, into the exit to the ruins.
TEST_F(Wind, FromItsStartToTheRuins)
{
    expectWalkthrough("wind", flyEast(40, 8, 40), "Singleplayer.ruins");
}
